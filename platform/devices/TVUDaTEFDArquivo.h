// The TEF exchange's records: numbered fields "FFF-SSS = value" (field, sequence), as the request,
// status and response files of the file exchange hold them and as the TCP and library managers answer.
// A record sent or received is complete only when its last line is "999-999 = 0".
//
// Fields of the exchange:
//   000-000 header (ATV, CRT, ADM, CNC, CNF, NCN)    001-000 identification of the request
//   002-000 linked document                           003-000 value in cents
//   004-000 currency (0 real)                         009-000 status ("0" approved)
//   010-000 network                                   012-000 NSU
//   013-000 authorisation code                        018-000 instalments
//   022-000 host date DDMMAAAA                        023-000 host time HHMMSS
//   027-000 finalisation                              030-000 message to the operator
//   028-000 / 029-nnn single voucher (count, lines)   710-000 / 711-nnn reduced customer copy
//   712-000 / 713-nnn customer copy                   714-000 / 715-nnn establishment copy
//   735-000 application name  736-000 version  738-000 software house  739-000 legal name
//   740-000 card BIN                                  999-999 end of record
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace platform::devices {

class TVUDaTEFDArquivo {
 public:
  // Value of a field; empty when absent.
  std::string LeInformacao(int campo, int sequencia = 0) const;
  bool Tem(int campo, int sequencia = 0) const { return campos_.count({campo, sequencia}) != 0; }
  // Line breaks and other control characters in the value become blanks (a value can never start
  // a field of its own).
  void GravaInformacao(int campo, int sequencia, const std::string& valor);
  void Apaga(int campo, int sequencia = 0) { campos_.erase({campo, sequencia}); }
  void Limpa() { campos_.clear(); }
  bool Vazio() const { return campos_.empty(); }

  // Lines nnn-001 .. nnn-count of a counted list (count in field contagem, sequence 0).
  std::vector<std::string> LeLinhas(int contagem, int linhas) const;
  void GravaLinhas(int contagem, int linhas, const std::vector<std::string>& valores);

  // The record as text, fields in order, ending with "999-999 = 0" (UTF-8; the files are written in
  // Windows-1252 by the exchange).
  std::string Texto() const;
  // Reads a record's text (UTF-8, or Windows-1252 when not valid UTF-8). False, leaving the record
  // empty, when the text is not complete: no final "999-999 = 0", or a line that is not a field.
  bool Carrega(const std::string& texto);

  const std::map<std::pair<int, int>, std::string>& Campos() const { return campos_; }

 private:
  std::map<std::pair<int, int>, std::string> campos_;
};

// Reads a record file; false when it is missing or not complete yet.
bool LeArquivoTEF(const std::string& caminho, TVUDaTEFDArquivo& arquivo);
// Writes a record file in Windows-1252 through a temporary file and a rename, so that a reader
// sees either no file or a complete one.
void GravaArquivoTEF(const std::string& caminho, const TVUDaTEFDArquivo& arquivo);

}  // namespace platform::devices
