/*
 * Lays out and outputs the NFC-e receipt, either as a sale or as a cancelled document. The public
 * print methods all lead to Imprimir, which chooses the note, builds a layout object for that one
 * print, applies the settings and then previews, prints or writes a PDF. The layout's constructor
 * creates the bands of both reports, while their content is mostly filled in by BeforePrint
 * handlers that read the note and the driver. Those handlers depend on record indexes set by the
 * item and payment groups and reset when the report starts.
 */
#include "edoc/print/DUZaZIvDANFCeFortes.h"

#include <algorithm>

#include "edoc/frame/dfAuxiliar.h"
#include "edoc/nfe-services/TDUZaZIv.h"
#include "edoc/nfe/EDUZaZIvException.h"
#include "edoc/print/BlocosRelatorio.h"
#include "edoc/print/DFeReportFortes.h"
#include "edoc/print/TextosFiscais.h"
#include "platform/rtl/FormatBR.h"
#include "platform/rtl/StrUtils.h"
#include "platform/rtl/System.h"

namespace edoc::print {

namespace rtl = platform::rtl;
using namespace platform::report;
using namespace blocos;
using edoc::frame::NumeroComZeros;
using nfe::TdfTipoAmbiente;
using nfe::TdfTipoEmissao;
using nfe::TNFe;

namespace {

const char* const kCRLF = "\r\n";
const char* const kNaoEnviada = "NFC-E NÃO ENVIADA PARA SEFAZ";

bool Branco(const std::string& s) { return rtl::Trim(s).empty(); }

// Non-blank parts joined by single blanks, each trimmed.
std::string Juntar(std::initializer_list<std::string> partes) {
  std::string r;
  for (const std::string& p : partes) {
    const std::string t = rtl::Trim(p);
    if (t.empty()) continue;
    if (!r.empty()) r += ' ';
    r += t;
  }
  return r;
}

// Each separator is added together with its part, so an absent part leaves no stray mark: street
// "Rua A", number "10", city "Recife" and state "PE" give "Rua A, 10 - Recife - PE". A CEP of zero
// counts as absent.
std::string EnderecoEmitente(const nfe::TEmit& emit) {
  const auto& e = emit.EnderEmit;
  std::string t = e.xLgr;
  if (!e.nro.empty()) t += ", " + e.nro;
  if (!e.xCpl.empty()) t += " " + e.xCpl;
  if (!e.xBairro.empty()) t += " " + e.xBairro;
  if (!e.xMun.empty()) t += " - " + e.xMun;
  if (!e.UF.empty()) t += " - " + e.UF;
  if (e.CEP > 0) t += " " + rtl::FormataCEP(e.CEP);
  if (!e.fone.empty()) t += " Fone: " + rtl::FormataFone(e.fone);
  if (!emit.IE.empty()) t += " I.E.: " + rtl::FormataIE(emit.IE, e.UF);
  return t;
}

// Gives an empty string when the address has no parts; both reports then hide the line.
std::string EnderecoConsumidor(const nfe::TNFe& nfe) {
  const auto& e = nfe.Dest.EnderDest;
  return Juntar({e.xLgr, e.nro, e.xCpl, e.xBairro, e.xMun});
}

// A status of zero is read as no answer received from SEFAZ for this note.
bool NaoEnviada(const TNFe& nfe) { return nfe.procNFe.cStat == 0; }

}  // namespace

// The layout of one print: the sale and cancelled reports and the handlers that fill them from the
// NF-e.
class TDUZaZIvDANFCeFortesFr {
 public:
  // Keeps references to the driver and the note, so both must outlive the layout. Driver options
  // used while building, such as the logo position and size or the item font, are fixed here;
  // those read in handlers are looked up at print time.
  TDUZaZIvDANFCeFortesFr(TDUZaZIvDANFCeFortes& driver, const TNFe& nfe);

  TRelatorio rlVenda{"rlVenda"};
  TRelatorio rlCancelamento{"rlCancelamento"};
  TFiltroPDF RLPDFFilter1;
  // Imprimir sets this after construction, so it may be read in the print handlers but not while
  // the bands are being built.
  bool fResumido = false;
  TDUZaZIvDANFCeFiltro fFiltro = TDUZaZIvDANFCeFiltro::fiNenhum;

 private:
  struct TLogo {
    TPainel* Painel;
    TImagem* Imagem;
    TPainel* Textos;
  };
  TLogo Logo(TControle* banda, const std::string& n, bool lateral);
  void MontarVenda();
  void MontarCancelamento();
  std::string QRCode() const { return QRCodeNFCe(nfe_, d_.Componente()); }
  std::string Via() const;
  std::string ConsumidorVenda() const;
  void Identificacao();
  void Item(TMemo* item, TMemo* total) const;
  std::string Descricao(const std::string& linha, const TMemo& memo) const;
  std::string SistemaImpresso(const std::string& padrao) const;
  std::string Observacoes() const;

  TDUZaZIvDANFCeFortes& d_;  // fDUZaZIvDANFCeFortes
  const TNFe& nfe_;
  // The groups' OnDataRecord handlers write these two indexes by reference; the band handlers then
  // use them to find the current item or payment.
  int fNumItem = 0;
  int fNumPagto = 0;
  Currency fTotalPagto;
  int fNumObs = 0;
  std::vector<std::string> fObsFisco;
  TFigura logo_;

  // What the key band's handler rebuilds for the key, consumer and fiscal-message bands, stacked and
  // beside the QR code.
  struct TIdentificacao {
    TMemo *Consumidor, *Nome, *Endereco, *Numero, *Protocolo, *DataAutorizacao, *Contingencia, *Mensagem;
  };
  // The same data is kept in two sets of memos, one for each placement of the QR code.
  // Identificacao writes to all of their pointers, so MontarVenda has to fill both sets first.
  TIdentificacao empilhada_{}, lateral_{};
  TMemo *lUrlConsulta_ = nullptr, *lChave_ = nullptr, *lCancelada_ = nullptr;
};

TDUZaZIvDANFCeFortesFr::TDUZaZIvDANFCeFortesFr(TDUZaZIvDANFCeFortes& driver, const TNFe& nfe) : d_(driver), nfe_(nfe) {
  RLPDFFilter1.Creator = "Projeto VUDa";
  for (TRelatorio* r : {&rlVenda, &rlCancelamento}) {
    // Starting paper size; AjustarBobina later replaces the width with that of the driver's roll.
    r->LarguraPapelMm = 80;
    r->AlturaPapelMm = 297;
    // The note is a single record, so detail bands attached directly to the report print once;
    // items and payments repeat through their own groups.
    r->OnDataRecord = [](int rec) { return rec == 1; };
  }
  MontarVenda();
  MontarCancelamento();
}

// Builds the emitter's header in one of two shapes. Beside the text, the logo gets a fixed box on
// the left and the text takes the remaining width; otherwise the logo and the text are stacked and
// the logo's panel follows the height of the image.
TDUZaZIvDANFCeFortesFr::TLogo TDUZaZIvDANFCeFortesFr::Logo(TControle* banda, const std::string& n, bool lateral) {
  auto* topo = banda->Criar<TPainel>("pnlTopo" + n);
  topo->Align = TAlinhamento::alTopo;
  topo->AutoSize = true;
  auto* painel = topo->Criar<TPainel>("pLogo" + n);
  auto* imagem = painel->Criar<TImagem>("imgLogo" + n);
  auto* textos = topo->Criar<TPainel>("pCabecalho" + n);
  textos->AutoSize = true;
  imagem->Center = true;
  imagem->Scaled = true;
  if (lateral) {
    painel->Align = TAlinhamento::alEsquerda;
    painel->Width = d_.TamanhoLogoWidth;
    painel->Height = d_.TamanhoLogoHeight;
    imagem->Align = TAlinhamento::alCliente;
    textos->Align = TAlinhamento::alCliente;
  } else {
    painel->Align = TAlinhamento::alTopo;
    painel->AutoSize = true;
    imagem->Align = TAlinhamento::alTopo;
    imagem->Width = d_.TamanhoLogoWidth;
    imagem->Height = d_.TamanhoLogoHeight;
    textos->Align = TAlinhamento::alTopo;
  }
  return {painel, imagem, textos};
}

// Names the copy only while the note has no protocol number. The leading blank lets the result be
// appended to the number line; the version beside the QR code trims it off.
std::string TDUZaZIvDANFCeFortesFr::Via() const {
  if (!Branco(nfe_.procNFe.nProt)) return "";
  return std::string(" Via ") + (d_.ViaConsumidor ? "Consumidor" : "Empresa");
}

// A foreign identification takes precedence over CPF or CNPJ. The choice between those two goes by
// length: up to 11 characters is labelled CPF, anything longer CNPJ.
std::string TDUZaZIvDANFCeFortesFr::ConsumidorVenda() const {
  const auto& dest = nfe_.Dest;
  const std::string estrangeiro = rtl::Trim(dest.idEstrangeiro), doc = rtl::Trim(dest.CNPJCPF);
  if (!estrangeiro.empty()) return "CONSUMIDOR Id. Estrangeiro: " + estrangeiro;
  if (doc.empty()) return "CONSUMIDOR NÃO IDENTIFICADO";
  return (rtl::Length(doc) <= 11 ? "CONSUMIDOR CPF: " : "CONSUMIDOR CNPJ: ") + rtl::FormataCNPJouCPF(doc);
}

// Refills both sets of memos, whichever one will be printed. Several bands call it before they
// print, so it must stay repeatable: it assigns every value afresh from the note and never appends
// to what a memo already holds.
void TDUZaZIvDANFCeFortesFr::Identificacao() {
  const auto& ide = nfe_.Ide;
  const std::string nProt = rtl::Trim(nfe_.procNFe.nProt);
  // Without any identification the consumer is shown as unidentified, so the name is held back
  // too.
  const bool semDocumento = Branco(nfe_.Dest.idEstrangeiro) && Branco(nfe_.Dest.CNPJCPF);
  const std::string numero = "NFC-e nº " + NumeroComZeros(ide.nNF, 9) + " ";
  const std::string serie = "Série " + NumeroComZeros(ide.serie, 3) + " ";
  const std::string emissao = DataHora(ide.dEmi);
  std::string mensagem;
  if (ide.tpAmb == TdfTipoAmbiente::taHomologacao)
    mensagem = std::string("EMITIDA EM AMBIENTE DE HOMOLOGAÇÃO") + kCRLF + "SEM VALOR FISCAL";
  // The message from SEFAZ follows the test-environment notice on a new line, or stands alone when
  // there is no such notice.
  if (!Branco(nfe_.procNFe.xMsg)) mensagem += (mensagem.empty() ? "" : kCRLF) + nfe_.procNFe.xMsg;
  std::string contingencia;
  // The contingency text says that authorization is pending, so it goes away once a protocol
  // number exists.
  if (ide.tpEmis != TdfTipoEmissao::teNormal && nProt.empty())
    contingencia = std::string("EMITIDA EM CONTINGÊNCIA") + kCRLF + "Pendente de Autorização";
  for (TIdentificacao* i : {&empilhada_, &lateral_}) {
    i->Consumidor->Lines = ConsumidorVenda();
    i->Nome->Lines = semDocumento ? "" : nfe_.Dest.xNome;
    i->Nome->Visible = !Branco(i->Nome->Lines);
    i->Endereco->Lines = EnderecoConsumidor(nfe_);
    i->Endereco->Visible = !Branco(i->Endereco->Lines);
    i->Protocolo->Lines = nProt.empty() ? "" : "Protocolo de Autorização: " + nProt;
    i->Protocolo->Visible = !nProt.empty();
    // The date needs both a protocol number and a receipt time; with either missing the line is
    // blank and hidden.
    i->DataAutorizacao->Lines =
        nProt.empty() || nfe_.procNFe.dhRecbto == 0 ? "" : "Data de Autorização " + DataHora(d_.Recebimento(nfe_));
    i->DataAutorizacao->Visible = !i->DataAutorizacao->Lines.empty();
    i->Contingencia->Lines = contingencia;
    i->Contingencia->Visible = !Branco(contingencia);
    i->Mensagem->Lines = mensagem;
    i->Mensagem->Visible = !Branco(mensagem);
  }
  // Stacked, the number, series, emission time and copy share one line; beside the QR code the
  // column is narrow, so each gets its own.
  empilhada_.Numero->Lines = numero + serie + emissao + Via();
  lateral_.Numero->Lines = numero + kCRLF + serie + kCRLF + emissao + kCRLF + rtl::Trim(Via());
  lUrlConsulta_->Lines = URLConsultaNFCe(nfe_, d_.Componente());
  // The next call may shrink this font, and this method runs more than once per print. Restoring
  // the height first makes each run measure from the same size.
  lUrlConsulta_->Font.Altura = 13;
  TDFeReportFortes::DiminuirFonteSeNecessario(*lUrlConsulta_, 5);
  // The red notice replaces the key only under normal emission. A contingency note has not been
  // sent yet either, but its key is still printed.
  const bool naoEnviada = ide.tpEmis == TdfTipoEmissao::teNormal && NaoEnviada(nfe_);
  lChave_->Lines = naoEnviada ? kNaoEnviada : ChaveEmGrupos(nfe_.infNFe.ID);
  lChave_->Font.Cor = naoEnviada ? cores::Vermelho : cores::Preto;
  lCancelada_->Visible = d_.Cancelada;
}

// Fits the product description into the line so that the fields after the [DesProd] mark are
// pushed towards the right edge. The description is cut or padded to n characters, with n growing
// from 10 until the line measures at least the memo's width less 40. A memo 280 wide thus stops at
// the first line of 240 or more; one of 40 or less gives an empty line.
std::string TDUZaZIvDANFCeFortesFr::Descricao(const std::string& linha, const TMemo& memo) const {
  const int M = memo.Width;
  if (M - 40 <= 0) return "";
  const std::string desc = rtl::Trim(nfe_.Det.Items(fNumItem)->Prod.xProd);
  // Each character more widens the line, so the width is reached within M characters unless the
  // font measures nothing; then the description goes whole.
  for (int n = 10; n <= std::max(10, M); ++n) {
    // Cutting and padding to the same n makes short and long descriptions take the same number of
    // characters, which keeps the following columns in step.
    const std::string d = rtl::PadRight(rtl::Copy(desc, 1, n), n);
    const std::string r = rtl::StringReplace(linha, "[DesProd]", d, rtl::rfReplaceAll);
    if (LarguraTexto(memo.Font, r) >= M - 40) return r;
  }
  return rtl::StringReplace(linha, "[DesProd]", desc, rtl::rfReplaceAll);
}

// Writes the current item in one of three forms: everything on one line, code and description
// above the amounts, or the full description with its additional information above the amounts.
// The item index must already point at a valid record.
void TDUZaZIvDANFCeFortesFr::Item(TMemo* item, TMemo* total) const {
  const auto& p = nfe_.Det.Items(fNumItem)->Prod;
  const std::string num = NumeroComZeros(p.nItem, 3);
  const std::string codigo = d_.ManterCodigo(p.cEAN, p.cProd);
  const std::string qtd = d_.FormatarQuantidade(p.qCom.ToDouble());
  const std::string un = rtl::Trim(p.uCom);
  const std::string unit = d_.FormatarValorUnitario(p.vUnCom);
  const std::string valor = Moeda(p.vProd);
  if (d_.ImprimeEmUmaLinha()) {
    // The amounts are already in this line, so the second memo is left unfilled; the band's
    // handler hides it in this mode.
    item->Lines = Descricao(num + " " + codigo + " [DesProd] " + qtd + " " + un + " X " + unit + " " + valor, *item);
    return;
  }
  if (d_.ImprimeEmDuasLinhas()) {
    item->Lines = Descricao(num + " " + codigo + " [DesProd]", *item);
  } else {
    std::string l = num + " " + codigo + " " + rtl::Trim(p.xProd);
    const std::string adicional = d_.ManterinfAdProd(nfe_, fNumItem);
    // Joined without a separator, so any blank or line break between the two has to come from the
    // additional text itself.
    if (!Branco(adicional)) l += adicional;
    item->Lines = l;
  }
  // The "|" marks are where blanks are inserted to spread quantity, unit price and total over the
  // width, keeping ten pixels spare.
  total->Lines =
      TDFeReportFortes::EspacejarTextoGrafico("|" + qtd + "|" + un + " X " + unit + "|" + valor, total->Width - 10, total->Font);
}

// The driver's own text wins over the default passed in; its trailing blanks hold it off the right
// edge, since the memo is right-aligned.
std::string TDUZaZIvDANFCeFortesFr::SistemaImpresso(const std::string& padrao) const {
  return d_.Sistema().empty() ? padrao : d_.Sistema() + "        ";
}

// Collects the taxpayer's notes, when enabled, and then the complementary information, one per
// line. Semicolons become line breaks in the whole result, so "A;B" prints as two lines, in a note
// field as well as in the complementary text.
std::string TDUZaZIvDANFCeFortesFr::Observacoes() const {
  std::string r;
  auto linha = [&](const std::string& l) {
    // The break goes before a line, not after it, so the text neither starts nor ends with an
    // empty line.
    if (!r.empty()) r += "\r";
    r += l;
  };
  if (d_.ImprimeInfContr)
    for (int i = 0; i < nfe_.InfAdic.obsCont.Count(); ++i) {
      const auto& o = *nfe_.InfAdic.obsCont.Items(i);
      linha(o.xCampo + ": " + o.xTexto);
    }
  if (!nfe_.InfAdic.infCpl.empty()) linha(nfe_.InfAdic.infCpl);
  return rtl::StringReplace(r, ";", "\r", rtl::rfReplaceAll);
}

// Creates the bands of the sale receipt and attaches their handlers. The handlers outlive this
// method, so they capture the control pointers by value and reach the note and the driver through
// this.
void TDUZaZIvDANFCeFortesFr::MontarVenda() {
  TRelatorio& r = rlVenda;

  // Header: emitter, title, notices, legend.
  TGrupoDetalhe* gCab = r.CriarGrupo("rlsbCabecalho");
  // One record makes the header bands print once.
  gCab->OnDataRecord = [](int rec) { return rec == 1; };
  TBanda* bEmitente = Banda(*gCab, "rlbsCabecalho", TTipoBanda::btCabecalho);
  const TLogo logo = Logo(bEmitente, "", d_.ImprimeLogoLateral);
  const TAlinhamentoTexto alinhamento =
      d_.ImprimeLogoLateral ? TAlinhamentoTexto::atEsquerda : TAlinhamentoTexto::atCentro;
  TMemo* lNomeFantasia = Texto(logo.Textos, "lNomeFantasia", Fonte(12, true), alinhamento);
  TMemo* lRazaoSocial = Texto(logo.Textos, "lRazaoSocial", Fonte(9), alinhamento);
  TMemo* lEndereco = Texto(logo.Textos, "lEndereco", Fonte(9), alinhamento);
  TBanda* bTitulo = Banda(*gCab, "rlbTitulo", TTipoBanda::btCabecalho);
  Texto(bTitulo, "lTitulo", Fonte(7, true), TAlinhamentoTexto::atCentro,
        "DOCUMENTO AUXILIAR DA NOTA FISCAL DE CONSUMIDOR ELETRÔNICA");
  TBanda* bMensagens = Banda(*gCab, "rlbMsgDANFe", TTipoBanda::btCabecalho);
  bMensagens->Transparente = false;
  bMensagens->Cor = cores::Prata;
  TMemo* lHomologacao = Texto(bMensagens, "lMsgHomologacao", Fonte(9, true), TAlinhamentoTexto::atCentro,
                              std::string("EMITIDA EM AMBIENTE DE HOMOLOGAÇÃO") + kCRLF + "SEM VALOR FISCAL");
  TMemo* lContingencia = Texto(bMensagens, "lMsgContingencia", Fonte(9, true), TAlinhamentoTexto::atCentro,
                               std::string("EMITIDA EM CONTINGÊNCIA") + kCRLF + "Pendente de Autorização");
  // Decided at print time from the note: the test-environment notice depends on tpAmb alone, while
  // the contingency notice also needs the protocol to be absent.
  bMensagens->BeforePrint = [this, lHomologacao, lContingencia](TControle&, bool& imprimir) {
    const bool homologacao = nfe_.Ide.tpAmb == TdfTipoAmbiente::taHomologacao;
    const bool contingencia = nfe_.Ide.tpEmis != TdfTipoEmissao::teNormal;
    imprimir = contingencia || homologacao;
    lHomologacao->Visible = homologacao;
    lContingencia->Visible = contingencia && Branco(nfe_.procNFe.nProt);
  };
  TBanda* bLegenda = Banda(*gCab, "rlbLegenda", TTipoBanda::btCabecalho);
  TMemo* lLegenda = Texto(bLegenda, "lLegenda", Fonte(9, true), TAlinhamentoTexto::atDireita);
  // The legend is spread to fit exactly one line, so wrapping would break its columns.
  lLegenda->WordWrap = false;
  bLegenda->BeforePrint = [this, lLegenda](TControle&, bool& imprimir) {
    imprimir = !fResumido;
    // Spread here and not while building, because Imprimir sets the roll's width only after the
    // layout exists. The ten pixels held back match the item amounts line.
    lLegenda->Lines = TDFeReportFortes::EspacejarTextoGrafico("#|Cód|Descrição|Qtd|Un|Vl Unit.|Vl Total",
                                                               lLegenda->Width - 10, lLegenda->Font);
  };

  // Items and their adjustments.
  TGrupoDetalhe* gItens = Grupo(r, "rlsbDetItem", [this] { return nfe_.Det.Count(); }, fNumItem);
  // The summary receipt drops the whole group, so neither items nor their adjustments print.
  gItens->BeforePrint = [this](TSecao&, bool& imprimir) { imprimir = !fResumido; };
  TBanda* bItem = Banda(*gItens, "rlbDetItem", TTipoBanda::btDetalhe);
  TMemo* mLinhaItem = Texto(bItem, "mLinhaItem", d_.FonteLinhaItem());
  TMemo* mLinhaTotal = Texto(bItem, "mLinhaTotal", d_.FonteLinhaItem(), TAlinhamentoTexto::atDireita);
  mLinhaTotal->WordWrap = false;
  // Sets visibility and alignment together with the text, so the band always matches the line mode
  // the driver has at that moment.
  bItem->BeforePrint = [this, mLinhaItem, mLinhaTotal](TControle&, bool&) {
    mLinhaTotal->Visible = !d_.ImprimeEmUmaLinha();
    mLinhaItem->Alignment = d_.ImprimeEmUmaLinha() ? TAlinhamentoTexto::atCentro : TAlinhamentoTexto::atEsquerda;
    Item(mLinhaItem, mLinhaTotal);
  };
  // One row for each kind of adjustment under an item. The values are plain function pointers,
  // which works because the lambdas in the table capture nothing.
  struct TAjuste {
    const char* nome;
    const char* legenda;
    // Chooses the driver's item font; otherwise the band uses the default font at height 9.
    bool fonteItem;
    // The adjustment and its mask, the net value.
    Currency (*valor)(const nfe::TProd&);
    const char* mascara;
    Currency (*liquido)(const nfe::TProd&);
  };
  // Each net value carries the adjustments of the rows above it. With vProd 100, vDesc 10, vFrete
  // 5, vSeg 2 and vOutro 3, the rows show nets of 90, 95 and 100. A new row has to keep this
  // running order.
  static const TAjuste ajustes[] = {
      {"rlbDescItem", "Desconto", true, [](const nfe::TProd& p) { return p.vDesc; }, "-,0.00",
       [](const nfe::TProd& p) { return p.vProd - p.vDesc; }},
      {"rlbFreteItem", "Frete", false, [](const nfe::TProd& p) { return p.vFrete; }, "+,0.00",
       [](const nfe::TProd& p) { return p.vProd + p.vFrete - p.vDesc; }},
      {"rlbAcrescimoItem", "Acréscimo", true, [](const nfe::TProd& p) { return p.vSeg + p.vOutro; }, "+,0.00",
       [](const nfe::TProd& p) { return p.vSeg + p.vOutro + p.vFrete + p.vProd - p.vDesc; }},
  };
  for (const TAjuste& a : ajustes) {
    TBanda* b = Banda(*gItens, a.nome, TTipoBanda::btDetalhe);
    const TFonte fonte = a.fonteItem ? d_.FonteLinhaItem() : Fonte(9);
    const TLegendaValor ajuste = LegendaValor(b, std::string(a.nome) + "Valor", fonte, a.legenda);
    const TLegendaValor liquido = LegendaValor(b, std::string(a.nome) + "Liquido", fonte, "Valor Líquido");
    // Captures the table row by value along with the two caption and value pairs, so each band
    // keeps its own functions and labels after the loop moves on.
    b->BeforePrint = [this, a, ajuste, liquido](TControle&, bool& imprimir) {
      const auto& p = nfe_.Det.Items(fNumItem)->Prod;
      // An adjustment of zero prints nothing, and the driver can switch all of these bands off.
      imprimir = !fResumido && d_.ImprimeDescAcrescItem && a.valor(p) > 0;
      ajuste.Valor->Caption = Moeda(a.valor(p), a.mascara);
      liquido.Valor->Caption = Moeda(a.liquido(p));
    };
  }
  gItens->CriarBanda("rlbGap", TTipoBanda::btSumario)->Height = 2;

  // Totals.
  auto total = [&](const std::string& nome, std::function<bool()> mostra,
                   std::initializer_list<std::pair<std::string, std::function<std::string()>>> linhas, bool negrito) {
    TBanda* b = Banda(r, nome, TTipoBanda::btDetalhe);
    // The captions and functions are copied out of the initializer list, whose elements exist only
    // for the duration of the call, while the handler needs them at print time.
    std::vector<std::pair<TLegendaValor, std::function<std::string()>>> vs;
    int i = 0;
    for (const auto& [legenda, valor] : linhas) {
      // The line's position is added to the band's name, giving the controls of a band with
      // several lines different names: rlbTotal1 and rlbTotal2.
      TLegendaValor lv = LegendaValor(b, nome + std::to_string(++i), Fonte(9), legenda);
      // The last line of a bold total is the bold one.
      if (negrito && i == static_cast<int>(linhas.size())) lv.Legenda->Font.Negrito = lv.Valor->Font.Negrito = true;
      vs.emplace_back(lv, valor);
    }
    // The condition and the lines are held by value because the arguments are gone by the time
    // this runs.
    b->BeforePrint = [mostra, vs](TControle&, bool& imprimir) {
      imprimir = mostra();
      for (const auto& [lv, valor] : vs) lv.Valor->Caption = valor();
    };
  };
  // Points into the note itself; the handlers copy the pointer, which stays valid as long as the
  // note does.
  const nfe::TICMSTot* t = &nfe_.Total.ICMSTot;
  total("rlbTotal", [] { return true; },
        {{"QTD. TOTAL DE ITENS", [this] { return NumeroComZeros(nfe_.Det.Count(), 3); }},
         {"VALOR TOTAL R$", [this, t] { return Moeda(t->vProd + nfe_.Total.ISSQNtot.vServ); }}},
        true);
  total("rlbDescontos", [t] { return t->vDesc > 0; }, {{"Descontos R$", [t] { return "-" + Moeda(t->vDesc); }}}, false);
  total("rlbFrete", [t] { return t->vFrete > 0; }, {{"Frete R$", [t] { return "+" + Moeda(t->vFrete); }}}, false);
  total("rlbAcrescimos", [t] { return t->vSeg + t->vOutro > 0; },
        {{"Acréscimos R$", [t] { return "+" + Moeda(t->vSeg + t->vOutro); }}}, false);
  // The amount payable appears only when some discount or addition makes it worth telling apart
  // from the total above. It is the note's own vNF, not a sum made here.
  total("rlbAPagar", [t] { return t->vFrete + t->vSeg + t->vOutro > 0 || t->vDesc > 0; },
        {{"VALOR A PAGAR R$", [t] { return Moeda(t->vNF); }}}, true);

  // Payments.
  TGrupoDetalhe* gPagto = Grupo(r, "rlsbPagamentos", [this] { return nfe_.pag.Count(); }, fNumPagto);
  TBanda* bTitPagto = Banda(*gPagto, "rlbPagamentoTitulo", TTipoBanda::btCabecalho);
  LegendaValor(bTitPagto, "TitPagamento", Fonte(9), "FORMA DE PAGAMENTO").Valor->Caption = "Valor Pago";
  TBanda* bPagto = Banda(*gPagto, "rlbPagamento", TTipoBanda::btDetalhe);
  const TLegendaValor pagto = LegendaValor(bPagto, "Pagamento", Fonte(9));
  // Uses the payment index that the group set for this record.
  bPagto->BeforePrint = [this, pagto](TControle&, bool&) {
    const auto& p = *nfe_.pag.Items(fNumPagto);
    pagto.Legenda->Lines = d_.ManterDescricaoPagamentos(p);
    pagto.Valor->Caption = Moeda(p.vPag);
    fTotalPagto += p.vPag;
  };
  TBanda* bTroco = Banda(*gPagto, "rlbTroco", TTipoBanda::btSumario);
  const TLegendaValor troco = LegendaValor(bTroco, "Troco", Fonte(9), "Troco R$");
  // The change recorded in the note wins; the driver's value is used only when the note has zero.
  // With 0 in the note and 5.00 in the driver, 5.00 prints. A result of zero or less suppresses
  // the band.
  bTroco->BeforePrint = [this, troco](TControle&, bool& imprimir) {
    const Currency v = nfe_.pag.vTroco != 0 ? nfe_.pag.vTroco : d_.vTroco;
    imprimir = v > 0;
    troco.Valor->Caption = Moeda(v);
  };

  // Key, consumer, fiscal message and QR code.
  auto identificacao = [this](TControle&, bool&) { Identificacao(); };
  TBanda* bChave = Banda(r, "rlbChaveDeAcesso", TTipoBanda::btSumario);
  Texto(bChave, "lTitConsulteChave", Fonte(9, true), TAlinhamentoTexto::atCentro, "Consulte pela Chave de Acesso em");
  lUrlConsulta_ = Texto(bChave, "lURLConsulta", Fonte(13), TAlinhamentoTexto::atCentro);
  // The address must stay on one line, so Identificacao lowers its font instead of letting it
  // wrap.
  lUrlConsulta_->WordWrap = false;
  lChave_ = Texto(bChave, "lChaveDeAcesso", Fonte(9), TAlinhamentoTexto::atCentro);
  bChave->BeforePrint = identificacao;

  // Creates the same identification lines for either placement, with the suffix keeping the
  // control names apart. Mensagem stays null in the result, and the caller must set it, because
  // the stacked version keeps that memo in another band.
  auto pecas = [](TControle* pai, const std::string& n, int altura, TAlinhamentoTexto a, bool negritoTodos) {
    TIdentificacao i{};
    i.Consumidor = Texto(pai, "lConsumidor" + n, Fonte(altura, true), a);
    i.Nome = Texto(pai, "lNomeConsumidor" + n, Fonte(altura, negritoTodos), a);
    i.Endereco = Texto(pai, "lEnderecoConsumidor" + n, Fonte(altura), a);
    i.Numero = Texto(pai, "lNumeroSerie" + n, Fonte(altura, true), a);
    i.Protocolo = Texto(pai, "lProtocolo" + n, Fonte(altura, negritoTodos), a);
    i.DataAutorizacao = Texto(pai, "lDataAutorizacao" + n, Fonte(altura, negritoTodos), a);
    i.Contingencia = Texto(pai, "lContingencia" + n, Fonte(altura, true), a);
    return i;
  };
  TBanda* bConsumidor = Banda(r, "rlbConsumidor", TTipoBanda::btSumario);
  empilhada_ = pecas(bConsumidor, "", 9, TAlinhamentoTexto::atCentro, false);
  // This band and the QR code band below give way to the side-by-side band when the driver asks
  // for it; the two conditions must stay opposites or the consumer would print twice or not at
  // all.
  bConsumidor->BeforePrint = [this](TControle&, bool& imprimir) {
    imprimir = !d_.ImprimeQRCodeLateral;
    Identificacao();
  };
  TBanda* bMensagem = Banda(r, "rlbMensagemFiscal", TTipoBanda::btSumario);
  lCancelada_ = Texto(bMensagem, "lCancelada", Fonte(9, true), TAlinhamentoTexto::atCentro, "NFC-e CANCELADA");
  empilhada_.Mensagem = Texto(bMensagem, "lMensagemFiscal", Fonte(9), TAlinhamentoTexto::atCentro);
  bMensagem->BeforePrint = identificacao;
  TBanda* bQR = Banda(r, "rlbQRCode", TTipoBanda::btSumario);
  auto* imgQR = bQR->Criar<TImagem>("imgQRCode");
  imgQR->Align = TAlinhamento::alTopo;
  imgQR->Height = 137;
  imgQR->Center = imgQR->Scaled = true;
  bQR->BeforePrint = [this, imgQR](TControle&, bool& imprimir) {
    imprimir = !d_.ImprimeQRCodeLateral;
    // The code is generated only if this band will print, which spares the work when the other
    // placement is in use.
    if (imprimir) imgQR->Picture = FiguraQRCode(QRCode());
  };
  TBanda* bLateral = Banda(r, "rlbQRLateral", TTipoBanda::btSumario);
  auto* pQR = bLateral->Criar<TPainel>("pQRCodeLateral");
  pQR->Align = TAlinhamento::alEsquerda;
  pQR->Width = 144;
  // The picture keeps a fixed box on the left, and the texts take the rest of the roll's width.
  pQR->Height = 120;
  auto* imgLateral = pQR->Criar<TImagem>("imgQRCodeLateral");
  imgLateral->Align = TAlinhamento::alCliente;
  imgLateral->Center = imgLateral->Scaled = true;
  auto* pTextos = bLateral->Criar<TPainel>("pTextosLateral");
  pTextos->Align = TAlinhamento::alCliente;
  pTextos->AutoSize = true;
  lateral_ = pecas(pTextos, "Lateral", 8, TAlinhamentoTexto::atEsquerda, true);
  lateral_.Mensagem = Texto(pTextos, "lMensagemFiscalLateral", Fonte(8), TAlinhamentoTexto::atEsquerda);
  // Counterpart of the stacked consumer and QR code bands, under the opposite condition.
  bLateral->BeforePrint = [this, imgLateral](TControle&, bool& imprimir) {
    imprimir = d_.ImprimeQRCodeLateral;
    Identificacao();
    if (imprimir) imgLateral->Picture = FiguraQRCode(QRCode());
  };

  // Footer.
  TBanda* bRodape = Banda(r, "rlbRodape", TTipoBanda::btRodape);
  TMemo* mObs = Texto(bRodape, "mObsItens", Fonte(8));
  TMemo* lTributos = Texto(bRodape, "lTributos", Fonte(8));
  TMemo* lSistema = Texto(bRodape, "lSistema", Fonte(8), TAlinhamentoTexto::atDireita);
  lSistema->Font.Negrito = lSistema->Font.Italico = true;
  // Starts with no height; the handler below gives it the driver's final space.
  TPainel* pFinal = Folga(bRodape, "pnlFinal", 0);
  // Empty observations and tax texts are hidden so that they take no room at the end of the
  // receipt.
  bRodape->BeforePrint = [this, mObs, lTributos, lSistema, pFinal](TControle&, bool&) {
    mObs->Lines = Observacoes();
    mObs->Visible = !mObs->Lines.empty();
    lTributos->Lines = TributosNFCe(d_, nfe_);
    lTributos->Visible = !lTributos->Lines.empty();
    lSistema->Lines = SistemaImpresso("Projeto VUDa  ");
    pFinal->Height = d_.EspacoFinal;
  };

  // Runs at the start of the report, ahead of the bands, so the emitter's data and the logo are in
  // place when the header prints.
  r.BeforePrint = [this, logo, lNomeFantasia, lRazaoSocial, lEndereco](TSecao&, bool&) {
    // Indexes and totals go back to their starting values so that nothing is carried over from an
    // earlier pass of the same report.
    fNumItem = fNumPagto = fNumObs = 0;
    fTotalPagto = Currency();
    fObsFisco.clear();
    const auto& emit = nfe_.Emit;
    lNomeFantasia->Visible = d_.ImprimeNomeFantasia;
    lNomeFantasia->Lines = emit.xFant;
    lRazaoSocial->Lines = "CNPJ: " + rtl::FormataCNPJouCPF(emit.CNPJCPF) + " " + emit.xNome;
    lEndereco->Lines = EnderecoEmitente(emit);
    // Without a picture the whole logo panel is hidden, not just the image, which gives its space
    // back to the texts.
    logo.Painel->Visible = TDFeReportFortes::CarregarLogo(*logo.Imagem, d_.Logo());
    logo.Imagem->AutoSize = d_.ExpandeLogoMarca();
  };
}

// Creates the cancellation document, which lists no items or payments. Its detail bands belong
// directly to the report and print once for its single record, in the order of message, consumer
// and fiscal data. As in the sale layout, the content arrives through handlers.
void TDUZaZIvDANFCeFortesFr::MontarCancelamento() {
  TRelatorio& r = rlCancelamento;
  TGrupoDetalhe* gCab = r.CriarGrupo("rlsbCabecalhoCan");
  gCab->OnDataRecord = [](int rec) { return rec == 1; };
  TBanda* bEmitente = Banda(*gCab, "rlbEmitenteCan", TTipoBanda::btCabecalho);
  auto* imgLogo = bEmitente->Criar<TImagem>("imgLogoCan");
  imgLogo->Align = TAlinhamento::alTopo;
  imgLogo->AutoSize = true;
  imgLogo->Center = true;
  TMemo* lNomeFantasia = Texto(bEmitente, "lNomeFantasiaCan", Fonte(15, true), TAlinhamentoTexto::atCentro);
  TMemo* lRazaoSocial = Texto(bEmitente, "lRazaoSocialCan", Fonte(9), TAlinhamentoTexto::atCentro);
  TMemo* lDocumentos = Texto(bEmitente, "lCNPJ_IE_IMCan", Fonte(9), TAlinhamentoTexto::atCentro);
  TMemo* lEndereco = Texto(bEmitente, "lEnderecoCan", Fonte(9), TAlinhamentoTexto::atCentro);
  Traco(bEmitente, "linhaEmitenteCan", false);
  TBanda* bTitulos = Banda(*gCab, "rlbTitulosCan", TTipoBanda::btCabecalho);
  Texto(bTitulos, "lTitulo1Can", Fonte(11, true), TAlinhamentoTexto::atCentro, "DANFE NFC-e - Documento Auxiliar");
  Texto(bTitulos, "lTitulo2Can", Fonte(11, true), TAlinhamentoTexto::atCentro,
        "da Nota Fiscal Eletrônica para Consumidor Final");
  Texto(bTitulos, "lTitulo3Can", Fonte(11, true), TAlinhamentoTexto::atCentro, "DOCUMENTO CANCELADO");
  TBanda* bRegua = Banda(*gCab, "rlbReguaCan", TTipoBanda::btCabecalho);
  Traco(bRegua, "linhaReguaCan", false);
  // The extra rule follows the driver's item option, although no items are listed here.
  bRegua->BeforePrint = [this](TControle&, bool& imprimir) { imprimir = d_.ImprimeItens; };

  TBanda* bContrib = Banda(r, "rlbMsgContribuinteCan", TTipoBanda::btDetalhe);
  Traco(bContrib, "linhaContribCan", false);
  Texto(bContrib, "lTitContribCan", Fonte(8, true), TAlinhamentoTexto::atCentro,
        "AREA DE MENSAGEM DE INTERESSE DO CONTRIBUINTE");
  TMemo* mContrib = Texto(bContrib, "mMsgContribuinteCan", Fonte(8));
  // The whole area, rule and title included, is skipped when there is no complementary
  // information. Semicolons in it mark line breaks.
  bContrib->BeforePrint = [this, mContrib](TControle&, bool& imprimir) {
    imprimir = !nfe_.InfAdic.infCpl.empty();
    mContrib->Lines = rtl::StringReplace(nfe_.InfAdic.infCpl, ";", "\r", rtl::rfReplaceAll);
  };
  TBanda* bConsumidor = Banda(r, "rlbConsumidorCan", TTipoBanda::btDetalhe);
  Traco(bConsumidor, "linhaConsumidorCan", false);
  Texto(bConsumidor, "lTitConsumidorCan", Fonte(9, true), TAlinhamentoTexto::atCentro, "CONSUMIDOR");
  TMemo* lConsumidor = Texto(bConsumidor, "lConsumidorCan", Fonte(9), TAlinhamentoTexto::atCentro);
  TMemo* lEndConsumidor = Texto(bConsumidor, "lEnderecoConsumidorCan", Fonte(9), TAlinhamentoTexto::atCentro);
  // Same precedence as in the sale receipt, but here the name follows the identification on the
  // same line. An unidentified consumer gets no name.
  bConsumidor->BeforePrint = [this, lConsumidor, lEndConsumidor](TControle&, bool&) {
    const auto& dest = nfe_.Dest;
    const std::string estrangeiro = rtl::Trim(dest.idEstrangeiro), doc = rtl::Trim(dest.CNPJCPF);
    if (estrangeiro.empty() && doc.empty())
      lConsumidor->Lines = "CONSUMIDOR NÃO IDENTIFICADO";
    else if (!estrangeiro.empty())
      lConsumidor->Lines = "CONSUMIDOR ID Estrangeiro: " + estrangeiro + " " + dest.xNome;
    else
      lConsumidor->Lines = (rtl::Length(doc) <= 11 ? "CONSUMIDOR CPF: " : "CONSUMIDOR CNPJ: ") +
                           rtl::FormataCNPJouCPF(doc) + " " + dest.xNome;
    lEndConsumidor->Lines = EnderecoConsumidor(nfe_);
    lEndConsumidor->Visible = !lEndConsumidor->Lines.empty();
  };
  TBanda* bMensagem = Banda(r, "rlbMensagemFiscalCan", TTipoBanda::btDetalhe);
  Traco(bMensagem, "linhaMensagemCan1", false);
  TMemo* lMensagem = Texto(bMensagem, "lMensagemFiscalCan", Fonte(9, true), TAlinhamentoTexto::atCentro);
  TMemo* lNumero = Texto(bMensagem, "lNumeroSerieCan", Fonte(9), TAlinhamentoTexto::atCentro);
  TMemo* lEmissao = Texto(bMensagem, "lEmissaoViaCan", Fonte(9), TAlinhamentoTexto::atCentro);
  Traco(bMensagem, "linhaMensagemCan2", false);
  TMemo* lConsulta = Texto(bMensagem, "lURLConsultaCan", Fonte(13), TAlinhamentoTexto::atCentro);
  lConsulta->WordWrap = false;
  Texto(bMensagem, "lTitChaveCan", Fonte(9, true), TAlinhamentoTexto::atCentro, "CHAVE DE ACESSO");
  TMemo* lChave = Texto(bMensagem, "lChaveDeAcessoCan", Fonte(9), TAlinhamentoTexto::atCentro);
  TMemo* lCancelada = Texto(bMensagem, "lCanceladaCan", Fonte(9, true), TAlinhamentoTexto::atCentro, "NFC-e CANCELADA");
  TMemo* lXMsg = Texto(bMensagem, "lXMsgCan", Fonte(9), TAlinhamentoTexto::atCentro);
  bMensagem->BeforePrint = [this, lMensagem, lNumero, lEmissao, lConsulta, lChave, lCancelada, lXMsg](TControle&, bool&) {
    const auto& ide = nfe_.Ide;
    // Only one notice fits here, and the test environment comes first: a test note issued in
    // contingency shows just the test notice.
    if (ide.tpAmb == TdfTipoAmbiente::taHomologacao)
      lMensagem->Lines = "EMITIDA EM AMBIENTE DE HOMOLOGAÇÃO - SEM VALOR FISCAL";
    else if (ide.tpEmis != TdfTipoEmissao::teNormal)
      lMensagem->Lines = "EMITIDA EM CONTINGÊNCIA";
    else
      lMensagem->Lines.clear();
    lMensagem->Visible = !lMensagem->Lines.empty();
    lNumero->Lines = "Número " + NumeroComZeros(ide.nNF, 9) + " - " + "Série " + NumeroComZeros(ide.serie, 3);
    // The copy is named whether or not the note has a protocol, unlike on the sale receipt.
    lEmissao->Lines = "Emissão " + DataHora(ide.dEmi) + " - " + "Via " + (d_.ViaConsumidor ? "Consumidor" : "Estabelecimento");
    lConsulta->Lines = "Consulte pela Chave de Acesso em " + URLConsultaNFCe(nfe_, d_.Componente());
    // Restores the full height before shrinking, so that a repeated print doesn't start from an
    // already reduced font.
    lConsulta->Font.Altura = 13;
    TDFeReportFortes::DiminuirFonteSeNecessario(*lConsulta, 5);
    // Depends on the status alone: a note without an answer shows the notice in place of its key
    // even when issued in contingency.
    lChave->Lines = NaoEnviada(nfe_) ? kNaoEnviada : ChaveEmGrupos(nfe_.infNFe.ID);
    lChave->Font.Cor = NaoEnviada(nfe_) ? cores::Vermelho : cores::Preto;
    lCancelada->Visible = d_.Cancelada;
    lXMsg->Lines = nfe_.procNFe.xMsg;
    lXMsg->Visible = !Branco(nfe_.procNFe.xMsg);
  };

  TBanda* bRodape = Banda(r, "rlbRodapeCan", TTipoBanda::btRodape);
  Traco(bRodape, "linhaRodapeCan", false);
  Texto(bRodape, "lTitQRCodeCan", Fonte(9), TAlinhamentoTexto::atCentro, "Consulta via leitor de QR Code");
  auto* imgQR = bRodape->Criar<TImagem>("imgQRCodeCan");
  imgQR->Align = TAlinhamento::alTopo;
  imgQR->Height = 137;
  imgQR->Center = imgQR->Scaled = true;
  TMemo* lProtocolo = Texto(bRodape, "lProtocoloCan", Fonte(8, true), TAlinhamentoTexto::atCentro);
  TMemo* lSistema = Texto(bRodape, "lSistemaCan", Fonte(8), TAlinhamentoTexto::atDireita);
  lSistema->Font.Negrito = lSistema->Font.Italico = true;
  TPainel* pFinal = Folga(bRodape, "pnlFinalCan", 0);

  // Fills everything that doesn't need a band handler of its own, including the QR code and
  // protocol in the footer, before the bands print.
  r.BeforePrint = [this, imgLogo, lNomeFantasia, lRazaoSocial, lDocumentos, lEndereco, imgQR, lProtocolo, lSistema,
                   pFinal](TSecao&, bool&) {
    fNumItem = fNumPagto = fNumObs = 0;
    fObsFisco.clear();
    pFinal->Height = d_.EspacoFinal;
    const auto& emit = nfe_.Emit;
    imgLogo->Visible = TDFeReportFortes::CarregarLogo(*imgLogo, d_.Logo());
    lNomeFantasia->Lines = emit.xFant;
    lRazaoSocial->Lines = emit.xNome;
    std::string doc = "CNPJ:" + emit.CNPJCPF;
    if (!emit.IE.empty()) doc += " IE:" + emit.IE;
    if (!emit.IM.empty()) doc += " IM:" + emit.IM;
    lDocumentos->Lines = doc;
    lEndereco->Lines = EnderecoEmitente(emit);
    imgQR->Picture = FiguraQRCode(QRCode());
    std::string protocolo = "Protocolo de Autorização: " + nfe_.procNFe.nProt;
    // A receipt time of zero means there is none, so only the protocol number is shown.
    if (nfe_.procNFe.dhRecbto != 0) protocolo += " " + DataHora(d_.Recebimento(nfe_));
    lProtocolo->Lines = protocolo;
    lSistema->Lines = SistemaImpresso("Projeto VUDa");
  };
}

TDUZaZIvDANFCeFortes::TDUZaZIvDANFCeFortes() {
  // A fixed-pitch font, so columns padded with blanks line up from one item to the next.
  fonteLinhaItem_.Nome = "Lucida Console";
  fonteLinhaItem_.SetTamanho(7);
}

TDUZaZIvDANFCeFortes::~TDUZaZIvDANFCeFortes() = default;

// Null when no component is assigned or when it is of another type; the QR code and address
// helpers are handed that null as it is.
nfe_services::TDUZaZIv* TDUZaZIvDANFCeFortes::Componente() const {
  return dynamic_cast<nfe_services::TDUZaZIv*>(DUZaZIv());
}

void TDUZaZIvDANFCeFortes::ImprimirDANFE(const TNFe* ANFe) { Imprimir(ANFe, false, false, TDUZaZIvDANFCeFiltro::fiNenhum); }

void TDUZaZIvDANFCeFortes::ImprimirDANFEResumido(const TNFe* ANFe) {
  Imprimir(ANFe, false, true, TDUZaZIvDANFCeFiltro::fiNenhum);
}

void TDUZaZIvDANFCeFortes::ImprimirDANFEPDF(const TNFe* ANFe) { Imprimir(ANFe, false, false, TDUZaZIvDANFCeFiltro::fiPDF); }

void TDUZaZIvDANFCeFortes::ImprimirDANFEResumidoPDF(const TNFe* ANFe) {
  Imprimir(ANFe, false, true, TDUZaZIvDANFCeFiltro::fiPDF);
}

void TDUZaZIvDANFCeFortes::ImprimirDANFECancelado(const TNFe* ANFe) {
  Imprimir(ANFe, true, false, TDUZaZIvDANFCeFiltro::fiNenhum);
}

void TDUZaZIvDANFCeFortes::ImprimirEVENTO(const TNFe* ANFe) { ImprimirDANFECancelado(ANFe); }

void TDUZaZIvDANFCeFortes::ImprimirEVENTOPDF(const TNFe* ANFe) { Imprimir(ANFe, true, false, TDUZaZIvDANFCeFiltro::fiPDF); }

// Common path of all the print methods. The layout must be built first, then the report adjusted,
// and only then shown, printed or prepared for the PDF, because the adjustments replace values set
// by the layout's constructor.
void TDUZaZIvDANFCeFortes::Imprimir(const TNFe* ANFe, bool cancelado, bool resumido, TDUZaZIvDANFCeFiltro filtro) {
  // With no note given, the first one loaded in the component is used; a missing component or an
  // empty one raises an exception before any report is built.
  if (!ANFe) {
    if (!DUZaZIv()) throw nfe::EDUZaZIvException("Componente DUZaZIv não atribuído");
    if (DUZaZIv()->QuantidadeNFe() == 0) throw nfe::EDUZaZIvException("Nenhuma NF-e carregada no componente DUZaZIv");
    ANFe = &DUZaZIv()->NFe(0);
  }
  FpNFe = ANFe;
  // Lives only for this call, as long as the driver and note it refers to are sure to exist.
  TDUZaZIvDANFCeFortesFr fr(*this, *ANFe);
  TRelatorio& rl = cancelado ? fr.rlCancelamento : fr.rlVenda;
  // Turning items off in the driver has the same effect as asking for the summary receipt.
  fr.fResumido = resumido || !ImprimeItens;
  fr.fFiltro = filtro;
  if (NumCopias() > 0 && NumCopias() != rl.Impressora.Copias) rl.Impressora.Copias = NumCopias();
  if (!Impressora().empty()) rl.Impressora.Nome = Impressora();
  // The title also serves as the PDF's file name. By default it is the digits of the key,
  // "-cancelado" for a cancellation, and "-nfe.xml", whose extension GravarFiltro swaps for the
  // filter's.
  rl.Titulo = NomeDocumento().empty()
                  ? edoc::frame::ApenasDigitos(ANFe->infNFe.ID) + (cancelado ? "-cancelado" : "") + "-nfe.xml"
                  : NomeDocumento();
  rl.MostrarProgresso = MostraStatus();
  // Naming a printer or asking for a preview suppresses the print dialog.
  rl.MostrarDialogoImpressao = !MostraPreview() && Impressora().empty();
  // Must come before the report is shown or prepared, since it sets the roll's width, which the
  // line spreading measures against.
  AjustarBobina(rl, *this, LarguraBobina, FormularioContinuo);
  if (filtro == TDUZaZIvDANFCeFiltro::fiNenhum) {
    if (MostraPreview())
      rl.Visualizar();
    else
      rl.Imprimir();
    return;
  }
  // If preparation fails, no file is written and the stored PDF path keeps its earlier value.
  if (!rl.Preparar()) return;
  fr.RLPDFFilter1.ShowProgress = MostraStatus();
  // Stores the path actually written, with its folder and final extension, so that callers can
  // find the file.
  SetArquivoPDF(GravarFiltro(fr.RLPDFFilter1, rl, rl.Titulo, PathPDF()));
}

}  // namespace edoc::print
