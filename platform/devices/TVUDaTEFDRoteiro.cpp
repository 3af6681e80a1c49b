// The scripted TEF manager.
#include "platform/devices/TVUDaTEFDRoteiro.h"

#include <chrono>
#include <cmath>
#include <fstream>
#include <thread>

#include "platform/rtl/Files.h"
#include "platform/rtl/SysUtils.h"

namespace platform::devices {

namespace rtl = platform::rtl;

namespace {

// Parses a line-based script into blocks of steps and an outcome, then plays those blocks to
// answer requests, writing what happens to an append-only journal. Parsing runs once and throws on
// the first bad statement; playing finds its position by rereading the journal on each request, so
// no counter lives in memory. A request picks its block, runs the steps through the caller's
// interaction object, and becomes either a response or no answer. Confirmations and undos come
// later and are matched through the same journal, by the finalisation text that the response
// carried.
std::vector<std::string> Divide(const std::string& s, char sep) {
  std::vector<std::string> r;
  std::size_t ini = 0;
  while (true) {
    auto p = s.find(sep, ini);
    r.push_back(rtl::Trim(std::string_view(s).substr(ini, p == std::string::npos ? std::string::npos : p - ini)));
    if (p == std::string::npos) break;
    ini = p + 1;
  }
  return r;
}

// First word and the rest of the line.
void Palavra(const std::string& linha, std::string& palavra, std::string& resto) {
  // With no blank in the line, the whole line is the word and the rest is empty, so a bare
  // statement such as "aborta" parses without a special case.
  auto p = linha.find_first_of(" \t");
  palavra = linha.substr(0, p);
  resto = p == std::string::npos ? std::string() : rtl::Trim(std::string_view(linha).substr(p));
}

[[noreturn]] void Erro(int linha, const std::string& texto) {
  throw ETEFRoteiro("Roteiro do gerenciador TEF, linha " + std::to_string(linha) + ": " + texto);
}

// Negative numbers are refused here, so a script can never produce the -1 that valorCentavos uses
// for "keep the request's value".
int Inteiro(int linha, const std::string& s) {
  int v = 0;
  if (!rtl::TryStrToInt(s, v) || v < 0) Erro(linha, "número inválido \"" + s + "\"");
  return v;
}

bool SoDigitos(const std::string& s) {
  if (s.empty()) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

// "nsu 123 rede VISA ..." pairs of the outcome.
void LeDados(int linha, const std::string& texto, TTEFBloco& b) {
  // Repeated spaces give empty pieces, which are dropped before pairing. "nsu 123  rede VISA"
  // leaves four words, hence two pairs; a value cannot itself contain a space.
  std::vector<std::string> palavras;
  for (const auto& p : Divide(texto, ' '))
    if (!p.empty()) palavras.push_back(p);
  if (palavras.size() % 2) Erro(linha, "chave sem valor");
  for (std::size_t i = 0; i < palavras.size(); i += 2) {
    const std::string &k = palavras[i], &v = palavras[i + 1];
    if (k == "nsu") b.nsu = v;
    else if (k == "rede") b.rede = v;
    else if (k == "autorizacao") b.autorizacao = v;
    else if (k == "bin") b.bin = v;
    else if (k == "parcelas") b.parcelas = Inteiro(linha, v);
    else if (k == "valor") b.valorCentavos = Inteiro(linha, v);
    else if (k == "data" && v.size() == 8 && SoDigitos(v)) b.data = v;
    else if (k == "hora" && v.size() == 6 && SoDigitos(v)) b.hora = v;
    else Erro(linha, "\"" + k + " " + v + "\" não é um dado da transação");
  }
}

std::string Centavos(long long v) { return std::to_string(v); }

}  // namespace

// A null bloco means the reader is between blocks, where only "inicio" and "transacao" are
// accepted; every other statement needs an open block. Outcome statements do not close the block:
// a later one replaces an earlier one, and steps written after it still play before the outcome
// applies.
TTEFRoteiro TTEFRoteiro::Le(const std::string& texto) {
  TTEFRoteiro r;
  TTEFBloco* bloco = nullptr;
  int n = 0;
  for (const std::string& bruta : Divide(texto, '\n')) {
    // Counted before blank and comment lines are skipped, so the number in an error matches the
    // line in the script text.
    ++n;
    std::string linha = bruta;
    if (linha.empty() || linha[0] == '#') continue;
    std::string cmd, resto;
    Palavra(linha, cmd, resto);
    if (!bloco) {
      if (cmd == "inicio") {
        std::string falha, msg;
        Palavra(resto, falha, msg);
        if (falha != "falha") Erro(n, "esperado \"inicio falha\"");
        r.inicioFalha = true;
        r.mensagemInicio = msg.empty() ? "Gerenciador TEF não inicializado" : msg;
      } else if (cmd == "transacao") {
        if (resto != "CRT" && resto != "ADM" && resto != "CNC" && resto != "ATV")
          Erro(n, "transação \"" + resto + "\" desconhecida");
        r.blocos.emplace_back();
        // The pointer into the vector stays valid because another block can only be added once
        // "fim" has cleared it; growing the vector while a block is open would leave it dangling.
        bloco = &r.blocos.back();
        bloco->header = resto;
      } else {
        Erro(n, "\"" + cmd + "\" fora de um bloco de transação");
      }
      continue;
    }
    TTEFPasso p;
    if (cmd == "fim") {
      bloco = nullptr;
    } else if (cmd == "aguarda") {
      std::string fase, seg;
      Palavra(resto, fase, seg);
      p.tipo = TTEFPasso::Tipo::Aguarda;
      p.texto = fase;
      // Works on a copy of the global settings with the point forced as separator, so "2.5" reads
      // the same under a locale that writes decimals with a comma.
      rtl::TFormatSettings ponto = rtl::FormatSettings;
      ponto.DecimalSeparator = '.';
      if (fase.empty() || !rtl::TryStrToFloat(seg, p.segundos, ponto) || p.segundos < 0)
        Erro(n, "esperado \"aguarda FASE SEGUNDOS\"");
      bloco->passos.push_back(p);
    } else if (cmd == "mensagem") {
      p.tipo = TTEFPasso::Tipo::Mensagem;
      p.texto = resto;
      bloco->passos.push_back(p);
    } else if (cmd == "menu") {
      auto partes = Divide(resto, '|');
      p.tipo = TTEFPasso::Tipo::Menu;
      p.texto = partes[0];
      for (std::size_t i = 1; i < partes.size(); ++i) {
        // Only the last piece can be the pick. "menu Tipo | Crédito | Débito | escolha 1" gives
        // the title "Tipo", two options and escolha 1, which is "Débito"; the same words earlier
        // in the list would be an ordinary option.
        if (i + 1 == partes.size() && partes[i].rfind("escolha ", 0) == 0)
          p.escolha = Inteiro(n, rtl::Trim(partes[i].substr(8)));
        else
          p.opcoes.push_back(partes[i]);
      }
      // Keeps escolha a valid index into opcoes, including the default 0, which requires at least
      // one option.
      if (p.opcoes.empty() || p.escolha >= static_cast<int>(p.opcoes.size())) Erro(n, "menu sem a opção escolhida");
      bloco->passos.push_back(p);
    } else if (cmd == "campo") {
      auto partes = Divide(resto, '|');
      if (partes.size() < 4 || partes.size() > 5) Erro(n, "esperado \"campo TÍTULO | MIN | MAX | TIPO [| VALOR]\"");
      p.tipo = TTEFPasso::Tipo::Campo;
      p.texto = partes[0];
      p.minimo = Inteiro(n, partes[1]);
      p.maximo = Inteiro(n, partes[2]);
      p.tipoCampo = partes[3];
      if (partes.size() == 5) p.valor = partes[4];
      bloco->passos.push_back(p);
    } else if (cmd == "qrcode") {
      p.tipo = TTEFPasso::Tipo::QRCode;
      p.texto = resto;
      bloco->passos.push_back(p);
    } else if (cmd == "via") {
      std::string qual, texto;
      // A copy number with no text adds an empty string, which is how a script puts a blank line
      // in a voucher.
      Palavra(resto, qual, texto);
      if (qual == "1") bloco->via1.push_back(texto);
      else if (qual == "2") bloco->via2.push_back(texto);
      else if (qual == "R") bloco->viaReduzida.push_back(texto);
      else Erro(n, "via \"" + qual + "\" desconhecida");
    } else if (cmd == "aprova") {
      bloco->desfecho = TTEFBloco::Desfecho::Aprova;
      LeDados(n, resto, *bloco);
    } else if (cmd == "recusa") {
      bloco->desfecho = TTEFBloco::Desfecho::Recusa;
      auto partes = Divide(resto, '|');
      bloco->mensagem = partes[0].empty() ? "Transação não autorizada" : partes[0];
      if (partes.size() > 1) LeDados(n, partes[1], *bloco);
    } else if (cmd == "aborta") {
      bloco->desfecho = TTEFBloco::Desfecho::Aborta;
    } else if (cmd == "sem-resposta") {
      bloco->desfecho = TTEFBloco::Desfecho::SemResposta;
    } else if (cmd == "sem-status") {
      bloco->desfecho = TTEFBloco::Desfecho::SemStatus;
    } else if (cmd == "escrita-lenta") {
      bloco->escritaLentaMs = Inteiro(n, resto);
    } else {
      Erro(n, "\"" + cmd + "\" desconhecido");
    }
  }
  if (bloco) Erro(n, "bloco \"" + bloco->header + "\" sem \"fim\"");
  return r;
}

TTEFRoteiro TTEFRoteiro::LeArquivo(const std::string& caminho) {
  std::string texto;
  if (!rtl::LoadFileBytes(caminho, texto)) throw ETEFRoteiro("Roteiro do gerenciador TEF não encontrado: " + caminho);
  return Le(texto);
}

// With two CRT blocks, n = 0 gives the first, n = 1 the second and n = 5 the second again. The
// pointer refers into blocos, so it lasts only as long as that vector is left unchanged.
const TTEFBloco* TTEFRoteiro::Bloco(const std::string& header, int n) const {
  const TTEFBloco* ultimo = nullptr;
  int i = 0;
  for (const auto& b : blocos) {
    if (b.header != header) continue;
    if (i++ == n) return &b;
    ultimo = &b;
  }
  return ultimo;
}

// The journal is not opened here: each read or write opens it by its path.
TTEFGerenciadorRoteiro::TTEFGerenciadorRoteiro(TTEFRoteiro roteiro, std::string diario)
    : roteiro_(std::move(roteiro)), diario_(std::move(diario)) {}

std::vector<std::vector<std::string>> TTEFGerenciadorRoteiro::LeDiario(const std::string& caminho) {
  std::vector<std::vector<std::string>> r;
  std::string texto;
  // A journal that cannot be loaded counts as empty, so the first request finds no earlier
  // transactions and numbering starts from 1.
  if (!rtl::LoadFileBytes(caminho, texto)) return r;
  for (const auto& linha : Divide(texto, '\n'))
    if (!linha.empty()) r.push_back(Divide(linha, '\t'));
  return r;
}

void TTEFGerenciadorRoteiro::Anota(const std::vector<std::string>& campos) {
  std::string linha;
  for (std::size_t i = 0; i < campos.size(); ++i) {
    std::string c = campos[i];
    // Tabs and line ends are the journal's separators; left inside a field they would shift the
    // fields after it or split the event in two.
    for (char& ch : c)
      if (ch == '\t' || ch == '\n' || ch == '\r') ch = ' ';
    linha += (i ? "\t" : "") + c;
  }
  std::ofstream f(diario_, std::ios::app | std::ios::binary);
  f << linha << '\n';
  // Flushed before the check so that a failed write shows up here as an exception.
  f.flush();
  if (!f) throw ETEFRoteiro("Não foi possível gravar o diário do gerenciador TEF: " + diario_);
}

const TTEFBloco* TTEFGerenciadorRoteiro::Proximo(const std::string& header, long long* maiorNsu) const {
  int anteriores = 0;
  long long maior = 0;
  for (const auto& e : LeDiario(diario_)) {
    // Unanswered, cancelled and refused-start requests are journalled as TRANSACAO too, so they
    // also move the kind on to its next block. Their NSU field is empty and does not affect the
    // maximum, which is taken over all kinds. After CRT with NSU 10, CNC with NSU 10 and a
    // cancelled CRT, a new CRT has two predecessors, plays block index 2 and sees 10 as the
    // highest.
    if (e.size() < 4 || e[0] != "TRANSACAO") continue;
    if (e[1] == header) ++anteriores;
    int64_t v = 0;
    if (rtl::TryStrToInt64(e[3], v) && v > maior) maior = v;
  }
  if (maiorNsu) *maiorNsu = maior;
  return roteiro_.Bloco(header, anteriores);
}

std::optional<TVUDaTEFDArquivo> TTEFGerenciadorRoteiro::Responde(const TVUDaTEFDArquivo& req, TTEFInteracao& interacao,
                                                                 const TTEFBloco** blocoUsado) {
  const std::string header = req.LeInformacao(0);
  long long maiorNsu = 0;
  const TTEFBloco* bloco = Proximo(header, &maiorNsu);
  // Lets the caller read what is not acted on here, such as escritaLentaMs, and tell SemResposta
  // from SemStatus, which both return nullopt. It is set to null when the kind has no block, and
  // otherwise points into this object's script.
  if (blocoUsado) *blocoUsado = bloco;

  TVUDaTEFDArquivo resp;
  resp.GravaInformacao(0, 0, header);
  resp.GravaInformacao(1, 0, req.LeInformacao(1));
  if (req.Tem(2)) resp.GravaInformacao(2, 0, req.LeInformacao(2));
  long long valor = rtl::StrToInt64Def(req.LeInformacao(3), 0);

  // A refused start answers before any step plays or any transaction data is filled in.
  if (header == "ATV" && roteiro_.inicioFalha) {
    resp.GravaInformacao(9, 0, "1");
    resp.GravaInformacao(30, 0, roteiro_.mensagemInicio);
    Anota({"TRANSACAO", header, req.LeInformacao(1), "", "", "1", "0"});
    return resp;
  }

  // Its defaults supply an approval with no steps, so the rest of the method needs no separate
  // path for a missing block.
  TTEFBloco aprovado;  // a kind with no block
  aprovado.header = header;
  const TTEFBloco& b = bloco ? *bloco : aprovado;
  using D = TTEFBloco::Desfecho;
  D desfecho = b.desfecho;

  bool qr = false;
  bool cancelado = false;
  // Each pass plays the steps from the first one. Going back at a menu or field starts another
  // pass, so events already journalled are written again; a cancellation ends both loops.
  for (bool repete = true; repete && !cancelado;) {
    repete = false;
    for (const auto& p : b.passos) {
      bool voltar = false;
      switch (p.tipo) {
        case TTEFPasso::Tipo::Aguarda: {
          auto fim = std::chrono::steady_clock::now() + std::chrono::milliseconds(static_cast<long long>(p.segundos * 1000));
          while (true) {
            auto agora = std::chrono::steady_clock::now();
            double resta = std::chrono::duration<double>(fim - agora).count();
            if (resta <= 0) break;
            // The remaining time is rounded up, so 1.3 seconds left is reported as 2 and a running
            // wait never reports 0.
            if (interacao.Aguarda(p.texto, static_cast<int>(std::ceil(resta)))) {
              cancelado = true;
              break;
            }
            // Near the end it sleeps only for what remains, plus one millisecond to cover the
            // truncated fraction: 45.5 ms left sleeps 46.
            std::this_thread::sleep_for(std::chrono::milliseconds(resta > 0.1 ? 100 : static_cast<int>(resta * 1000) + 1));
          }
          break;
        }
        case TTEFPasso::Tipo::Mensagem:
          Anota({"MENSAGEM", p.texto});
          interacao.Mensagem(p.texto);
          break;
        case TTEFPasso::Tipo::Menu: {
          int escolha = interacao.Menu(p, voltar);
          // This break leaves only the switch; the checks after it decide between restarting and
          // cancelling. Going back is tested first because the returned index means nothing then.
          if (voltar) break;
          if (escolha < 0 || escolha >= static_cast<int>(p.opcoes.size())) {
            cancelado = true;
            break;
          }
          Anota({"MENU", p.texto, p.opcoes[escolha]});
          break;
        }
        case TTEFPasso::Tipo::Campo: {
          // The scripted answer is the starting value, which the interaction may keep or replace;
          // the journal records the final one.
          std::string v = p.valor;
          if (!interacao.Campo(p, v, voltar)) {
            if (!voltar) cancelado = true;
            break;
          }
          Anota({"CAMPO", p.texto, v});
          break;
        }
        case TTEFPasso::Tipo::QRCode:
          Anota({"QRCODE", p.texto});
          interacao.QRCode(p.texto);
          qr = true;
          break;
      }
      if (cancelado) break;
      if (voltar) {
        repete = true;
        break;
      }
    }
  }
  // Runs once after the loops, on cancellation as well, so the code does not stay on display after
  // the block ends.
  if (qr) interacao.QRCode("");
  // The operator's cancellation overrides the scripted outcome, so even a block marked
  // sem-resposta then gets an answer, with status 9.
  if (cancelado) desfecho = D::Aborta;
  if (desfecho == D::SemResposta || desfecho == D::SemStatus) {
    Anota({"TRANSACAO", header, req.LeInformacao(1), "", "", "sem-resposta", Centavos(valor)});
    return std::nullopt;
  }

  if (b.valorCentavos >= 0) valor = b.valorCentavos;
  resp.GravaInformacao(3, 0, Centavos(valor));
  std::string status = desfecho == D::Aprova ? "0" : desfecho == D::Recusa ? "5" : "9";
  resp.GravaInformacao(9, 0, status);
  std::string nsu;
  // An aborted transaction gets no NSU, network or finalisation. A declined one does, and its NSU
  // raises the maximum for the next request: with 10 as the highest, the next generated number is
  // 11.
  if (desfecho != D::Aborta) {
    // A cancellation answers with the NSU and network of the transaction it cancels.
    nsu = !b.nsu.empty() ? b.nsu : header == "CNC" ? req.LeInformacao(12) : std::to_string(maiorNsu + 1);
    // For a cancellation the request's network wins over the block's, the reverse of the NSU,
    // where the script's value comes first.
    std::string rede = header == "CNC" && !req.LeInformacao(10).empty() ? req.LeInformacao(10) : b.rede;
    // Read once so that a generated date and time belong to the same instant, even around
    // midnight.
    rtl::TDateTime agora = rtl::Now();
    resp.GravaInformacao(10, 0, rede);
    resp.GravaInformacao(12, 0, nsu);
    resp.GravaInformacao(13, 0, b.autorizacao.empty() ? "A" + nsu : b.autorizacao);
    resp.GravaInformacao(22, 0, b.data.empty() ? rtl::FormatDateTime("ddmmyyyy", agora) : b.data);
    resp.GravaInformacao(23, 0, b.hora.empty() ? rtl::FormatDateTime("hhnnss", agora) : b.hora);
    // This is the key Finaliza looks up: a CRT with request id 7 and NSU 11 becomes "CRT-7-11".
    resp.GravaInformacao(27, 0, header + "-" + req.LeInformacao(1) + "-" + nsu);
    if (b.parcelas > 0) resp.GravaInformacao(18, 0, std::to_string(b.parcelas));
    if (!b.bin.empty()) resp.GravaInformacao(740, 0, b.bin);
  }
  resp.GravaInformacao(30, 0,
                       desfecho == D::Aprova ? "Transação aprovada"
                       : desfecho == D::Recusa ? b.mensagem
                                               : "Operação cancelada");
  resp.GravaLinhas(712, 713, b.via1);
  resp.GravaLinhas(714, 715, b.via2);
  resp.GravaLinhas(710, 711, b.viaReduzida);
  // Journalled before returning, so a failed write throws instead of handing out an answer the
  // journal does not know.
  Anota({"TRANSACAO", header, req.LeInformacao(1), nsu, resp.LeInformacao(10), status, Centavos(valor)});
  return resp;
}

void TTEFGerenciadorRoteiro::Finaliza(const std::string& finalizacao, const std::string& nsu, const std::string& rede,
                                      bool confirma) {
  const std::string tipo = confirma ? "CNF" : "NCN";
  bool confirmada = false, desfeita = false;
  for (const auto& e : LeDiario(diario_)) {
    // In CONFIRMADA and DESFEITA events the finalisation is field 3. REPETIDA and CONFLITO hold it
    // one place later and are not looked for, so they never change the settled state.
    if (e.size() >= 4 && e[3] == finalizacao) {
      if (e[0] == "CONFIRMADA") confirmada = true;
      if (e[0] == "DESFEITA") desfeita = true;
    }
  }
  if (confirmada || desfeita) {
    // The first decision stands. After CONFIRMADA, another CNF is noted as REPETIDA and an NCN as
    // CONFLITO; after DESFEITA it is the other way round.
    bool mesmo = confirma ? confirmada : desfeita;
    Anota({mesmo ? "REPETIDA" : "CONFLITO", tipo, nsu, rede, finalizacao});
    return;
  }
  Anota({confirma ? "CONFIRMADA" : "DESFEITA", nsu, rede, finalizacao});
}

}  // namespace platform::devices
