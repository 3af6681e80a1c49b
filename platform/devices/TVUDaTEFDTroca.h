// A TEF manager's exchange over TCP (the VeSPague manager): one connection a request. The component
// sends the request record; the manager acknowledges it with a status record (the request's header
// and identification, as the file exchange's status file) within EsperaSTS; while it works it sends
// its interactions as records and at last the response (the record whose header is the request's).
// CNF and NCN end at the acknowledgement. Interaction records, by field 000-000:
//   AGU  040 phase, 041 seconds left                      answered RET: 042 "1" interrupts
//   MSG  040 text
//   MNU  040 title, 041 default choice, 043 count, 044-nnn options
//                                                          answered RET: 042 choice (-1 cancels), 045 "1" back
//   CMP  040 title, 046 minimum, 047 maximum, 048 kind, 049 value
//                                                          answered RET: 042 "1" typed, 049 value, 045 "1" back
//   QRC  040 data (empty: gone)
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/devices/TVUDaTEFDArquivo.h"
#include "platform/devices/TVUDaTEFDRoteiro.h"
#include "platform/rtl/Exception.h"

namespace platform::devices {

class ETEFCanal : public platform::rtl::Exception {
 public:
  using Exception::Exception;
};

// A connected socket carrying records.
class TTEFCanal {
 public:
  explicit TTEFCanal(int fd) : fd_(fd) {}
  ~TTEFCanal();
  TTEFCanal(const TTEFCanal&) = delete;
  TTEFCanal& operator=(const TTEFCanal&) = delete;

  // Null, with the reason, when nothing accepts the connection within ms.
  static std::unique_ptr<TTEFCanal> Conecta(const std::string& host, int porta, int ms, std::string& erro);
  // Raises ETEFCanal when the peer is gone.
  void Envia(const TVUDaTEFDArquivo& registro);
  // The next complete record; nullopt when none came within ms. Raises ETEFCanal when the peer
  // closed the connection or sent what is no record.
  std::optional<TVUDaTEFDArquivo> Recebe(int ms);

 private:
  int fd_;
  std::string lido_;
};

// The manager's side: its interactions go to the component over the channel.
class TTEFInteracaoCanal : public TTEFInteracao {
 public:
  explicit TTEFInteracaoCanal(TTEFCanal& canal) : canal_(canal) {}
  bool Aguarda(const std::string& fase, int segundosRestantes) override;
  void Mensagem(const std::string& texto) override;
  int Menu(const TTEFPasso& passo, bool& voltar) override;
  bool Campo(const TTEFPasso& passo, std::string& valor, bool& voltar) override;
  void QRCode(const std::string& dados) override;

 private:
  TVUDaTEFDArquivo Resposta();
  TTEFCanal& canal_;
};

// The component's side: the manager's interactions are handed to interacao until the record with
// that header comes. nullopt when the connection ends first, or nothing came for ms.
std::optional<TVUDaTEFDArquivo> AtendeCanal(TTEFCanal& canal, const std::string& header, TTEFInteracao& interacao,
                                            int ms);

}  // namespace platform::devices
