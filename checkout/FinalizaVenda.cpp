// Closing the sale on the sale screen.
#include "checkout/FinalizaVenda.h"

#include "checkout/ApoioFechamento.h"
#include "checkout/EmiteCFe.h"
#include "checkout/EmiteNFCe.h"
#include "checkout/Gaveta.h"
#include "checkout/PagamentosIntegrador.h"
#include "checkout/RegrasFiscais.h"
#include "checkout/TEFVenda.h"
#include "checkout/TfFinanceVendas.h"
#include "foundation/Tdma.h"
#include "foundation/TfPrincipal.h"
#include "foundation/uFuncoes.h"
#include "platform/devices/TVUDaTEFD.h"
#include "platform/os/Network.h"
#include "platform/rtl/ParamStr.h"
#include "platform/rtl/PassoTeste.h"
#include "platform/rtl/Paths.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/System.h"
#include "platform/vcl/Forms.h"
#include "sale/AberturaVenda.h"
#include "sale/EstadoVenda.h"
#include "sale/OperacoesVenda.h"
#include "sale/PromocoesVenda.h"
#include "sale/Tdmv.h"

namespace checkout {

namespace data = platform::data;
namespace dev = platform::devices;
namespace rtl = platform::rtl;
namespace uf = foundation::uFuncoes;
using foundation::dma;
using rtl::Currency;
using sale::dmv;

namespace {

constexpr const char* kNovaOperacao = "Digite uma nova operação: ";
constexpr const char* kInformeOperacao = "Informe uma nova operação: ";

foundation::TfPrincipal& Tela() { return *foundation::fPrincipal; }

void Passo(const char* passo) { platform::rtl::PassoTeste(passo); }
data::TClientDataSet& Saia() { return dmv->cdsSaia; }
data::TClientDataSet& Fisa() { return dmv->cdsFisa; }

std::string Texto(data::TDataSet& ds, const char* campo) { return rtl::Trim(ds.FieldByName(campo).AsString()); }

// The message on the operator line and in the footer.
void Informa(const std::string& texto, const std::string& rodape) {
  Tela().Mensagens(texto, kNovaOperacao);
  Tela().EscreveRodape(rodape);
}

bool LocalizaForma(int forma) { return Localiza(dma->cdsForm, "FPG_CODIGO", forma); }
bool FormaTEF(int forma) { return LocalizaForma(forma) && Texto(dma->cdsForm, "FPG_TEF") == "S"; }

bool Internet() {
  platform::os::Network* rede =
      foundation::TfPrincipal::Rede != nullptr ? foundation::TfPrincipal::Rede : platform::os::Network::Default();
  return rede->InternetConnected();
}

// Each line of the sale's payments in turn made current; the cursor goes back where it was.
void ParaCadaLinha(const std::function<void()>& faz) {
  data::TClientDataSet& fisa = Fisa();
  const int onde = fisa.RecNo();
  for (int i = 1; i <= fisa.RecordCount(); ++i) {
    fisa.SetRecNo(i);
    faz();
  }
  if (onde > 0 && onde <= fisa.RecordCount()) fisa.SetRecNo(onde);
}

// Whatever a press did to the screen is undone when it ends, also by an exception: input unlocked
// through the TEF component (which locked it), the screen enabled, the focus in the product field.
class TFimDaTecla {
 public:
  TFimDaTecla() = default;
  TFimDaTecla(const TFimDaTecla&) = delete;
  TFimDaTecla& operator=(const TFimDaTecla&) = delete;
  ~TFimDaTecla() {
    try {
      if (travado_ && Tela().VUDaTEFD1) Tela().VUDaTEFD1->BloquearMouseTeclado(false);
    } catch (...) {
      // The unlock below enables the screen all the same.
    }
    Tela().SetEnabled(true);
    if (Tela().edtCodigoPro->CanFocus()) Tela().edtCodigoPro->SetFocus();
  }
  // Mouse and keyboard locked through the TEF component (it disables the screen).
  void Trava() {
    if (Tela().VUDaTEFD1) Tela().VUDaTEFD1->BloquearMouseTeclado(true);
    travado_ = true;
    Tela().SetEnabled(false);
  }

 private:
  bool travado_ = false;
};

// The card vouchers that waited for the document printed, their transactions confirmed, the press's
// steps told around them.
void ComprovantesPendentes() {
  Passo("f6-emitida");
  ImprimeTransacoesPendentes();
  Passo("f6-comprovantes");
}

// The end of a sale: the drawer opens by itself on a terminal set up so ("GAVETA" "SIM"), otherwise
// the change is shown.
void FimDaVenda() {
  if (uf::sUsaGaveta == "SIM") {
    dma->lResposta = true;  // the end of a sale needs no release
    AcionaGaveta("A");
    AbreGaveta();
  } else {
    MostraTroco();
  }
}

bool TerminalCFe() { return uf::sEmissor == "SAT" || uf::sEmissor == "MFE"; }
bool IntegradorNFCe() { return uf::sEmissor == "NFCE" && uf::sIntegradorNfce == "S"; }

// The card data of a POS card line of an Integrador terminal, checked before a paid sale is issued:
// the first item missing on each line is told (a later line's replaces an earlier one's); false
// when any was missing.
bool DadosCartaoCompletos() {
  bool completos = true;
  ParaCadaLinha([&] {
    data::TClientDataSet& fisa = Fisa();
    if (!LocalizaForma(fisa.FieldByName("FPG_CODIGO").AsInteger()) || uf::sUsaTef != "N" ||
        Texto(dma->cdsForm, "FPG_CODIGORES") != "4")
      return;
    struct Item {
      bool falta;
      const char *texto, *prompt;
    } itens[] = {
        {Texto(fisa, "CRE_CNPJ").empty(), "CNPJ da Operadora não Informado", "Fale com seu administrador: "},
        {fisa.FieldByName("FIN_IDPAGAMENTO").AsInteger() == 0, "ID Pagamento não Carregado Pelo Integrador",
         "Informe o Código: "},
        {fisa.FieldByName("MAQ_CODIGO").AsInteger() == 0, "Maquineta não Informada", "Informe o Código: "},
        {Texto(fisa, "FIN_CODIGOAUTORIZACAO").empty(), "Código Autorização não Informado", "Informe o Código: "},
        {Texto(fisa, "FIN_NSU").empty(), "Núm. Autorização (NSU)", "Informe o Numero Autorizacao (NSU)"},
    };
    for (const Item& i : itens) {
      if (!i.falta) continue;
      Tela().Mensagens(i.texto, i.prompt);
      Tela().EscreveRodape(std::string(i.texto) + ". Fale com seu administrador");
      completos = false;
      return;
    }
  });
  return completos;
}

// The extra discount given on the sale needs at least the store's minimum in cash and cheque
// (payment forms 1 and 2).
bool DescontoExtraCoberto() {
  if (dma->loj_perfil356 <= Currency(0) || Texto(Saia(), "SDA_EFETUOUDESCONTOEXTRA") != "S") return true;
  Currency dinheiro;
  ParaCadaLinha([&] {
    int forma = Fisa().FieldByName("FPG_CODIGO").AsInteger();
    if (forma == 1 || forma == 2) dinheiro += Fisa().FieldByName("FIN_VALORFPG").AsCurrency();
  });
  if (dma->loj_perfil356 <= dinheiro) return true;
  Tela().Mensagens("Impossível Finalizar. Dinheiro menor que valor desconto extra!", kNovaOperacao);
  return false;
}

// The Integrador's payment id and the card's status of the current TEF line.
void IdentificaPagamentoTEF() {
  Tela().Mensagens("Carregando ID Pagamento", kInformeOperacao);
  if (!CarregaIdPagamento()) {
    Tela().Mensagens("ID de Pagamento não carregado", kInformeOperacao);
    return;
  }
  Tela().Mensagens("Enviando dados do cartão", kInformeOperacao);
  bool enviado = false;
  try {
    enviado = EnviaStatusPagamentoTEF(Fisa().FieldByName("FIN_IDPAGAMENTO").AsInteger());
  } catch (const std::exception& e) {
    Tela().EscreveRodape(e.what());
  }
  Tela().Mensagens(enviado ? "Dados do Cartão Enviado" : "Dados do Cartão Não Enviado", kInformeOperacao);
}

// The TEF lines of the sale that have their card and no payment id yet get one (their own number)
// and report their card to the validator.
void IdentificaPagamentosTEF() {
  if (uf::sUsaTef != "S") return;
  ParaCadaLinha([] {
    data::TClientDataSet& fisa = Fisa();
    if (Texto(fisa, "FIN_NSU").empty() || fisa.FieldByName("FIN_IDPAGAMENTO").AsInteger() != 0 ||
        !FormaTEF(fisa.FieldByName("FPG_CODIGO").AsInteger()))
      return;
    IdentificaPagamentoTEF();
  });
}

bool ViaIntegrador() { return EmiteViaIntegrador(uf::sEmissor); }

// "S" keeps the NFC-e in contingency, as the emission-form choice says.
std::string ModoNFCe() { return Tela().cbFormaEmissao->Text() == "teContingencia" ? "S" : "N"; }

void MensagensCFe() {
  Informa("Aguarde Validação e Impressão CFe...", "Aguarde Validação e Impressão CFe..");
}
void MensagensNFCe() {
  Informa("Aguarde Validação e Impressão NFCe...", "Aguarde Validação e Impressão NFCe..");
}

// A CF-e terminal's document: MF-e through the Integrador, SAT through its device.
void EmiteDocumentoCFe(bool comIdentificacao) {
  if (uf::sEmissor == "MFE") {
    if (comIdentificacao) IdentificaPagamentosTEF();
    if (!ViaIntegrador()) return;
    ComprovantesPendentes();
    FimDaVenda();
  } else if (EmiteCFe()) {
    ComprovantesPendentes();
  }
}

// The NFC-e of the sale: through the Integrador on an Integrador terminal, otherwise sent (or kept in
// contingency) by the NFC-e issue, which ends with its own message (no drawer, no change display unless
// fimDaVenda). The vouchers are confirmed only once the document exists.
void EmiteDocumentoNFCe(bool comIdentificacao, bool fimDaVenda) {
  if (IntegradorNFCe()) {
    if (comIdentificacao) IdentificaPagamentosTEF();
    if (!ViaIntegrador()) return;
    FimDaVenda();
    ComprovantesPendentes();
    return;
  }
  if (!EmiteNFCe(ModoNFCe())) return;
  ComprovantesPendentes();
  if (fimDaVenda) FimDaVenda();
}

// Closing in the press that paid the last line.
void EmiteVendaPaga(TFimDaTecla& fim) {
  if (!DescontoExtraCoberto()) return;
  if (TerminalIntegrador()) EnviaRespostasPendentes();
  data::TClientDataSet& saia = Saia();
  if (TerminalCFe() && !uf::lEmissaoNfce) {
    MensagensCFe();
    Tela().Avisos("Modo Venda sem Emissão");
    if (saia.FieldByName("SDA_NUMEROSESSAO").AsInteger() == 0) {
      saia.Edit();
      saia.FieldByName("SDA_NUMEROSESSAO").SetAsInteger(uf::NumeroAleatorio());
      saia.FieldByName("SDA_VRTOTALNF").SetAsCurrency(saia.FieldByName("SDA_LIQUIDO").AsCurrency());
      saia.Post();
      Grava(saia);
    }
    EmiteDocumentoCFe(false);
    return;
  }
  if (uf::sEmissor != "NFCE" && !uf::lEmissaoNfce) return;
  MensagensNFCe();
  Tela().Avisos("Modo Venda em Emissão");
  if (Internet()) {
    Tela().SetEnabled(false);
    Tela().Mensagens("Enviando NFCe...", kNovaOperacao);
    if (!AtribuiNumeroNFCe(true)) return;
  } else {
    fim.Trava();
    MensagensNFCe();
    Tela().Avisos("NFCe Modo Contigência");
    if (!AtribuiNumeroNFCe(false)) return;
    Tela().Avisos("Modo Venda sem Emissão");
  }
  sale::estadoSimuladoEcf = sale::tpsLivre;
  EmiteDocumentoNFCe(false, false);
}

// F6 on a sale whose balance is already paid: its document issued again without a new payment.
void EmiteVendaJaPaga(TFimDaTecla& fim) {
  data::TClientDataSet& saia = Saia();
  const int situacao = saia.FieldByName("SIT_CODIGO").AsInteger();
  if (saia.FieldByName("SDA_LIQUIDO").AsCurrency() <= Currency(0)) return;
  if (situacao == 2 && uf::nSaldoRestante != Currency(0)) return;
  if (!DescontoExtraCoberto()) return;
  if (Fisa().IsEmpty()) {
    Tela().Mensagens("Efetue o Financeiro da Venda", kNovaOperacao);
    return;
  }
  if (TerminalIntegrador()) EnviaRespostasPendentes();
  // The change of the lines paid in an earlier press is still owed.
  ParaCadaLinha([] { TrocoVenda += Fisa().FieldByName("FIN_VALORTROCO").AsCurrency(); });
  fim.Trava();
  Tela().MostraAbaItens(dma->loj_perfil180);
  const bool semChave = Texto(saia, "SDA_CHAVE").empty();
  if (TerminalCFe() && semChave) {
    MensagensCFe();
    if (situacao == 1) Tela().Avisos("Modo Venda em Emissão");
    EmiteDocumentoCFe(situacao == 1);
  } else if (situacao == 2 || uf::sEmissor == "NFCE" || uf::lEmissaoNfce) {
    if (situacao == 1) {
      MensagensNFCe();
      Tela().Avisos("Modo Venda em Emissão");
      if (!AtribuiNumeroNFCe(true)) return;
    }
    EmiteDocumentoNFCe(situacao == 1, situacao == 1);
  }
  // An issued sale shows its change in every case.
  if (situacao == 2) MostraTroco();
}

// The line just saved (the current one) is paid through TEF: the manager started when it is not
// yet. False, with the line left unconfirmed and the terminal paying by hand from now on, when it
// cannot be started.
bool IniciaTEF() {
  dev::TVUDaTEFD& tef = *Tela().VUDaTEFD1;
  const int gerenciador = rtl::StrToIntDef(rtl::Trim(uf::sModeloTef), 0);
  auto iniciado = [&] {
    return (gerenciador == 1 && tef.TEFDial.Inicializado) || (gerenciador == 4 && tef.TEFCliSiTef.Inicializado);
  };
  Tela().SetEnabled(false);
  if ((gerenciador == 1 || gerenciador == 4) && !iniciado()) {
    try {
      tef.Inicializar(dev::TipoTEF(gerenciador));
    } catch (const std::exception& e) {
      Tela().EscreveRodape(e.what());
    }
  }
  Tela().SetEnabled(true);
  if (iniciado()) return true;
  Tela().Mensagens("TEF não inicializado. Direcionado para manual", kNovaOperacao);
  uf::sUsaTef = "N";
  uf::lExigeFormaTef = false;  // the next line is paid by hand
  return false;
}

// The unconfirmed lines written as deleted.
void ApagaNaoConfirmadas() {
  data::TClientDataSet& fisa = Fisa();
  fisa.First();
  while (!fisa.Eof()) {
    if (Texto(fisa, "FIN_STATUS") == "N")
      fisa.Delete();
    else
      fisa.Next();
  }
  Grava(fisa);
}

// A line paid without TEF confirmed. On an Integrador terminal a POS card line (machine,
// authorisation code or NSU) without the Integrador's payment id is held: a new one stays
// unconfirmed and is entered again, one confirmed before is kept; the press stops with its message.
void ConfirmaSemTEF() {
  dma->lResposta = true;
  uf::lExigeFormaTef = false;
  const bool integrador = TerminalIntegrador();
  bool mudou = false;
  ParaCadaLinha([&] {
    data::TClientDataSet& fisa = Fisa();
    const bool dadosPos = fisa.FieldByName("MAQ_CODIGO").AsInteger() >= 1 ||
                          rtl::Length(Texto(fisa, "FIN_CODIGOAUTORIZACAO")) > 1 ||
                          rtl::Length(Texto(fisa, "FIN_NSU")) > 1;
    const bool semId = integrador && dadosPos && fisa.FieldByName("FIN_IDPAGAMENTO").AsInteger() == 0 &&
                       !FormaTEF(fisa.FieldByName("FPG_CODIGO").AsInteger());
    if (semId) {
      uf::lPagamentoSemId = true;
      Tela().Mensagens("Forma de Pag.: " + Texto(fisa, "FPG_DESCRICAO") + " sem Ident. Sefaz", kNovaOperacao);
      return;
    }
    if (Texto(fisa, "FIN_STATUS") != "N") return;
    fisa.Edit();
    fisa.FieldByName("FIN_STATUS").SetAsString("S");
    fisa.Post();
    mudou = true;
  });
  if (mudou) Grava(Fisa());
}

// The card transaction of the TEF line just saved, and, once approved, its id and status on an
// Integrador terminal.
void PagaComTEF() {
  data::TClientDataSet& fisa = Fisa();
  foundation::TfPrincipal& tela = Tela();
  sale::AtualizaSituacaoVenda();
  tela.Avisos("Modo TEF");
  fisa.Last();
  uf::iFormaPagTef = fisa.FieldByName("FPG_CODIGO").AsInteger();
  OrigemTEF = "V";
  dev::TVUDaTEFD& tef = *tela.VUDaTEFD1;
  if (rtl::Trim(uf::sModeloTef) == "1") {
    tela.SetEnabled(false);
    try {
      if (!tef.Inicializado(dev::TVUDaTEFDTipo::gpNenhum)) tef.Inicializar(dev::TVUDaTEFDTipo::gpTefDial);
      if (uf::sClientSitef == "N") tef.AtivarGP(dev::TVUDaTEFDTipo::gpTefDial);
    } catch (...) {
      tela.SetEnabled(true);
      throw;
    }
    tela.SetEnabled(true);
  }
  if (sale::estadoSimuladoEcf == sale::tpsLivre) sale::estadoSimuladoEcf = sale::tpsVenda;
  fisa.Last();
  const int linha = fisa.RecNo();
  EfetuaCartaoTEF();
  // Approved: the line holds its NSU and is confirmed (a declined one is gone).
  uf::lTefAprovado = linha <= fisa.RecordCount() && (fisa.SetRecNo(linha), Texto(fisa, "FIN_STATUS") == "S") &&
                     !Texto(fisa, "FIN_NSU").empty();
  if (!uf::lTefAprovado) return;
  uf::lExigeFormaTef = false;
  ParaCadaLinha([] {
    if (Texto(Fisa(), "FIN_NSU").empty() || uf::sUsaTef != "S") return;
    CopiaCartaoParaPagamento();
  });
  if (!TerminalIntegrador()) return;
  fisa.SetRecNo(linha);
  IdentificaPagamentoTEF();
}

}  // namespace

void CalculaSaldoRestante() {
  data::TClientDataSet& saia = Saia();
  Currency pago, naoTef;
  ParaCadaLinha([&] {
    data::TClientDataSet& fisa = Fisa();
    if (Texto(fisa, "FIN_STATUS") != "S") return;
    const Currency valor = fisa.FieldByName("FIN_VALORFPG").AsCurrency();
    pago += valor;
    if (LocalizaForma(fisa.FieldByName("FPG_CODIGO").AsInteger()) && Texto(dma->cdsForm, "FPG_TEF") != "S")
      naoTef += valor;
  });
  const Currency liquido = saia.FieldByName("SDA_LIQUIDO").AsCurrency();
  Tela().Avisos("Modo Pagamento");
  uf::nSaldoRestante = liquido - pago;
  Tela().Mensagens("Saldo Restante: " + uf::FormataValor(uf::nSaldoRestante.ToDouble()), "");
  uf::nSubTotalTef = liquido - naoTef;
}

void FinalizaVenda() {
  foundation::TfPrincipal& tela = Tela();
  tela.MostraAbaItens();
  if (!uf::lItemLancado) return;
  data::TClientDataSet& saia = Saia();
  data::TClientDataSet& fisa = Fisa();
  if (!saia.Active() || saia.IsEmpty()) return;
  TFimDaTecla fim;
  const int situacao = saia.FieldByName("SIT_CODIGO").AsInteger();
  if (situacao != 1 && situacao != 2) return;
  // An issued sale with its key is not sent again (a pending one with a key is: the issue asks the
  // authority about that key first).
  if (situacao == 2 && rtl::Length(Texto(saia, "SDA_CHAVE")) == 44) {
    tela.Mensagens("DOCUMENTO já Enviado ao Fisco", kNovaOperacao);
    return;
  }
  dma->lResposta = false;
  uf::lTefAprovado = false;
  tela.Mensagens("", "");
  for (data::TClientDataSet* cds : {&saia, &fisa}) {
    data::TDataSetState s = cds->State();
    if (s == data::TDataSetState::dsEdit || s == data::TDataSetState::dsInsert) {
      cds->Cancel();
      cds->CancelUpdates();
    }
  }
  CalculaSaldoRestante();
  if (saia.FieldByName("SDA_DESCONTO").AsCurrency() == Currency(0) && sale::CarregaRegrasPromocao()) {
    sale::AplicaPromocoes(saia.FieldByName("SDA_NUMERO").AsInteger());
    CalculaSaldoRestante();
  }
  OrigemTEF.clear();
  TrocoVenda = 0;
  uf::lConfirmado = false;
  uf::lPagamentoSemId = false;
  dma->lResposta = true;

  if (uf::nSaldoRestante == Currency(0) && TerminalIntegrador() && !DadosCartaoCompletos()) return;
  if (uf::nSaldoRestante <= Currency(0)) return EmiteVendaJaPaga(fim);

  // One payment line.
  tela.Avisos("Modo Pagamento");
  platform::vcl::Application->ProcessMessages();
  uf::AbreFormulario(fFinanceVendas, "USU_PERFIS", 199);
  platform::vcl::Application->ProcessMessages();
  if (uf::lConfirmado) {
    Passo("f6-linha");
    // With a card already confirmed, a press that ends without confirming its line (a declined
    // card) leaves the next line to TEF; a line confirmed by hand or an approved card clears it.
    ParaCadaLinha([] {
      TrocoVenda += Fisa().FieldByName("FIN_VALORTROCO").AsCurrency();
      if (TEFEmUso() && Texto(Fisa(), "FIN_STATUS") == "S" && FormaTEF(Fisa().FieldByName("FPG_CODIGO").AsInteger()))
        uf::lExigeFormaTef = true;
    });
    fisa.Last();
    bool tef = false;
    if (TEFEmUso()) {
      dma->lResposta = FormaTEF(fisa.FieldByName("FPG_CODIGO").AsInteger());
      tef = dma->lResposta;
      if (tef && !IniciaTEF()) return;
      if (tef && rtl::StrToIntDef(rtl::Trim(uf::sModeloTef), 0) < 0) {
        ApagaNaoConfirmadas();
        tela.Mensagens("Bandeira inválida.", kNovaOperacao);
        return;
      }
    }
    if (tef)
      PagaComTEF();
    else
      ConfirmaSemTEF();
    Passo("f6-confirmada");
  }
  if (uf::lConfirmado && !uf::lPagamentoSemId) CalculaSaldoRestante();
  if (uf::nSaldoRestante > Currency(0) || uf::lPagamentoSemId || !uf::lConfirmado) return;
  EmiteVendaPaga(fim);
}

void InstalaFinalizacao(foundation::TfPrincipal& principal) {
  LeChavesIntegrador(rtl::ExecFolder(rtl::ParamStr0()));
  EnviaRespostaFiscal = [] { return EnviaRespostaFiscalPagamentos(); };
  sale::FinalizaVenda = [] { FinalizaVenda(); };
  if (dmv != nullptr) LigaGradePagamentos(principal);
  principal.Operacoes.RegistraCodigo("11*", [] {
    AcionaGaveta("M");
    Tela().LimpaEntrada();
  });
}

}  // namespace checkout
