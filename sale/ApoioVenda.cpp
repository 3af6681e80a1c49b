/*
 * Holds the state checks and short operations behind the sale screen, working on the login module
 * dma, the sale module dmv and the main screen. Questions about the login and the sale in hand
 * test for a missing module first; ReabreVenda, VendaEmEdicao, DesfazEdicaoVenda and PercorreItens
 * use dmv directly, so it must exist. The discount releases answer through dma->lResposta as well
 * as their result. The block functions form a set: BlocoInsereELe fixes the line layout,
 * SemPosicaoNoBloco reads the failing line out of an error, and ExecutaBloco uses it to tell a
 * refused insert from a failed reading.
 */
#include "sale/ApoioVenda.h"

#include <cctype>

#include "foundation/Tdma.h"
#include "foundation/TfCapturaDigital.h"
#include "foundation/TfPrincipal.h"
#include "foundation/TfSenha2.h"
#include "foundation/TfSh.h"
#include "platform/os/Sounds.h"
#include "platform/rtl/System.h"
#include "platform/rtl/SysUtils.h"
#include "foundation/uFuncoes.h"
#include "platform/data/ClientDataSet.h"
#include "sale/Tdmv.h"

namespace sale {

namespace uf = foundation::uFuncoes;
using foundation::dma;

foundation::TfPrincipal& Tela() { return *foundation::fPrincipal; }

bool LeNumero(const std::string& texto, platform::rtl::Currency& valor) {
  // Works on a copy of the format settings, so the program's own separators stay as they are. A
  // typed "12.50" becomes "12,50" and is read as 12.50.
  platform::rtl::TFormatSettings fs = platform::rtl::FormatSettings;
  fs.DecimalSeparator = ',';
  fs.ThousandSeparator = '.';
  return platform::rtl::TryStrToCurr(platform::rtl::Trim(uf::PontoParaVirgula(texto)), valor, fs);
}

void Bipa() {
  (foundation::TfPrincipal::Sons != nullptr ? foundation::TfPrincipal::Sons : platform::os::Sounds::Default())
      ->MessageBeep(16);
}

void Mensagem(const std::string& linha1, const std::string& linha2) { Tela().Mensagens(linha1, linha2); }

void Foca(platform::vcl::TControl* controle) {
  if (controle->CanFocus()) controle->SetFocus();
}

void DisplayCentralizado(const std::string& linha1, const std::string& linha2) {
  foundation::TfSh* sh = foundation::fSh;
  if (sh == nullptr || !foundation::TfSh::DisplayConfigurado()) return;
  auto centro = [sh](const std::string& t) {
    // On a display of 20 columns a 13-letter line leaves 7 and gets 3 blanks; a line that fills or
    // exceeds the display goes out unchanged.
    int folga = sh->VUDaDIS1.Colunas - platform::rtl::Length(t);
    return folga > 1 ? std::string(static_cast<std::size_t>(folga / 2), ' ') + t : t;
  };
  sh->MensagemDisplay(centro(linha1), centro(linha2));
}

void Display(const std::string& linha1, const std::string& linha2) {
  if (foundation::fSh != nullptr && foundation::TfSh::DisplayConfigurado())
    foundation::fSh->MensagemDisplay(linha1, linha2);
}

bool UsuarioLogado() { return dma != nullptr && dma->UsuarioLogado(); }

std::string LivreDoLogin() { return UsuarioLogado() ? dma->cdsLogin.FieldByName("USU_LIVRE").AsString() : ""; }

bool LivreSOuVazio() {
  const std::string livre = LivreDoLogin();
  return livre.empty() || livre == "S";
}

bool LivreNOuVazio() {
  const std::string livre = LivreDoLogin();
  return livre.empty() || livre == "N";
}

bool TemDireitoUsuario(int posicao) {
  return UsuarioLogado() && uf::TemDireito(dma->cdsLogin.FieldByName("USU_PERFIS").AsString(), posicao);
}

void LiberaDireito(const std::string& textoDigital, const std::string& textoSenha, const std::string& segundaLinha,
                   int posicao) {
  if (uf::sBiometria == "SIM") {
    Tela().AutorizaPorDigital(textoDigital, "USU_PERFIS", posicao);
    return;
  }
  if (!textoSenha.empty()) Mensagem(textoSenha, segundaLinha);
  Tela().SolicitaSenhaSupervisor("USU_PERFIS", posicao);
}

bool LiberaDesconto(platform::rtl::Currency percentual, int posicao, const std::string& campo) {
  dma->nDesconto = percentual;
  dma->sCampo = campo;
  // The answer starts as false, so leaving the screen without a release counts as a refusal. The
  // percentage and the column reach the screen through dma.
  dma->lResposta = false;
  foundation::TfSenha2* tela = nullptr;
  uf::AbreFormulario(tela, "USU_PERFIS", posicao);
  return dma->lResposta;
}

bool LiberaDescontoPorDigital(platform::rtl::Currency percentual, const std::string& campo) {
  dma->nDesconto = percentual;
  dma->sCampo = campo;
  dma->lResposta = false;
  Display("Autorização", "Informe sua digital:");
  // The capture screen goes once the answer is known, whatever happens on the way.
  struct Libera {
    ~Libera() { Tela().LiberaCapturaDigital(); }
  } libera;
  if (!foundation::TfCapturaDigital::ExibeForm()) {
    Display("Operação Cancelada", "Digite uma nova operação:");
    return false;
  }
  int codigo = 0;
  if (!foundation::IdentificaDigital(codigo)) {
    Display("Digital não confere", "Tecle <ENTER> p/ continuar.");
    uf::MostraMensagem("Digital não confere!!!", 2);
    return false;
  }
  // Opened on demand, because the identified user's limit is looked up in this dataset.
  if (!dma->cdsUsua.Active()) dma->cdsUsua.Open();
  dma->lResposta = uf::AutorizaDesconto(dma->cdsUsua, dma->sCampo, codigo, percentual);
  return dma->lResposta;
}

// The order of the tests matters: the dataset is asked whether it is empty after it is known to
// exist and to be open.
bool VendaEmMaos() { return dmv != nullptr && dmv->cdsSaia.Active() && !dmv->cdsSaia.IsEmpty(); }

bool VendaPendente() { return VendaEmMaos() && dmv->cdsSaia.FieldByName("SIT_CODIGO").AsInteger() == 1; }

void ReabreVenda(int numero) { uf::AbreCdsParametro(dmv->cdsSaia, std::to_string(numero), "SDA_NUMERO", "I"); }

bool VendaEmEdicao() {
  platform::data::TDataSetState s = dmv->cdsSaia.State();
  return s == platform::data::TDataSetState::dsEdit || s == platform::data::TDataSetState::dsInsert;
}

void DesfazEdicaoVenda() {
  // Cancel ends the open edit first; changes already posted stay in the client dataset's change
  // log, and CancelUpdates drops those.
  dmv->cdsSaia.Cancel();
  if (dmv->cdsSaia.ChangeCount() > 0) dmv->cdsSaia.CancelUpdates();
}

void PercorreItens(const std::function<void(platform::data::TClientDataSet& itens)>& visita) {
  platform::data::TClientDataSet& itens = dmv->cdsItsa;
  if (!itens.Active()) return;
  // The row number is taken before the walk, and the destructor restores it even when visita
  // throws. The range test covers a visita that removed rows: with 4 rows left, row 5 is not
  // sought. Controls are enabled last, so they see the final row.
  struct Volta {
    platform::data::TClientDataSet& itens;
    int linha;
    ~Volta() {
      if (itens.Active() && linha > 0 && linha <= itens.RecordCount()) itens.SetRecNo(linha);
      itens.EnableControls();
    }
  } volta{itens, itens.RecNo()};
  itens.DisableControls();
  for (itens.First(); !itens.Eof(); itens.Next()) visita(itens);
}

bool AlgumItem(const std::function<bool(const platform::data::TClientDataSet& itens)>& teste) {
  bool achou = false;
  // The walk goes on to the last row, but teste is not called again after the first hit. With the
  // items dataset closed the answer is false.
  PercorreItens([&](platform::data::TClientDataSet& itens) { achou = achou || teste(itens); });
  return achou;
}

bool EmiteNfce() { return uf::lEmissaoNfce || uf::sEmissor == "NFCE"; }

std::string EspecieVenda() { return EmiteNfce() ? "9" : "0"; }

// For columns A and B the loop builds the inputs P0 and P1, the column list and the values :P0,
// :P1. Each input ends in a comma, so outras must not be empty. The parameters are bound in the
// same order: the column values first, then those of outras. The insert must stay whole on the
// second line, since ExecutaBloco tells the failing part by its line number.
std::string BlocoInsereELe(const platform::data::TInsertStatement& insert, const std::string& outras,
                           const std::vector<std::string>& tipos, const std::string& leitura) {
  const std::string tabela = platform::data::QuoteIdentifier(insert.table);
  std::string entradas, colunas, valores;
  for (size_t i = 0; i < insert.columns.size(); ++i) {
    const std::string p = "P" + std::to_string(i);
    entradas += p + " TYPE OF COLUMN " + tabela + "." + platform::data::QuoteIdentifier(insert.columns[i]) + " = ?, ";
    colunas += (i == 0 ? "" : ", ") + platform::data::QuoteIdentifier(insert.columns[i]);
    valores += (i == 0 ? ":" : ", :") + p;
  }
  std::string saidas, destinos;
  for (size_t i = 0; i < tipos.size(); ++i) {
    saidas += (i == 0 ? "R" : ", R") + std::to_string(i) + " " + tipos[i];
    destinos += (i == 0 ? ":R" : ", :R") + std::to_string(i);
  }
  return "EXECUTE BLOCK (" + entradas + outras + ") RETURNS (" + saidas + ") AS BEGIN\n" +  // line 1
         "INSERT INTO " + tabela + " (" + colunas + ") VALUES (" + valores + ");\n" +        // kLinhaInsertDoBloco
         "FOR " + leitura + " INTO " + destinos + " DO SUSPEND;\nEND";
}

// The position is taken out only when the last line matches to its very end; otherwise the message
// comes back whole and linha stays 0. A text "X" followed by the line "-At block line: 3, col: 5"
// gives "X" and 3.
std::string SemPosicaoNoBloco(const std::string& mensagem, int& linha) {
  linha = 0;
  const std::string marca = "At block line: ";
  size_t em = mensagem.rfind('\n');
  em = em == std::string::npos ? 0 : em + 1;
  size_t inicio = em;
  if (mensagem.compare(em, 1, "-") == 0) ++em;
  if (mensagem.compare(em, marca.size(), marca) != 0) return mensagem;
  size_t pos = em + marca.size(), fim = pos;
  while (fim < mensagem.size() && std::isdigit(static_cast<unsigned char>(mensagem[fim]))) ++fim;
  if (fim == pos || mensagem.compare(fim, 7, ", col: ") != 0) return mensagem;
  size_t col = fim + 7, colFim = col;
  while (colFim < mensagem.size() && std::isdigit(static_cast<unsigned char>(mensagem[colFim]))) ++colFim;
  if (colFim == col || colFim != mensagem.size()) return mensagem;
  linha = std::stoi(mensagem.substr(pos, fim - pos));
  // The line break before the position goes with it; a message that was nothing but the position
  // becomes empty.
  return mensagem.substr(0, inicio == 0 ? 0 : inicio - 1);
}

platform::data::TStatementResult ExecutaBloco(platform::data::TSQLConnection& con, const std::string& texto,
                                              const std::vector<platform::data::TBoundParam>& parametros,
                                              std::string& falhaLeitura) {
  falhaLeitura.clear();
  try {
    return con.Execute(texto, parametros, true, false);
  } catch (const platform::data::EFirebirdError& e) {
    if (e.ConnectionLost()) throw;
    int linha = 0;
    std::string mensagem = SemPosicaoNoBloco(e.Message(), linha);
    if (linha <= kLinhaInsertDoBloco) throw platform::data::EFirebirdError(mensagem, e.ErrorCode(), e.SqlCode());
    // The text is not left empty here, so the caller can tell a failed reading from one that found
    // no rows.
    falhaLeitura = mensagem.empty() ? e.Message() : mensagem;
    return {};
  }
}

}  // namespace sale
