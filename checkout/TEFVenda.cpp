// Card payments of the sale screen through the TEF component.
#include "checkout/TEFVenda.h"

#include <algorithm>
#include <vector>

#include "checkout/ApoioFechamento.h"
#include "checkout/EmiteCFe.h"
#include "checkout/EmiteNFCe.h"
#include "checkout/RegrasFiscais.h"
#include "foundation/Tdma.h"
#include "foundation/TfPrincipal.h"
#include "foundation/uFuncoes.h"
#include "platform/devices/TVUDaTEFD.h"
#include "platform/rtl/IniFiles.h"
#include "platform/rtl/ParamStr.h"
#include "platform/rtl/Paths.h"
#include "platform/rtl/SysUtils.h"
#include "sale/Tdmv.h"
#include "till/core/Tdmr.h"

namespace checkout {

namespace dev = platform::devices;
namespace data = platform::data;
namespace rtl = platform::rtl;
namespace uf = foundation::uFuncoes;
using foundation::dma;
using foundation::fPrincipal;
using rtl::Currency;
using sale::dmv;

namespace {

constexpr const char* kNovaOperacao = "Digite uma nova operação: ";

// "V:<sale>" or "R:<customer>:<form>:<user>" split.
std::vector<std::string> Partes(const std::string& referencia) {
  std::vector<std::string> r;
  std::size_t ini = 0;
  while (true) {
    auto p = referencia.find(':', ini);
    r.push_back(referencia.substr(ini, p == std::string::npos ? std::string::npos : p - ini));
    if (p == std::string::npos) return r;
    ini = p + 1;
  }
}

// The origin of a response: the one it was made for, else the run's.
std::string Origem(const dev::TVUDaTEFDResp& resp) {
  auto p = Partes(resp.Referencia());
  return p[0] == "V" || p[0] == "R" ? p[0] : OrigemTEF;
}

int UsuarioLogado() {
  return dma != nullptr && dma->cdsLogin.Active() && !dma->cdsLogin.IsEmpty()
             ? dma->cdsLogin.FieldByName("USU_CODIGO").AsInteger()
             : 0;
}

int LojaLogada() {
  return dma != nullptr && dma->cdsLogin.Active() && !dma->cdsLogin.IsEmpty()
             ? dma->cdsLogin.FieldByName("LOJ_CODIGO").AsInteger()
             : 0;
}

// The sale a response was made for open in Tdmv.cdsSaia (it already is in the normal run; after a
// restart it is opened). False when it does not exist.
bool AbreVenda(int sda) {
  data::TClientDataSet& saia = dmv->cdsSaia;
  if (saia.Active() && !saia.IsEmpty() && saia.FieldByName("SDA_NUMERO").AsInteger() == sda) return true;
  uf::AbreCdsParametro(saia, std::to_string(sda), "SDA_NUMERO", "I");
  return !saia.IsEmpty();
}

int VendaDe(const dev::TVUDaTEFDResp& resp) {
  auto p = Partes(resp.Referencia());
  if (p.size() >= 2 && p[0] == "V") return rtl::StrToIntDef(p[1], 0);
  return dmv->cdsSaia.Active() && !dmv->cdsSaia.IsEmpty() ? dmv->cdsSaia.FieldByName("SDA_NUMERO").AsInteger() : 0;
}

void ConfirmaNaVenda(const dev::TVUDaTEFDResp& resp) {
  int sda = VendaDe(resp);
  if (sda <= 0 || !AbreVenda(sda)) return;
  data::TClientDataSet& tefs = dmv->cdsTefs;
  bool existe = tefs.Locate("TEF_NSU;TEF_REDE", {data::Variant(resp.NSU()), data::Variant(resp.Rede())});
  if (resp.Header() == "CNC") {
    if (!existe) return;  // a cancellation of a transaction this sale never recorded
    tefs.Edit();
    tefs.FieldByName("TEF_SITUACAO").SetAsString("C");
  } else if (resp.Header() == "CRT") {
    if (resp.TransacaoAprovada()) uf::lTefAprovado = true;
    if (existe) return;  // recorded already: at its approval, or the confirmation told again after a restart
    data::TClientDataSet& saia = dmv->cdsSaia;
    rtl::TDateTime quando = resp.DataHoraTransacaoHost();
    tefs.Append();
    tefs.FieldByName("SDA_NUMERO").SetAsInteger(sda);
    tefs.FieldByName("TEF_NSU").SetAsString(resp.NSU());
    tefs.FieldByName("TEF_REDE").SetAsString(resp.Rede());
    tefs.FieldByName("TEF_VALOR").SetAsCurrency(resp.ValorTotal());
    tefs.FieldByName("TEF_DATA").SetAsDateTime(static_cast<double>(static_cast<long long>(quando)));
    tefs.FieldByName("TEF_HORA").SetAsDateTime(quando - static_cast<double>(static_cast<long long>(quando)));
    tefs.FieldByName("TEF_SITUACAO").SetAsString(resp.TransacaoAprovada() ? "A" : "R");
    tefs.FieldByName("LOJ_CODIGO").SetAsInteger(saia.FieldByName("LOJ_CODIGO").AsInteger());
    tefs.FieldByName("FPG_CODIGO").SetAsInteger(uf::iFormaPagTef);
    tefs.FieldByName("TEF_QTDPARCELAS").SetAsInteger(resp.QtdParcelas() > 0 ? resp.QtdParcelas() : 1);
    tefs.FieldByName("TEF_CODIGOAUTORIZACAO").SetAsString(resp.CodigoAutorizacaoTransacao());
    tefs.FieldByName("TEF_BIN").SetAsString(resp.Bin());
    tefs.FieldByName("TEF_DONOCARTAO").SetAsString("SEM IDENTIFICACAO");
    tefs.FieldByName("TEF_DATAEXPIRACAO").SetAsString("01/01");
    tefs.FieldByName("TEF_ULTIMOSQUATRODIGITOS").SetAsString("0000");
  } else {
    return;  // administrative operations record nothing
  }
  tefs.Post();
  Grava(tefs);
}

void ConfirmaNoRecibo(const dev::TVUDaTEFDResp& resp) {
  till::core::Tdmr& r = *till::core::dmr;
  uf::lTefAprovado = resp.TransacaoAprovada();
  data::TSQLQuery& info = r.qrInfoTefc;
  info.Close();
  info.ParamByName("TEF_NSU").SetAsString(resp.NSU());
  info.ParamByName("TEF_REDE").SetAsString(resp.Rede());
  info.Open();
  bool existe = !info.IsEmpty();
  int numero = existe ? info.FieldByName("TEF_NUMERO").AsInteger() : 0;
  info.Close();
  data::TClientDataSet& tefc = r.cdsTefc;
  if (resp.Header() == "CNC") {
    if (!existe) return;
    uf::AbreCdsParametro(tefc, std::to_string(numero), "TEF_NUMERO", "I");
    if (tefc.IsEmpty()) return;
    tefc.Edit();
    tefc.FieldByName("TEF_SITUACAO").SetAsString("C");
  } else if (resp.Header() == "CRT") {
    if (existe) return;
    if (!tefc.Active()) uf::AbreCdsParametro(tefc, "", "TEF_NUMERO", "I");
    auto p = Partes(resp.Referencia());
    int cliente = p.size() >= 2 && p[0] == "R" ? rtl::StrToIntDef(p[1], 0) : uf::iClienteRecebimento;
    int forma = p.size() >= 3 && p[0] == "R" ? rtl::StrToIntDef(p[2], 0) : uf::iFormaPagTef;
    int usuario = p.size() >= 4 && p[0] == "R" ? rtl::StrToIntDef(p[3], 0) : UsuarioLogado();
    rtl::TDateTime quando = resp.DataHoraTransacaoHost();
    tefc.Append();
    if (cliente > 0) tefc.FieldByName("CLI_CODIGO").SetAsInteger(cliente);
    tefc.FieldByName("USU_CODIGO").SetAsInteger(usuario);
    tefc.FieldByName("TEF_NSU").SetAsString(resp.NSU());
    tefc.FieldByName("TEF_REDE").SetAsString(resp.Rede());
    tefc.FieldByName("TEF_VALOR").SetAsCurrency(resp.ValorTotal());
    tefc.FieldByName("TEF_DATA").SetAsDateTime(static_cast<double>(static_cast<long long>(quando)));
    tefc.FieldByName("TEF_HORA").SetAsDateTime(quando - static_cast<double>(static_cast<long long>(quando)));
    // A refused receipt transaction is recorded as refused.
    tefc.FieldByName("TEF_SITUACAO").SetAsString(resp.TransacaoAprovada() ? "A" : "R");
    tefc.FieldByName("FPG_CODIGO").SetAsInteger(forma);
    tefc.FieldByName("LOJ_CODIGO").SetAsInteger(LojaLogada());
    tefc.FieldByName("TEF_QTDPARCELAS").SetAsInteger(resp.QtdParcelas() > 0 ? resp.QtdParcelas() : 1);
    // The receipt batch the card paid, when its reference names one.
    if (p.size() >= 5 && p[0] == "R" && rtl::StrToIntDef(p[4], 0) > 0)
      tefc.FieldByName("TEF_LOTE").SetAsInteger(rtl::StrToIntDef(p[4], 0));
  } else {
    return;
  }
  tefc.Post();
  Grava(tefc);
}

// A sale's card that is undone leaves the sale: its row and its payment line.
void RetiraCartaoDaVenda(const dev::TVUDaTEFDResp& resp) {
  data::TClientDataSet& tefs = dmv->cdsTefs;
  if (tefs.Locate("TEF_NSU;TEF_REDE", {data::Variant(resp.NSU()), data::Variant(resp.Rede())})) {
    tefs.Delete();
    Grava(tefs);
  }
  data::TClientDataSet& fisa = dmv->cdsFisa;
  if (fisa.Locate("FIN_NSU", data::Variant(resp.NSU()))) {
    fisa.Delete();
    Grava(fisa);
  }
}

// What becomes of a sale's pending card: the document the sale holds decides, not its state alone.
enum class TDestinoCartao { Confirma, Desfaz, Incerto };

// The sale of a pending card opened and its document settled: issued, the card stays; pending with a key
// it sent (NFC-e) or a send marked under its session (CF-e), the authority or the device is asked first,
// and a document it holds is recorded now (the card then stays); nothing held, or denied, undoes the
// card. Incerto when the authority or the device could not be asked (the reason on the footer).
TDestinoCartao DestinoCartao(int sda) {
  if (sda <= 0 || !AbreVenda(sda)) return TDestinoCartao::Desfaz;
  data::TClientDataSet& saia = dmv->cdsSaia;
  const int situacao = saia.FieldByName("SIT_CODIGO").AsInteger();
  if (situacao == 2) return TDestinoCartao::Confirma;
  if (situacao != 1) return TDestinoCartao::Desfaz;
  try {
    bool registrada = false;
    const TSituacaoChave s =
        uf::sEmissor == "NFCE" ? SituacaoChaveEnviada(registrada) : SituacaoSessaoEnviada(registrada);
    AbreVenda(sda);
    return s == TSituacaoChave::Autorizada ? TDestinoCartao::Confirma : TDestinoCartao::Desfaz;
  } catch (const std::exception& e) {
    fPrincipal->EscreveRodape(e.what());
    AbreVenda(sda);
    return TDestinoCartao::Incerto;
  }
}

}  // namespace

dev::TVUDaTEFD& VUDaTEFD1() { return *fPrincipal->VUDaTEFD1; }

int NumeroGerenciadorTEF() { return rtl::StrToIntDef(rtl::Trim(uf::sModeloTef), 1); }

std::string ReferenciaTEF() {
  if (OrigemTEF == "R")
    return "R:" + std::to_string(uf::iClienteRecebimento) + ":" + std::to_string(uf::iFormaPagTef) + ":" +
           std::to_string(UsuarioLogado());
  data::TClientDataSet& saia = dmv->cdsSaia;
  return "V:" + (saia.Active() && !saia.IsEmpty() ? saia.FieldByName("SDA_NUMERO").AsString() : std::string());
}

void InicializaTEF() {
  foundation::TfPrincipal& tela = *fPrincipal;
  dev::TVUDaTEFD& tef = VUDaTEFD1();
  tela.AcendeIndicador("TEF", false);
  tef.ImprimirViaClienteReduzida = uf::sViaClienteReduzida == "0";
  tef.TEFCliSiTef.Restricoes = "{DevolveStringQRCode=1}";
  rtl::TIniFile ini(rtl::ExecFolder(rtl::ParamStr0()) + "SELVINT.INI");
  sTextoCampo777 = ini.ReadString("TEF", "CAMPO777", kTextoCampo777Padrao);
  int gerenciador = NumeroGerenciadorTEF();
  if (uf::sClientSitef == "S") {
    // The dial-TEF client's files as the file holds them; another manager of the file exchange keeps
    // its own folders where the file names none.
    const dev::TVUDaTEFDTipo tipo = dev::TipoTEF(gerenciador);
    const bool outro = tipo != dev::TVUDaTEFDTipo::gpTefDial && dev::TVUDaTEFD::Meio(tipo) == dev::TVUDaTEFD::TMeio::Arquivos;
    dev::TVUDaTEFDTEFDial& arquivos = outro ? tef.TEFArquivos(tipo) : tef.TEFDial;
    auto le = [&](const char* chave, std::string& arquivo) {
      std::string valor = ini.ReadString("TEF", chave, "");
      if (!outro || !valor.empty()) arquivo = valor;
    };
    le("ARQREQ", arquivos.ArqReq);
    le("ARQRESP", arquivos.ArqResp);
    le("ARQSTS", arquivos.ArqSTS);
    le("ARQTEMP", arquivos.ArqTemp);
    tef.SetGPAtual(tipo);
  }
  if (tef.Identificacao.RazaoSocial.empty() && dma != nullptr && dma->cdsLoja.Active() &&
      dma->cdsLoja.Locate("LOJ_CODIGO", data::Variant(LojaLogada())))
    tef.Identificacao.RazaoSocial = dma->cdsLoja.FieldByName("LOJ_NOME").AsString();

  auto inicia = [&](dev::TVUDaTEFDTipo tipo) {
    try {
      tef.Inicializar(tipo);
    } catch (const std::exception& e) {
      tela.Mensagens("TEF não inicializado", kNovaOperacao);
      tela.EscreveRodape(e.what());
      return false;
    }
    return true;
  };
  if (gerenciador == 1) {
    if (inicia(dev::TVUDaTEFDTipo::gpTefDial) && tef.TEFDial.Inicializado) {
      tela.Mensagens("TEF Inicializado", kNovaOperacao);
      tela.AcendeIndicador("TEF", true);
    } else {
      tela.AcendeIndicador("TEF", false);
    }
  } else if (gerenciador == 4) {
    if (uf::sCodigoLojaTef == "000000") uf::sCodigoLojaTef = "00000000";
    tef.TEFCliSiTef.CodigoLoja = uf::sCodigoLojaTef;
    tef.TEFCliSiTef.EnderecoIP = uf::sEnderecoIpTef;
    tef.TEFCliSiTef.NumeroTerminal = uf::sNumeroTerminalTef;
    tef.TEFCliSiTef.CNPJEstabelecimento = uf::sCnpjEstabelecimentoTef;
    tef.TEFCliSiTef.CNPJSoftwareHouse = uf::sCnpjSoftHouseTef;
    inicia(dev::TVUDaTEFDTipo::gpCliSiTef);
    if (tef.TEFCliSiTef.Inicializado) {
      tela.Mensagens("TEF Inicializado", kNovaOperacao);
      tela.AcendeIndicador("TEF", true);
    } else {
      tela.AcendeIndicador("TEF", false);
    }
  }
}

void EfetuaCartaoTEF(bool) {
  dev::TVUDaTEFD& tef = VUDaTEFD1();
  data::TClientDataSet& saia = dmv->cdsSaia;
  data::TClientDataSet& fisa = dmv->cdsFisa;

  std::string documento = saia.FieldByName("SDA_NUMERO").AsString();
  if (uf::sEmissor == "NFCE" && !rtl::Trim(saia.FieldByName("SDA_NUMERONF").AsString()).empty())
    documento = saia.FieldByName("SDA_NUMERONF").AsString();
  ValorTEF = fisa.FieldByName("FIN_VALORFPG").AsCurrency();
  OrigemTEF = "V";
  tef.Referencia = ReferenciaTEF();

  // The screen is disabled through the component's lock, so that a wait on the pinpad can unlock
  // it for Esc and the cancel button.
  tef.BloquearMouseTeclado(true);
  bool aprovado = false;
  std::exception_ptr erro;
  try {
    aprovado = tef.CRT(ValorTEF, "02", documento, 0);
  } catch (...) {
    erro = std::current_exception();
  }
  tef.BloquearMouseTeclado(false);
  tef.BloquearMouseTeclado(true);
  try {
    if (aprovado) {
      fisa.Last();
      std::string nsu = tef.RespostasPendentes().Count() > 0
                            ? tef.RespostasPendentes()[tef.RespostasPendentes().Count() - 1].NSU()
                            : tef.Req().NSU();
      fisa.Edit();
      fisa.FieldByName("FIN_NSU").SetAsString(nsu);
      fisa.FieldByName("FIN_STATUS").SetAsString("S");
      fisa.Post();
      Grava(fisa);
      int linha = fisa.RecNo();
      bool mudou = false;
      for (fisa.First(); !fisa.Eof(); fisa.Next()) {
        if (fisa.FieldByName("FIN_STATUS").AsString() != "N") continue;
        fisa.Edit();
        fisa.FieldByName("FIN_STATUS").SetAsString("S");
        fisa.Post();
        mudou = true;
      }
      if (mudou) Grava(fisa);
      // The approved card's row is written now: the document, built before the card is confirmed,
      // takes its card payments from the rows (the confirmation then finds it recorded).
      if (tef.RespostasPendentes().Count() > 0)
        ConfirmaNaVenda(tef.RespostasPendentes()[tef.RespostasPendentes().Count() - 1]);
      if (linha > 0 && linha <= fisa.RecordCount()) fisa.SetRecNo(linha);
    } else {
      // The unconfirmed lines leave the database at once: a crash must not leave them behind.
      fisa.First();
      while (!fisa.Eof()) {
        if (fisa.FieldByName("FIN_STATUS").AsString() == "N")
          fisa.Delete();
        else
          fisa.Next();
      }
      Grava(fisa);
    }
  } catch (...) {
    tef.BloquearMouseTeclado(false);
    throw;
  }
  tef.BloquearMouseTeclado(false);
  if (erro) std::rethrow_exception(erro);
}

void VUDaTEFD1DepoisConfirmarTransacoes(dev::TVUDaTEFDRespostasPendentes& RespostasPendentes) {
  dev::TVUDaTEFD& tef = VUDaTEFD1();
  tef.BloquearMouseTeclado(true);
  uf::lTefAprovado = false;
  for (const dev::TVUDaTEFDResp& resp : RespostasPendentes) {
    std::string origem = Origem(resp);
    if (origem == "V")
      ConfirmaNaVenda(resp);
    else if (origem == "R")
      ConfirmaNoRecibo(resp);
  }
  tef.BloquearMouseTeclado(true);
}

void VUDaTEFD1TransacoesPendentesAoIniciar(dev::TVUDaTEFDRespostasPendentes& RespostasPendentes) {
  data::TClientDataSet& saia = dmv->cdsSaia;
  int emMaos = saia.Active() && !saia.IsEmpty() ? saia.FieldByName("SDA_NUMERO").AsInteger() : 0;
  std::string texto;
  for (dev::TVUDaTEFDResp& resp : RespostasPendentes) {
    std::string origem = Origem(resp);
    int sda = origem == "V" ? VendaDe(resp) : 0;
    if (resp.Header() != "CRT") {
      resp.Confirmar = true;
    } else if (origem == "R") {
      resp.Confirmar = ReciboQuitado && ReciboQuitado(resp.Referencia());
    } else {
      // A document that could not be asked about keeps the card with its line: the sale, paid, is issued
      // by the next F6, which asks first.
      resp.Confirmar = DestinoCartao(sda) != TDestinoCartao::Desfaz;
      // The card is undone: its row and payment line go with it.
      if (!resp.Confirmar && sda > 0 && !saia.IsEmpty() && saia.FieldByName("SIT_CODIGO").AsInteger() == 1)
        RetiraCartaoDaVenda(resp);
    }
    texto += std::string(resp.Confirmar ? "Transação TEF confirmada" : "Transação TEF desfeita") + ": " +
             (origem == "V" ? "venda " + std::to_string(sda) : std::string("recebimento")) + ", NSU " + resp.NSU() +
             ", valor " + uf::FormataValor(resp.ValorTotal().ToDouble()) + "\r";
  }
  if (emMaos > 0)
    AbreVenda(emMaos);
  else if (saia.Active())
    saia.Close();
  if (texto.empty()) return;
  fPrincipal->Mensagens("Transações TEF pendentes resolvidas", kNovaOperacao);
  uf::MostraMensagem(texto, 2);
}

bool DesfazCartoesPendentes() {
  dev::TVUDaTEFD& tef = VUDaTEFD1();
  data::TClientDataSet& saia = dmv->cdsSaia;
  const int emMaos = saia.Active() && !saia.IsEmpty() ? saia.FieldByName("SDA_NUMERO").AsInteger() : 0;
  auto cartoesDeVendas = [&tef] {
    std::vector<dev::TVUDaTEFDResp> r;
    for (const dev::TVUDaTEFDResp& resp : tef.RespostasPendentes())
      if (resp.Header() == "CRT" && Origem(resp) == "V") r.push_back(resp);
    return r;
  };
  // First the documents of the cards' sales: one the authority or the device holds is recorded and the
  // pending cards confirmed (the component confirms them all at once); when one cannot be asked
  // about, nothing is undone.
  std::vector<int> vistas;
  for (const dev::TVUDaTEFDResp& resp : cartoesDeVendas()) {
    const int sda = VendaDe(resp);
    if (std::find(vistas.begin(), vistas.end(), sda) != vistas.end()) continue;
    vistas.push_back(sda);
    const TDestinoCartao destino = DestinoCartao(sda);
    if (destino == TDestinoCartao::Incerto) {
      if (emMaos > 0) AbreVenda(emMaos);
      fPrincipal->Mensagens("Transações TEF não desfeitas: o documento da venda " + std::to_string(sda) +
                                " não pôde ser consultado",
                            kNovaOperacao);
      return false;
    }
    if (destino == TDestinoCartao::Confirma) ImprimeTransacoesPendentes();
  }
  for (const dev::TVUDaTEFDResp& resp : cartoesDeVendas()) {
    const int sda = VendaDe(resp);
    if (sda > 0 && AbreVenda(sda) && saia.FieldByName("SIT_CODIGO").AsInteger() == 1) RetiraCartaoDaVenda(resp);
  }
  if (emMaos > 0) AbreVenda(emMaos);
  tef.CancelarTransacoesPendentes();
  return true;
}

void CopiaCartaoParaPagamento() {
  data::TClientDataSet& fisa = dmv->cdsFisa;
  data::TClientDataSet& tefs = dmv->cdsTefs;
  std::string nsu = fisa.FieldByName("FIN_NSU").AsString();
  if (rtl::Trim(nsu).empty()) return;
  int linha = fisa.RecNo();
  // The row of this sale with exactly this NSU (the detail holds only the sale's rows).
  if (!tefs.Locate("TEF_NSU", data::Variant(nsu))) return;
  fisa.Edit();
  fisa.FieldByName("FIN_CODIGOAUTORIZACAO").SetAsString(tefs.FieldByName("TEF_CODIGOAUTORIZACAO").AsString());
  fisa.FieldByName("FIN_BIN").SetAsString(tefs.FieldByName("TEF_BIN").AsString());
  fisa.FieldByName("FIN_DONOCARTAO").SetAsString(tefs.FieldByName("TEF_DONOCARTAO").AsString());
  fisa.FieldByName("FIN_DATAEXPIRACAO").SetAsString(tefs.FieldByName("TEF_DATAEXPIRACAO").AsString());
  fisa.FieldByName("FIN_ULTIMOSQUATRODIGITOS").SetAsString(tefs.FieldByName("TEF_ULTIMOSQUATRODIGITOS").AsString());
  if (tefs.FieldByName("TEF_QTDPARCELAS").AsInteger() > 0)
    fisa.FieldByName("FIN_QTDPARCELAS").SetAsInteger(tefs.FieldByName("TEF_QTDPARCELAS").AsInteger());
  fisa.Post();
  Grava(fisa);
  if (linha > 0 && linha <= fisa.RecordCount()) fisa.SetRecNo(linha);
  // Writing the line may have moved the rows' cursor.
  if (tefs.Locate("TEF_NSU", data::Variant(nsu)) &&
      tefs.FieldByName("FPG_CODIGO").AsInteger() != fisa.FieldByName("FPG_CODIGO").AsInteger()) {
    tefs.Edit();
    tefs.FieldByName("FPG_CODIGO").SetAsInteger(fisa.FieldByName("FPG_CODIGO").AsInteger());
    tefs.Post();
    Grava(tefs);
  }
}

}  // namespace checkout
