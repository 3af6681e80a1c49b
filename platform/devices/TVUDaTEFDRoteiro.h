// A TEF manager played from a script: the stand-ins of tools/ (the manager library, the
// file-exchange manager program and the same program over TCP) answer requests with the same script
// and keep the same journal of what they were asked, confirmed and undone.
//
// Script (one statement a line; "#" starts a comment; blank lines are ignored):
//   inicio falha [message]         the manager refuses to start (ATV and Inicializar fail)
//   transacao CRT|ADM|CNC|ATV      a block answering the next request of that kind; the blocks of a
//                                  kind are used in turn and the last one repeats; a kind with no
//                                  block is approved as it comes
//     aguarda FASE SEGUNDOS        a waiting phase (seconds may have decimals)
//     mensagem TEXT                a message to the operator
//     menu TITLE | OPTION | ... [| escolha N]   a menu (the file manager picks N, default 0)
//     campo TITLE | MIN | MAX | KIND [| VALUE]  a field prompt (KIND tcString, tcDouble, ...)
//     qrcode DATA                  QR data shown while the block runs
//     via 1|2|R TEXT               a line of the customer (1), establishment (2) or reduced
//                                  customer (R) copy of the voucher
//     aprova [nsu N] [rede R] [autorizacao A] [bin B] [parcelas P] [valor CENTS] [data DDMMAAAA]
//            [hora HHMMSS]         the outcome: approved (NSU counted on when none is given)
//     recusa [message]             declined (the same keys as aprova may follow "|")
//     aborta                       cancelled at the manager
//     sem-resposta                 taken, never answered (the client's wait runs out)
//     sem-status                   not even acknowledged (the manager looks absent)
//     escrita-lenta MS             the response file is written in two halves MS apart
//   fim                            ends the block
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/devices/TVUDaTEFDArquivo.h"
#include "platform/rtl/Exception.h"

namespace platform::devices {

class ETEFRoteiro : public platform::rtl::Exception {
 public:
  using Exception::Exception;
};

struct TTEFPasso {
  enum class Tipo { Aguarda, Mensagem, Menu, Campo, QRCode };
  Tipo tipo = Tipo::Mensagem;
  std::string texto;                // phase, message, title or QR data
  double segundos = 0;              // Aguarda
  std::vector<std::string> opcoes;  // Menu
  int escolha = 0;                  // Menu: the file manager's pick
  int minimo = 0, maximo = 0;       // Campo
  std::string tipoCampo;            // Campo: tcString, tcDouble, tcCMC7, tcBarCode, tcStringMask
  std::string valor;                // Campo: the file manager's answer
};

struct TTEFBloco {
  enum class Desfecho { Aprova, Recusa, Aborta, SemResposta, SemStatus };
  std::string header;
  std::vector<TTEFPasso> passos;
  Desfecho desfecho = Desfecho::Aprova;
  std::string mensagem;
  std::string nsu, rede = "REDECARD", autorizacao, bin, data, hora;
  int parcelas = 0;
  long long valorCentavos = -1;  // -1: the request's value
  int escritaLentaMs = 0;
  std::vector<std::string> via1, via2, viaReduzida;
};

struct TTEFRoteiro {
  bool inicioFalha = false;
  std::string mensagemInicio;
  std::vector<TTEFBloco> blocos;

  // Raises ETEFRoteiro "Roteiro do gerenciador TEF, linha N: ..." on a statement it cannot read.
  static TTEFRoteiro Le(const std::string& texto);
  // Raises ETEFRoteiro when the file cannot be read.
  static TTEFRoteiro LeArquivo(const std::string& caminho);
  // The block for the n-th request (from 0) of a kind; null when the kind has none.
  const TTEFBloco* Bloco(const std::string& header, int n) const;
};

// What the manager asks of its operator while it works: the library and TCP stand-ins hand it to the
// component's events, the file manager answers from the script itself.
class TTEFInteracao {
 public:
  virtual ~TTEFInteracao() = default;
  // Called about every 100 ms of a waiting phase with the whole seconds left; true interrupts.
  virtual bool Aguarda(const std::string& fase, int segundosRestantes) = 0;
  virtual void Mensagem(const std::string& texto) = 0;
  // The chosen option (from 0), -1 when cancelled; voltar asks for the block again from its start.
  virtual int Menu(const TTEFPasso& passo, bool& voltar) = 0;
  // False when cancelled; voltar as above.
  virtual bool Campo(const TTEFPasso& passo, std::string& valor, bool& voltar) = 0;
  // Empty data: the QR code is gone.
  virtual void QRCode(const std::string& dados) = 0;
};

// The manager's side. Its journal (a text file, one event a line, tab-separated) survives restarts:
//   TRANSACAO <header> <id> <nsu> <rede> <status> <value in cents>
//   MENU <title> <choice>   CAMPO <title> <value>   QRCODE <data>   MENSAGEM <text>
//   CONFIRMADA <nsu> <rede> <finalisation>   DESFEITA <nsu> <rede> <finalisation>   (once each)
//   REPETIDA CNF|NCN <nsu> <rede> <finalisation>   (asked again: nothing changes)
//   CONFLITO CNF|NCN <nsu> <rede> <finalisation>   (a confirmation of an undone transaction, or
//                                                   the reverse)
// A transaction is known by its finalisation (field 027: header, request id and NSU).
// NSUs go on from the highest in the journal; the n-th request of a kind plays the kind's n-th block.
class TTEFGerenciadorRoteiro {
 public:
  TTEFGerenciadorRoteiro(TTEFRoteiro roteiro, std::string diario);

  const TTEFRoteiro& Roteiro() const { return roteiro_; }
  // The block the next request of that kind plays (null: approved as it comes); the highest NSU the
  // journal holds goes to maiorNsu.
  const TTEFBloco* Proximo(const std::string& header, long long* maiorNsu = nullptr) const;
  // The answer to ATV, CRT, ADM or CNC; nullopt when the block says sem-resposta or sem-status
  // (see Desfecho). The response carries 000, 001 and 002 of the request, and its value.
  std::optional<TVUDaTEFDArquivo> Responde(const TVUDaTEFDArquivo& requisicao, TTEFInteracao& interacao,
                                           const TTEFBloco** bloco = nullptr);
  // CNF (confirma) or NCN of the transaction with that finalisation.
  void Finaliza(const std::string& finalizacao, const std::string& nsu, const std::string& rede, bool confirma);

  // Events of the journal, each a list of its tab-separated fields.
  static std::vector<std::vector<std::string>> LeDiario(const std::string& caminho);

 private:
  void Anota(const std::vector<std::string>& campos);

  TTEFRoteiro roteiro_;
  std::string diario_;
};

}  // namespace platform::devices
