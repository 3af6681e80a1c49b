/*
 * Lays out the CF-e extract as a graphic report, for the sale and for its cancellation, and
 * prints, previews or exports it. Each print builds a fresh TVUDaSATExtratoFortesFr, whose
 * constructor creates the controls of both reports and attaches handlers but fills in little data.
 * When the chosen report runs, its BeforePrint resets the shared indices, gathers the notes and
 * fills header and footer, and the handlers of the bands then read the current item, payment or
 * note through those indices. The driver class picks the report from the layout and the output
 * from the filter.
 */
#include "edoc/print/VUDaSATExtratoFortes.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "edoc/frame/dfAuxiliar.h"
#include "edoc/frame/dfConversao.h"
#include "edoc/print/BlocosRelatorio.h"
#include "edoc/print/TextosFiscais.h"
#include "platform/rtl/FormatBR.h"
#include "platform/rtl/StrUtils.h"
#include "platform/rtl/System.h"
#include "platform/rtl/TextoColunas.h"

namespace edoc::print {

namespace rtl = platform::rtl;
using namespace platform::report;
using namespace blocos;
using edoc::frame::TdfTipoAmbiente;
using sat::TCFe;
using sat::TVUDaSATExtratoLayOut;

namespace {

const char* const kCRLF = "\r\n";
const char* const kAsterisco = "* Valor Aproximado dos Tributos dos Itens";
// The marker is replaced by the number in each report's BeforePrint; the text is also the title's
// initial content.
const char* const kTitulo = "EXTRATO N° <NUMERO> do CUPOM FISCAL ELETRÔNICO - SAT";

bool Branco(const std::string& s) { return rtl::Trim(s).empty(); }

std::string Documento(const std::string& doc) { return rtl::FormataCNPJouCPF(rtl::Trim(doc)); }

// The SAT number and the date of a document, between gaps.
struct TBlocoSAT {
  TPainel* Painel;
  TRotulo* Legenda;
  TRotulo* Numero;
  TMemo* Data;
};

// The suffix n keeps control names distinct, since the cancellation report holds two of these
// blocks. Values are left blank here and set by PreencherSAT.
TBlocoSAT BlocoSAT(TControle* pai, const std::string& n) {
  auto* p = pai->Criar<TPainel>("pnlSAT" + n);
  p->Align = TAlinhamento::alTopo;
  p->AutoSize = true;
  Folga(p, "gapSAT" + n + "a", 7);
  auto* linha = p->Criar<TPainel>("pnlNumSAT" + n);
  linha->Align = TAlinhamento::alTopo;
  linha->AutoSize = true;
  auto* legenda = linha->Criar<TRotulo>("lTitSAT" + n);
  legenda->Align = TAlinhamento::alEsquerda;
  // A fixed width with right alignment makes the legend end where the number begins; PreencherSAT
  // sets that width once the usable width is known.
  legenda->AutoSize = false;
  legenda->Font = Fonte(9);
  legenda->Alignment = TAlinhamentoTexto::atDireita;
  legenda->Caption = "SAT N°: ";
  auto* numero = linha->Criar<TRotulo>("lNumSAT" + n);
  numero->Align = TAlinhamento::alCliente;
  numero->Font = Fonte(9, true);
  auto* data = Texto(p, "lDataHora" + n, Fonte(9), TAlinhamentoTexto::atCentro);
  Folga(p, "gapSAT" + n + "b", 7);
  return {p, legenda, numero, data};
}

// The key in groups and its two bar codes (characters 1 to 22 and 23 to 44).
struct TBlocoChave {
  TMemo* Chave;
  TBarras* Barras1;
  TBarras* Barras2;
};

// Creates the text and the two bar codes empty; PreencherChave supplies the key for them when the
// report runs.
TBlocoChave BlocoChave(TControle* pai, const std::string& n) {
  TMemo* chave = Texto(pai, "lChaveAcesso" + n, Fonte(9), TAlinhamentoTexto::atCentro);
  auto barras = [&](const std::string& nome) {
    auto* b = pai->Criar<TBarras>(nome);
    b->Align = TAlinhamento::alTopo;
    b->Height = 26;
    return b;
  };
  TBarras* b1 = barras("bcChaveAcesso1" + n);
  Folga(pai, "gapBarras" + n, 4);
  TBarras* b2 = barras("bcChaveAcesso2" + n);
  return {chave, b1, b2};
}

void PreencherChave(const TBlocoChave& b, const std::string& id) {
  // Any letters before the digits are dropped first, so the cut falls after the 22nd digit. A key
  // of 44 digits gives two codes of 22, and one of 22 or fewer leaves the second empty.
  const std::string digitos = edoc::frame::ApenasDigitos(id);
  b.Chave->Lines = ChaveEmGrupos(digitos);
  b.Barras1->Dados = digitos.substr(0, std::min<std::size_t>(22, digitos.size()));
  b.Barras2->Dados = digitos.size() > 22 ? digitos.substr(22, 22) : "";
}

// The QR code and, beside it, the consumer, the SAT number and date, the QR message and the
// asterisk note.
struct TBlocoQR {
  TPainel* Painel;
  TImagem* Imagem;
  TPainel* Lateral;
  TPainel* Consumidor;
  TMemo* TextoConsumidor;
  TRotulo* LegendaSerie;
  TRotulo* Serie;
  TMemo* Data;
  TMemo* Mensagem;
  TMemo* Asterisco;
};

// Builds the whole block in one shape; PreencherQR later hides the side panel, the image, the
// consumer or the foot notes as the settings require. The returned pointers are what it fills.
TBlocoQR BlocoQR(TControle* pai, const std::string& n) {
  TBlocoQR b{};
  b.Painel = pai->Criar<TPainel>("pnlQRCode" + n);
  b.Painel->Align = TAlinhamento::alTopo;
  b.Painel->AutoSize = true;
  b.Lateral = b.Painel->Criar<TPainel>("pnlLateral" + n);
  b.Lateral->Align = TAlinhamento::alDireita;
  b.Lateral->AutoSize = true;
  b.Consumidor = b.Lateral->Criar<TPainel>("pnlConsumidorLateral" + n);
  b.Consumidor->Align = TAlinhamento::alTopo;
  b.Consumidor->AutoSize = true;
  Texto(b.Consumidor, "lTitConsumidorLateral" + n, Fonte(11, true), TAlinhamentoTexto::atCentro, "Consumidor");
  b.TextoConsumidor = Texto(b.Consumidor, "lConsumidorLateral" + n, Fonte(9), TAlinhamentoTexto::atCentro);
  auto* serie = b.Lateral->Criar<TPainel>("pnlSerieLateral" + n);
  serie->Align = TAlinhamento::alTopo;
  serie->AutoSize = true;
  b.LegendaSerie = serie->Criar<TRotulo>("lTitSerieLateral" + n);
  b.LegendaSerie->Align = TAlinhamento::alEsquerda;
  // Fixed width, set by PreencherQR to a quarter of the report, which is half of the side panel.
  b.LegendaSerie->AutoSize = false;
  b.LegendaSerie->Font = Fonte(9);
  b.LegendaSerie->Caption = "N° Série SAT ";
  b.Serie = serie->Criar<TRotulo>("lSerieLateral" + n);
  b.Serie->Align = TAlinhamento::alCliente;
  b.Serie->Font = Fonte(9);
  b.Data = Texto(b.Lateral, "lDataLateral" + n, Fonte(9));
  // The foot stacks upwards: the note lowest, the message above it.
  b.Asterisco = b.Lateral->Criar<TMemo>("lAsteriscoLateral" + n);
  b.Asterisco->Align = TAlinhamento::alBase;
  b.Asterisco->Font = Fonte(7);
  b.Asterisco->Lines = kAsterisco;
  b.Mensagem = b.Lateral->Criar<TMemo>("lMsgQRCodeLateral" + n);
  b.Mensagem->Align = TAlinhamento::alBase;
  b.Mensagem->Font = Fonte(7);
  b.Imagem = b.Painel->Criar<TImagem>("imgQRCode" + n);
  // The image fills what the right-docked panel leaves and is centred there.
  b.Imagem->Align = TAlinhamento::alCliente;
  b.Imagem->Height = 137;
  b.Imagem->Center = true;
  b.Imagem->Scaled = true;
  return b;
}

struct TBlocoNome {
  TPainel* Logo;
  TImagem* Imagem;
  TMemo* NomeFantasia;
  TMemo* RazaoSocial;
  TMemo* Endereco;
  TMemo* Documentos;
};

// The issuer's address: street, number and complement, then district, town and post code.
std::string EnderecoEmitente(const sat::cfe::TenderEmit& e) {
  // Empty parts take their separator with them, except that a town without a district still starts
  // with its dash. A post code of 0 counts as missing.
  std::string t = e.xLgr;
  if (!e.nro.empty()) t += ", " + e.nro;
  if (!e.xCpl.empty()) t += " - " + e.xCpl;
  t += kCRLF;
  if (!e.xBairro.empty()) t += e.xBairro;
  if (!e.xMun.empty()) t += " - " + e.xMun;
  if (e.CEP != 0) t += " - " + rtl::FormataCEP(e.CEP);
  return t;
}

}  // namespace

// The layout of one print: the sale and cancellation reports and the handlers that fill them from
// the documents the driver chose.
class TVUDaSATExtratoFortesFr {
 public:
  // Builds both reports whichever one will be printed, so the driver can adjust the two alike.
  explicit TVUDaSATExtratoFortesFr(TVUDaSATExtratoFortes& driver);

  TRelatorio rlVenda{"rlVenda"};
  TRelatorio rlCancelamento{"rlCancelamento"};
  TFiltroPDF RLPDFFilter1;
  TFiltroHTML RLHTMLFilter1;
  bool fResumido = false;
  // Set by Rodape while the reports are built; the driver then gives these panels the blank space
  // wanted at the end.
  TPainel* pnlFinalVenda = nullptr;
  TPainel* pnlFinalCancelamento = nullptr;

 private:
  // Dereferences without a test, so a handler may run only after the driver's base class has set
  // the CF-e.
  const TCFe& CFe() const { return *e_.CFe(); }
  TBlocoNome BlocoNome(TControle* banda, const std::string& n);
  void Logo(const TBlocoNome& b);
  void PreencherNome(const TBlocoNome& b, const TCFe& cfe);
  TMemo* Titulo(TControle* banda, const std::string& n);
  void Teste(TControle* banda, const std::string& n);
  void PreencherSAT(const TBlocoSAT& b, const sat::TIdentificacaoCFe& ide, int largura) const;
  void PreencherQR(const TBlocoQR& b, const std::string& conteudo, const std::string& consumidor, const sat::TIdentificacaoCFe& ide,
                   bool mensagem, int largura) const;
  std::string LinhaConsumidor() const;
  std::string ConsumidorLateral() const;
  TMemo* Rodape(TControle* banda, const std::string& n, TPainel*& final);
  void MontarVenda();
  void MontarCancelamento();
  void Item(TMemo* linha) const;
  int CalculaColunasItem(const TMemo& memo) const;

  TVUDaSATExtratoFortes& e_;
  // Current positions in the items, payments and notes. Each is given to Grupo along with a count,
  // and the handlers of that group's bands use it to find their record.
  int fNumItem = 0;
  int fNumPagto = 0;
  int fNumObs = 0;
  // Filled when a report starts. The note group asks for its size at run time, so it may be empty
  // while the bands are being created.
  std::vector<std::string> fObsFisco;
  // Loaded once in the constructor and shared by both reports.
  TFigura logo_;
  // The item being printed has printed an adjustment line.
  bool itemAjustado_ = false;
};

TVUDaSATExtratoFortesFr::TVUDaSATExtratoFortesFr(TVUDaSATExtratoFortes& driver) : e_(driver) {
  // The file is tried first, and the picture data only if no image came from it. The error_code
  // overload makes a bad path count as no file instead of throwing.
  if (e_.LogoVisible) {
    std::error_code ec;
    if (std::filesystem::is_regular_file(e_.Logo(), ec)) logo_.CarregarArquivo(e_.Logo());
    if (logo_.Vazia()) logo_.CarregarDados(e_.PictureLogo);
  }
  for (TRelatorio* r : {&rlVenda, &rlCancelamento}) {
    r->LarguraPapelMm = 80;
    r->MargemEsquerda = r->MargemSuperior = r->MargemDireita = 2;
    r->MargemInferior = 20;
    // Grants a single record, so the report's own detail bands come out once; repetition is left
    // to the inner groups.
    r->OnDataRecord = [](int rec) { return rec == 1; };
  }
  rlVenda.AlturaPapelMm = 400;
  rlCancelamento.AlturaPapelMm = 300;
  // The logo has to be loaded by now, because BlocoNome copies it into the header while building.
  MontarVenda();
  MontarCancelamento();
  for (TRelatorio* r : {&rlVenda, &rlCancelamento}) {
    r->Width = e_.LarguraBobina;
    TDFeReportFortes::AjustarMargem(*r, e_);
  }
}

// Used by both reports, with n telling their controls apart. The logo is placed here for good;
// names and address wait for PreencherNome.
TBlocoNome TVUDaSATExtratoFortesFr::BlocoNome(TControle* banda, const std::string& n) {
  TBlocoNome b{};
  auto* topo = banda->Criar<TPainel>("pnlTopo" + n);
  topo->Align = TAlinhamento::alTopo;
  topo->AutoSize = true;
  b.Logo = topo->Criar<TPainel>("pnlLogo" + n);
  b.Imagem = b.Logo->Criar<TImagem>("imgLogo" + n);
  auto* nome = topo->Criar<TPainel>("pnlNome" + n);
  nome->AutoSize = true;
  b.NomeFantasia = Texto(nome, "lNomeFantasia" + n, Fonte(16, true), TAlinhamentoTexto::atCentro);
  b.RazaoSocial = Texto(nome, "lRazaoSocial" + n, Fonte(9), TAlinhamentoTexto::atCentro);
  b.Endereco = Texto(nome, "lEndereco" + n, Fonte(9), TAlinhamentoTexto::atCentro);
  b.Documentos = Texto(banda, "lEmitCNPJ_IE_IM" + n, Fonte(11), TAlinhamentoTexto::atCentro);
  // Without wrapping the registrations stay on one line, and PreencherNome reduces the font if
  // they are too wide.
  b.Documentos->WordWrap = false;
  if (e_.ImprimeLogoLateral) {
    nome->Align = TAlinhamento::alCliente;
    b.Logo->Align = TAlinhamento::alEsquerda;
    // At the side the panel has the configured size and the image fills it; stacked, it is the
    // image that has the size and the panel that adapts.
    b.Logo->Width = e_.LogoWidth;
    b.Logo->Height = e_.LogoHeigth;
    b.Imagem->Align = TAlinhamento::alCliente;
  } else {
    // Created first, so the logo stacks above the names.
    b.Logo->Align = TAlinhamento::alTopo;
    b.Logo->AutoSize = true;
    nome->Align = TAlinhamento::alTopo;
    b.Imagem->Align = TAlinhamento::alTopo;
    b.Imagem->Width = e_.LogoWidth;
    b.Imagem->Height = e_.LogoHeigth;
  }
  Logo(b);
  return b;
}

void TVUDaSATExtratoFortesFr::Logo(const TBlocoNome& b) {
  // Without a picture the panel is hidden, so that it does not hold an empty space.
  b.Logo->Visible = !logo_.Vazia();
  b.Imagem->Picture = logo_;
  b.Imagem->AutoSize = e_.LogoAutoSize;
  b.Imagem->Stretch = e_.LogoStretch;
  b.Imagem->Center = e_.LogoCenter;
}

void TVUDaSATExtratoFortesFr::PreencherNome(const TBlocoNome& b, const TCFe& cfe) {
  b.NomeFantasia->Lines = cfe.Emit.xFant;
  b.RazaoSocial->Lines = cfe.Emit.xNome;
  b.Endereco->Lines = EnderecoEmitente(cfe.Emit.EnderEmit);
  std::string doc = "CNPJ:" + cfe.Emit.CNPJ;
  if (!cfe.Emit.IE.empty()) doc += " IE:" + cfe.Emit.IE;
  if (!cfe.Emit.IM.empty()) doc += " IM:" + cfe.Emit.IM;
  b.Documentos->Lines = doc;
  // Comes after the text is set, because the reduction depends on it; 6 is the limit passed for
  // the font size.
  TDFeReportFortes::DiminuirFonteSeNecessario(*b.Documentos, 6);
}

TMemo* TVUDaSATExtratoFortesFr::Titulo(TControle* banda, const std::string& n) {
  Folga(banda, "gapTitulo" + n + "a", 7);
  TMemo* t = Texto(banda, "lTitulo" + n, Fonte(9, true), TAlinhamentoTexto::atCentro, kTitulo);
  // Kept on one line, as BeforePrint narrows the font to the usable width instead of breaking the
  // title.
  t->WordWrap = false;
  Folga(banda, "gapTitulo" + n + "b", 7);
  return t;
}

// Only creates the texts; whether they print is decided by the BeforePrint of the band, which
// looks at the document's environment.
void TVUDaSATExtratoFortesFr::Teste(TControle* banda, const std::string& n) {
  Texto(banda, "lTeste" + n, Fonte(11, true), TAlinhamentoTexto::atCentro, "= T E S T E =");
  Folga(banda, "gapTeste" + n + "a", 9);
  for (int i = 1; i <= 3; ++i)
    Texto(banda, "lTeste" + n + std::to_string(i), Fonte(9), TAlinhamentoTexto::atCentro, std::string(45, '>'));
  Folga(banda, "gapTeste" + n + "b", 9);
}

void TVUDaSATExtratoFortesFr::PreencherSAT(const TBlocoSAT& b, const sat::TIdentificacaoCFe& ide, int largura) const {
  // With the side layout the SAT number and date stand beside the QR code, so this block gives way
  // to it.
  b.Painel->Visible = !e_.ImprimeQRCodeLateral;
  // Puts the end of the legend a little left of the middle, so that legend and number together
  // look centred: a usable width of 280 gives 124. It does not go below 0 on very narrow paper.
  b.Legenda->Width = std::max(0, largura / 2 - 16);
  b.Numero->Caption = SerieSAT(ide.nserieSAT);
  b.Data->Lines = DataHoraCFe(ide.DataHoraEmissao());
}

// Serves the sale and both blocks of the cancellation, which is why document data come in as
// arguments. An empty consumer hides that panel, and mensagem governs both the QR message and the
// asterisk note; callers that want the note treated differently change it after this call.
void TVUDaSATExtratoFortesFr::PreencherQR(const TBlocoQR& b, const std::string& conteudo, const std::string& consumidor,
                                          const sat::TIdentificacaoCFe& ide, bool mensagem, int largura) const {
  b.Imagem->Visible = e_.ImprimeQRCode;
  // The symbol is drawn only when it will be shown.
  if (e_.ImprimeQRCode) b.Imagem->Picture = FiguraQRCode(conteudo);
  b.Lateral->Visible = e_.ImprimeQRCodeLateral;
  b.Lateral->Width = largura / 2;
  b.Consumidor->Visible = !consumidor.empty();
  b.TextoConsumidor->Lines = consumidor;
  b.LegendaSerie->Width = largura / 4;
  b.Serie->Caption = SerieSAT(ide.nserieSAT);
  b.Data->Lines = DataHoraCFe(ide.DataHoraEmissao());
  b.Mensagem->Visible = mensagem;
  b.Mensagem->Lines = e_.MsgAppQRCode;
  b.Asterisco->Visible = mensagem;
}

// Gives the fallback text even when ImprimeCPFNaoInformado is off; in that case the callers hide
// the control that holds it.
std::string TVUDaSATExtratoFortesFr::LinhaConsumidor() const {
  const std::string doc = rtl::Trim(CFe().Dest.CNPJCPF);
  return doc.empty() ? "CONSUMIDOR NÃO IDENTIFICADO" : Documento(doc);
}

std::string TVUDaSATExtratoFortesFr::ConsumidorLateral() const {
  const auto& dest = CFe().Dest;
  std::string t = rtl::Trim(dest.xNome);
  // The fallback needs both name and document blank and the setting on. Otherwise the result is
  // document, name, or both joined by a dash, and it is empty when there is nothing to show, which
  // hides the consumer panel.
  if (t.empty() && e_.ImprimeCPFNaoInformado && Branco(dest.CNPJCPF)) t = "CONSUMIDOR NÃO IDENTIFICADO";
  if (!Branco(dest.CNPJCPF)) t = Documento(dest.CNPJCPF) + (t.empty() ? "" : " - " + t);
  return t;
}

// Returns the message control for the caller to fill and hands back the blank end panel through
// final, created with height 0.
TMemo* TVUDaSATExtratoFortesFr::Rodape(TControle* banda, const std::string& n, TPainel*& final) {
  Traco(banda, "linhaRodape" + n, false);
  TMemo* msg = Texto(banda, "lMsgQRCode" + n, Fonte(9), TAlinhamentoTexto::atCentro);
  TMemo* sw = Texto(banda, "mSwHouseSite" + n, Fonte(8, false, "Courier New"), TAlinhamentoTexto::atCentro);
  // The texts are read when the band prints, not when it is built; with both empty the control is
  // skipped.
  sw->BeforePrint = [this](TControle& c, bool& imprimir) {
    std::string t;
    if (!e_.Sistema().empty()) t += e_.Sistema();
    if (!e_.Site().empty()) t += (t.empty() ? "" : kCRLF) + e_.Site();
    static_cast<TMemo&>(c).Lines = t;
    imprimir = !t.empty();
  };
  final = Folga(banda, "pnlFinal" + n, 0);
  Traco(banda, "linhaFinal" + n, true);
  return msg;
}

int TVUDaSATExtratoFortesFr::CalculaColunasItem(const TMemo& memo) const {
  // Bounded by the width: a font that measures nothing gives 0 (not measured).
  std::string asteriscos;
  for (int n = 1; n <= memo.Width; ++n) {
    asteriscos += '*';
    // Stops at the first run of asterisks that reaches the width and takes one fewer, so a full
    // line stays strictly inside. With characters 5 wide and a memo of 200, the 40th reaches 200
    // and the result is 39.
    if (LarguraTexto(memo.Font, asteriscos) >= memo.Width) return n - 1;
  }
  return 0;
}

void TVUDaSATExtratoFortesFr::Item(TMemo* linha) const {
  const auto& det = *CFe().Det.Items(fNumItem);
  const auto& p = det.Prod;
  // Counted for each item from the memo's present width; 0 means it could not be measured, and
  // both forms below have a fallback for that.
  const int colunas = CalculaColunasItem(*linha);
  const std::string codigo = e_.ImprimeCodigoEan && !Branco(p.cEAN) ? rtl::Trim(p.cEAN) : rtl::Trim(p.cProd);
  const std::string trib = det.Imposto.vItem12741 > 0 ? " (" + Moeda(det.Imposto.vItem12741) + ") " : "";
  const std::string unit = rtl::FormataRealBR(p.vUnCom, p.EhCombustivel ? ",0.000" : e_.CasasDecimais().MaskvUnCom());
  const std::string qtd = e_.FormatarQuantidade(p.qCom.ToDouble(), false);
  const std::string un = rtl::Trim(p.uCom);
  const std::string desc = rtl::Trim(p.xProd);
  if (e_.ImprimeEmUmaLinha) {
    const std::string l = codigo + " [DesProd] " + qtd + " " + un + " X " + unit + trib;
    std::string d = desc;
    // With a known width the description is cut and padded to w, which does not go below 0;
    // otherwise it goes in whole.
    if (colunas > 0) {
      const int w = std::max(0, colunas - rtl::Length(l));
      d = rtl::PadRight(rtl::Copy(desc, 1, w), w);
    }
    // The description is put in last, by replacing the marker, so the length of the other fields
    // could be taken beforehand.
    linha->Lines = rtl::StringReplace(l, "[DesProd]", d, rtl::rfReplaceAll);
    return;
  }
  std::string primeira = codigo + " " + desc;
  // Additional information follows the description after a dash, its semicolons turned into line
  // breaks.
  if (!Branco(det.infAdProd)) primeira += "-" + rtl::StringReplace(det.infAdProd, ";", kCRLF, rtl::rfReplaceAll);
  const std::string segunda = qtd + "|" + un + " X " + unit + "|" + trib + "|" + "|";
  // The total is not part of this text, since lTotalItem prints it. Without a measured width the
  // line is spaced to its own length.
  linha->Lines = primeira + kCRLF + rtl::EspacarColunas(segunda, colunas > 0 ? colunas : rtl::Length(segunda));
}

// Creates the bands in reading order and ties their handlers. Handlers capture the control
// pointers by value, because they run long after this function has returned; document data are
// looked up inside them.
void TVUDaSATExtratoFortesFr::MontarVenda() {
  TRelatorio& r = rlVenda;
  auto* gCab = r.CriarGrupo("rlsbCabecalho");
  gCab->OnDataRecord = [](int rec) { return rec == 1; };
  TBanda* bNome = Banda(*gCab, "rlbsCabecalho", TTipoBanda::btCabecalho);
  const TBlocoNome nome = BlocoNome(bNome, "");
  TBanda* bNumero = Banda(*gCab, "rlbNumExtrato", TTipoBanda::btCabecalho);
  TMemo* titulo = Titulo(bNumero, "");
  TBanda* bTeste = Banda(*gCab, "rlbTeste", TTipoBanda::btCabecalho);
  Teste(bTeste, "");
  bTeste->BeforePrint = [this](TControle&, bool& imprimir) { imprimir = CFe().ide.tpAmb == TdfTipoAmbiente::taHomologacao; };
  TBanda* bConsumidor = Banda(*gCab, "rlbConsumidor", TTipoBanda::btCabecalho);
  Traco(bConsumidor, "linhaConsumidor1", true);
  TMemo* lConsumidor = Texto(bConsumidor, "lCPF_CNPJ", Fonte(9), TAlinhamentoTexto::atCentro);
  TMemo* lNome = Texto(bConsumidor, "lNomeConsumidor", Fonte(9), TAlinhamentoTexto::atCentro);
  Traco(bConsumidor, "linhaConsumidor2", true);
  bConsumidor->BeforePrint = [this, lConsumidor, lNome](TControle&, bool& imprimir) {
    const auto& dest = CFe().Dest;
    // The band is dropped when the consumer goes beside the QR code, or when there is no document
    // and the settings do not ask for the notice. A name without a document does not bring it up
    // by itself.
    imprimir = !e_.ImprimeQRCodeLateral && (!Branco(dest.CNPJCPF) || e_.ImprimeCPFNaoInformado);
    lConsumidor->Lines = rtl::StringReplace("CPF/CNPJ Consumidor: <CPF_CNPJ>", "<CPF_CNPJ>", LinhaConsumidor(),
                                            rtl::rfReplaceAll);
    lNome->Lines = rtl::StringReplace("Razão Social/Nome: <xNome>", "<xNome>", dest.xNome, rtl::rfReplaceAll);
    lNome->Visible = !Branco(dest.xNome);
  };
  TBanda* bLegenda = Banda(*gCab, "rlbLegenda", TTipoBanda::btCabecalho);
  Texto(bLegenda, "lLegenda", Fonte(9), TAlinhamentoTexto::atCentro, "#|COD|DESC|QTD|UN| VL UN R$|(VLTR R$)*| VL ITEM R$");
  Traco(bLegenda, "linhaLegenda", true);
  // The column legend describes items, which the summary does not print.
  bLegenda->BeforePrint = [this](TControle&, bool& imprimir) { imprimir = !fResumido; };

  // Items and their adjustments.
  TGrupoDetalhe* gItens = Grupo(r, "rlsbDetItem", [this] { return CFe().Det.Count(); }, fNumItem);
  gItens->BeforePrint = [this](TSecao&, bool& imprimir) { imprimir = !fResumido; };
  TBanda* bItem = Banda(*gItens, "rlbDetItem", TTipoBanda::btDetalhe);
  auto* lSequencia = bItem->Criar<TRotulo>("lSequencia");
  lSequencia->Align = TAlinhamento::alEsquerda;
  lSequencia->AutoSize = false;
  lSequencia->Font = Fonte(9);
  // Room for three digits and a space in the label's own font, rounded up so that the number is
  // not cut.
  lSequencia->Width = static_cast<int>(std::ceil(LarguraTexto(lSequencia->Font, "000 ")));
  auto* mLinhaItem = bItem->Criar<TMemo>("mLinhaItem");
  mLinhaItem->Align = TAlinhamento::alCliente;
  // Columns are counted in this font's characters: a fixed pitch keeps them in line.
  mLinhaItem->Font = Fonte(9, false, "Courier New");
  auto* lTotalItem = bItem->Criar<TRotulo>("lTotalItem");
  lTotalItem->Font = Fonte(9);
  // Anchored to the bottom right, so the total stays level with the last line of an item whose
  // text takes several.
  lTotalItem->AncoraDireita = lTotalItem->AncoraBase = true;
  bItem->BeforePrint = [this, lSequencia, mLinhaItem, lTotalItem](TControle&, bool&) {
    const auto& det = *CFe().Det.Items(fNumItem);
    lSequencia->Caption = edoc::frame::NumeroComZeros(det.nItem, 3);
    Item(mLinhaItem);
    lTotalItem->Caption = Moeda(det.Prod.vProd);
  };
  // The adjustment lines of the item; the gap after an item follows any of them.
  struct TAjuste {
    const char* nome;
    const char* legenda;
    Currency sat::cfe::TProd::*campo;
    const char* mascara;
  };
  static const TAjuste ajustes[] = {
      {"rlbDescItem", "desconto sobre item", &sat::cfe::TProd::vDesc, "-,0.00"},
      {"rlbOutroItem", "acréscimo sobre item", &sat::cfe::TProd::vOutro, "+,0.00"},
      {"rlbDescRatItem", "rateio de desconto sobre subtotal", &sat::cfe::TProd::vRatDesc, "-,0.00"},
      {"rlbAcresRatItem", "rateio de acréscimo sobre subtotal", &sat::cfe::TProd::vRatAcr, "+,0.00"},
  };
  for (const TAjuste& a : ajustes) {
    TBanda* b = Banda(*gItens, a.nome, TTipoBanda::btDetalhe);
    const TLegendaValor lv = LegendaValor(b, a.nome, Fonte(9), a.legenda);
    // The row a is copied into the handler, which does not depend on the loop variable.
    b->BeforePrint = [this, lv, a](TControle&, bool& imprimir) {
      const Currency v = CFe().Det.Items(fNumItem)->Prod.*a.campo;
      imprimir = !fResumido && e_.ImprimeDescAcrescItem && v > 0;
      lv.Valor->Caption = Moeda(v, a.mascara);
      // Noted only when the band really prints, since rlbGap uses it to decide on the space after
      // the item.
      if (imprimir) itemAjustado_ = true;
    };
  }
  TBanda* bISSQN = Banda(*gItens, "rlbDeducISSQN", TTipoBanda::btDetalhe);
  const TLegendaValor deducao = LegendaValor(bISSQN, "DeducISSQN", Fonte(9), "Dedução para ISSQN");
  const TLegendaValor base = LegendaValor(bISSQN, "BaseCalcISSQN", Fonte(9), "Base de cálculo ISSQN");
  bISSQN->BeforePrint = [this, deducao, base](TControle&, bool& imprimir) {
    const auto& issqn = CFe().Det.Items(fNumItem)->Imposto.ISSQN;
    // Both ISSQN lines depend on the deduction alone and ignore ImprimeDescAcrescItem.
    imprimir = !fResumido && issqn.vDeducISSQN > 0;
    deducao.Valor->Caption = Moeda(issqn.vDeducISSQN, "-,0.00");
    base.Valor->Caption = Moeda(issqn.vBC);
    if (imprimir) itemAjustado_ = true;
  };
  // Has to remain the last detail band of the group: it reads the flag that the adjustment bands
  // set for this item.
  TBanda* bGapItem = gItens->CriarBanda("rlbGap", TTipoBanda::btDetalhe);
  bGapItem->Height = 6;
  bGapItem->BeforePrint = [this](TControle&, bool& imprimir) {
    // With three items of which the first and third were adjusted, only the first is followed by a
    // gap, because nothing comes after the third.
    imprimir = !fResumido && fNumItem < CFe().Det.Count() - 1 && itemAjustado_;
    // Cleared whether or not the gap printed; otherwise the next item would inherit the
    // adjustment.
    itemAjustado_ = false;
  };
  TBanda* bGapTotais = gItens->CriarBanda("rlbGapTotais", TTipoBanda::btSumario);
  bGapTotais->Height = 7;

  // Totals.
  auto total = [&](const std::string& nome, const std::string& legenda, const TFonte& fonte,
                   std::function<bool(std::string&)> regra) {
    // Each total line is a band with a rule that writes the amount and answers whether to print
    // it. The rule is copied into the handler, as the one passed in is gone by then.
    TBanda* b = Banda(r, nome, TTipoBanda::btDetalhe);
    const TLegendaValor lv = LegendaValor(b, nome, fonte, legenda);
    b->BeforePrint = [lv, regra](TControle&, bool& imprimir) {
      std::string v;
      imprimir = regra(v);
      lv.Valor->Caption = v;
    };
  };
  total("rlbTotalBruto", "Total Bruto de Itens", Fonte(9), [this](std::string& v) {
    const auto& t = CFe().Total;
    v = Moeda(t.ICMSTot.vProd);
    // Printed if any adjustment makes the gross differ from the final total, the same condition as
    // on the receipt printer.
    return t.ICMSTot.vOutro - t.ICMSTot.vDesc != 0 || t.DescAcrEntr.vDescSubtot != 0 || t.DescAcrEntr.vAcresSubtot != 0;
  });
  total("rlbDescAcresItens", "Total de descontos / acréscimos sobre item", Fonte(9), [this](std::string& v) {
    const Currency d = CFe().Total.ICMSTot.vOutro - CFe().Total.ICMSTot.vDesc;
    // The sign is put in front of the absolute value: additions of 2.00 and discounts of 5.00 give
    // -3,00. For zero the minus does no harm, since the band is not printed.
    v = (d > 0 ? "+" : "-") + Moeda(d.Abs(), ",0.00");
    return d != 0;
  });
  total("rlbDescSubtot", "Desconto sobre subtotal", Fonte(9), [this](std::string& v) {
    v = Moeda(CFe().Total.DescAcrEntr.vDescSubtot, "-,0.00");
    return CFe().Total.DescAcrEntr.vDescSubtot > 0;
  });
  total("rlbAcresSubtot", "Acréscimo sobre subtotal", Fonte(9), [this](std::string& v) {
    v = Moeda(CFe().Total.DescAcrEntr.vAcresSubtot, "+,0.00");
    return CFe().Total.DescAcrEntr.vAcresSubtot > 0;
  });
  total("rlbTotal", "TOTAL R$", Fonte(13, true), [this](std::string& v) {
    v = Moeda(CFe().Total.vCFe);
    return true;
  });
  r.CriarBanda("rlbGapPagamentos", TTipoBanda::btDetalhe)->Height = 6;

  // Payments.
  TGrupoDetalhe* gPagto = Grupo(r, "rlsbPagamentos", [this] { return CFe().Pagto.Count(); }, fNumPagto);
  TBanda* bPagto = Banda(*gPagto, "rlbPagamento", TTipoBanda::btDetalhe);
  const TLegendaValor pagto = LegendaValor(bPagto, "MeioPagamento", Fonte(9));
  // The description comes from the payment code and the amount from the record at fNumPagto.
  bPagto->BeforePrint = [this, pagto](TControle&, bool&) {
    const auto& mp = *CFe().Pagto.Items(fNumPagto);
    pagto.Legenda->Lines = edoc::frame::CodigoMPToDescricao(mp.cMP);
    pagto.Valor->Caption = Moeda(mp.vMP);
  };
  TBanda* bTroco = Banda(*gPagto, "rlbTroco", TTipoBanda::btSumario);
  const TLegendaValor troco = LegendaValor(bTroco, "Troco", Fonte(13), "Troco R$");
  // A summary band of the payment group, so the change comes after the payments; it is skipped
  // when there is none.
  bTroco->BeforePrint = [this, troco](TControle&, bool& imprimir) {
    imprimir = CFe().Pagto.vTroco > 0;
    troco.Valor->Caption = Moeda(CFe().Pagto.vTroco);
  };

  // The tax authority's notes.
  TGrupoDetalhe* gObs = Grupo(r, "rlsbObsFisco", [this] { return static_cast<int>(fObsFisco.size()); }, fNumObs);
  TBanda* bObs = Banda(*gObs, "rlbObsFisco", TTipoBanda::btDetalhe);
  TMemo* lObs = Texto(bObs, "lObsFisco", Fonte(9));
  bObs->BeforePrint = [this, lObs](TControle&, bool&) { lObs->Lines = fObsFisco[static_cast<std::size_t>(fNumObs)]; };

  // Delivery and the taxpayer's notes.
  TBanda* bEntrega = Banda(r, "rlbDadosEntrega", TTipoBanda::btSumario);
  Folga(bEntrega, "gapEntrega", 6);
  TMemo* lEntrega = Texto(bEntrega, "lEntrega", Fonte(9));
  bEntrega->BeforePrint = [this, lEntrega](TControle&, bool& imprimir) {
    const auto& e = CFe().Entrega;
    // The state by itself does not make an address, so it is left out of the test.
    imprimir = !Branco(e.xLgr) || !Branco(e.nro) || !Branco(e.xCpl) || !Branco(e.xBairro) || !Branco(e.xMun);
    std::string t = "ENDEREÇO DE ENTREGA: " + e.xLgr;
    if (!e.nro.empty()) t += ", " + e.nro;
    if (!e.xCpl.empty()) t += " " + e.xCpl;
    if (!e.xBairro.empty()) t += " " + e.xBairro;
    if (!e.xMun.empty()) t += " " + e.xMun + "-" + e.UF;
    lEntrega->Lines = t;
  };
  TBanda* bObsContrib = Banda(r, "rlbObsContrib", TTipoBanda::btSumario);
  Folga(bObsContrib, "gapObsContrib", 6);
  Texto(bObsContrib, "lTitObsContrib", Fonte(9), TAlinhamentoTexto::atEsquerda, "OBSERVAÇÕES DO CONTRIBUINTE");
  TMemo* lObsContrib = Texto(bObsContrib, "lObsContrib", Fonte(9, true, "Courier New"));
  const TLegendaValor tributos = LegendaValor(bObsContrib, "Tributos", Fonte(9),
                                              std::string("Valor aproximado dos Tributos deste Cupom") + kCRLF +
                                                  "(Conforme Lei Fed. 12.741/2012)");
  tributos.Valor->Font.Negrito = true;
  auto* pnlAsterisco = bObsContrib->Criar<TPainel>("pnlAsterisco");
  pnlAsterisco->Align = TAlinhamento::alTopo;
  pnlAsterisco->AutoSize = true;
  Texto(pnlAsterisco, "lAsterisco", Fonte(9), TAlinhamentoTexto::atEsquerda, kAsterisco);
  // Runs when the band is reached and decides both on the band and on its parts, so each hidden
  // part takes no line of its own.
  bObsContrib->BeforePrint = [this, lObsContrib, tributos, pnlAsterisco](TControle&, bool& imprimir) {
    const std::string cpl = CFe().InfAdic.infCpl;
    const Currency lei = CFe().Total.vCFeLei12741;
    imprimir = !cpl.empty() || (e_.ImprimeMsgOlhoNoImposto && lei > 0);
    lObsContrib->Visible = !cpl.empty();
    lObsContrib->Lines = rtl::StringReplace(cpl, ";", kCRLF, rtl::rfReplaceAll);
    tributos.Painel->Visible = lei > 0;
    tributos.Valor->Caption = Moeda(lei);
    // The note refers to the items, so the summary omits it; with the side layout it stands beside
    // the QR code instead.
    pnlAsterisco->Visible = !fResumido && !e_.ImprimeQRCodeLateral;
  };

  // Footer: SAT number, key, bar codes, QR code, software house.
  TBanda* bRodape = Banda(r, "rlbRodape", TTipoBanda::btRodape);
  const TBlocoSAT sat = BlocoSAT(bRodape, "");
  const TBlocoChave chave = BlocoChave(bRodape, "");
  Folga(bRodape, "gapQRCode", 9);
  const TBlocoQR qr = BlocoQR(bRodape, "");
  TMemo* msg = Rodape(bRodape, "", pnlFinalVenda);

  // Runs before the bands, and prepares what they and the footer will read.
  r.BeforePrint = [this, nome, titulo, sat, chave, qr, msg](TSecao&, bool&) {
    const TCFe& cfe = CFe();
    const int largura = rlVenda.LarguraUtil();
    // The indices and the flag are members, so they are reset for the report to begin at the first
    // record.
    fNumItem = fNumPagto = fNumObs = 0;
    itemAjustado_ = false;
    // Gathered before the note group asks how many there are.
    fObsFisco = ObservacoesFiscoCFe(cfe);
    PreencherNome(nome, cfe);
    const std::string numero = cfe.ide.tpAmb == TdfTipoAmbiente::taHomologacao
                                   ? "000000"
                                   : edoc::frame::NumeroComZeros(cfe.ide.nCFe, 6);
    // Width and text are set before the font is reduced, because the reduction fits one to the
    // other.
    titulo->Width = largura;
    titulo->Lines = rtl::StringReplace(kTitulo, "<NUMERO>", numero, rtl::rfReplaceAll);
    TDFeReportFortes::DiminuirFonteSeNecessario(*titulo, 6);
    PreencherSAT(sat, cfe.ide, largura);
    PreencherChave(chave, cfe.infCFe.ID);
    const std::string conteudo = sat::TVUDaSATExtratoClass::CalcularConteudoQRCode(
        cfe.infCFe.ID, cfe.ide.DataHoraEmissao(), cfe.Total.vCFe, rtl::Trim(cfe.Dest.CNPJCPF), cfe.ide.assinaturaQRCODE);
    PreencherQR(qr, conteudo, ConsumidorLateral(), cfe.ide, true, largura);
    // Must follow PreencherQR, which turned the note on along with the message; the summary prints
    // no items for it to refer to.
    qr.Asterisco->Visible = !fResumido;
    msg->Visible = !e_.ImprimeQRCodeLateral;
    msg->Lines = e_.MsgAppQRCode;
  };
}

// The report has no record groups: the sale's data fill the header, the detail and the first
// footer block, and the cancellation's the second.
void TVUDaSATExtratoFortesFr::MontarCancelamento() {
  TRelatorio& r = rlCancelamento;
  TBanda* bCab = Banda(r, "rlbCabecalhoCan", TTipoBanda::btCabecalho);
  const TBlocoNome nome = BlocoNome(bCab, "Can");
  TMemo* titulo = Titulo(bCab, "Can");
  Texto(bCab, "lCancelamento", Fonte(11, true), TAlinhamentoTexto::atCentro, "CANCELAMENTO");
  TBanda* bTeste = Banda(r, "rlbTesteCan", TTipoBanda::btCabecalho);
  Teste(bTeste, "Can");
  bTeste->BeforePrint = [this](TControle&, bool& imprimir) { imprimir = CFe().ide.tpAmb == TdfTipoAmbiente::taHomologacao; };

  TBanda* bVenda = Banda(r, "rlbDadosCupomCancelado", TTipoBanda::btDetalhe);
  Texto(bVenda, "lTitCancelado", Fonte(9, true), TAlinhamentoTexto::atCentro, "DADOS DO CUPOM FISCAL ELETRÔNICO CANCELADO");
  auto* pnlConsumidor = bVenda->Criar<TPainel>("pnlConsumidorCan");
  pnlConsumidor->Align = TAlinhamento::alTopo;
  pnlConsumidor->AutoSize = true;
  Folga(pnlConsumidor, "gapConsumidorCan", 7);
  TMemo* lConsumidor = Texto(pnlConsumidor, "lCPF_CNPJCan", Fonte(9), TAlinhamentoTexto::atCentro);
  auto* pnlTotal = bVenda->Criar<TPainel>("pnlTotalCan");
  pnlTotal->Align = TAlinhamento::alTopo;
  pnlTotal->AutoSize = true;
  auto* lTitTotal = pnlTotal->Criar<TRotulo>("lTitTotalCan");
  lTitTotal->Align = TAlinhamento::alEsquerda;
  lTitTotal->AutoSize = false;
  lTitTotal->Font = Fonte(9);
  lTitTotal->Alignment = TAlinhamentoTexto::atDireita;
  lTitTotal->Caption = "TOTAL R$   ";
  auto* lTotal = pnlTotal->Criar<TRotulo>("lTotalCan");
  lTotal->Align = TAlinhamento::alCliente;
  lTotal->Font = Fonte(9, true);

  TBanda* bRodape = Banda(r, "rlbRodapeCan", TTipoBanda::btRodape);
  // The footer holds the SAT, key and QR blocks twice, with suffixes Can1 for the sale and Can2
  // for the cancellation, so their names do not clash.
  const TBlocoSAT sat1 = BlocoSAT(bRodape, "Can1");
  const TBlocoChave chave1 = BlocoChave(bRodape, "Can1");
  Folga(bRodape, "gapQRCodeCan1", 10);
  const TBlocoQR qr1 = BlocoQR(bRodape, "Can1");
  Traco(bRodape, "linhaCancelamento", true);
  Texto(bRodape, "lTitCancelamento", Fonte(8, true), TAlinhamentoTexto::atCentro,
        "DADOS DO CUPOM FISCAL ELETRÔNICO DE CANCELAMENTO");
  const TBlocoSAT sat2 = BlocoSAT(bRodape, "Can2");
  const TBlocoChave chave2 = BlocoChave(bRodape, "Can2");
  Folga(bRodape, "gapQRCodeCan2", 10);
  const TBlocoQR qr2 = BlocoQR(bRodape, "Can2");
  TMemo* msg = Rodape(bRodape, "Can", pnlFinalCancelamento);

  r.BeforePrint = [this, nome, titulo, pnlConsumidor, lConsumidor, lTitTotal, lTotal, sat1, chave1, qr1, sat2, chave2,
                   qr2, msg](TSecao&, bool&) {
    const TCFe& cfe = CFe();
    // The cancellation document is dereferenced without a test; this is sound only because the
    // driver runs this report for the cancellation layout alone.
    const sat::TCFeCanc& canc = *e_.CFeCanc();
    const int largura = rlCancelamento.LarguraUtil();
    fNumItem = fNumPagto = fNumObs = 0;
    fObsFisco.clear();
    PreencherNome(nome, cfe);
    // The number is the cancellation's, printed without leading zeros, so 123 stays 123; in the
    // test environment it is replaced by zeros.
    const std::string numero = cfe.ide.tpAmb == TdfTipoAmbiente::taHomologacao
                                   ? "000000"
                                   : rtl::Trim(std::to_string(canc.ide.nCFe));
    titulo->Width = largura;
    titulo->Lines = rtl::StringReplace(kTitulo, "<NUMERO>", numero, rtl::rfReplaceAll);
    TDFeReportFortes::DiminuirFonteSeNecessario(*titulo, 6);
    pnlConsumidor->Visible =
        !e_.ImprimeQRCodeLateral && (!Branco(cfe.Dest.CNPJCPF) || e_.ImprimeCPFNaoInformado);
    lConsumidor->Lines = rtl::StringReplace("CPF/CNPJ Consumidor: <CPF_CNPJ>", "<CPF_CNPJ>", LinhaConsumidor(),
                                            rtl::rfReplaceAll);
    lTitTotal->Width = largura / 2;
    // The amount shown is that of the cancelled sale.
    lTotal->Caption = Moeda(cfe.Total.vCFe);
    PreencherSAT(sat1, cfe.ide, largura);
    PreencherChave(chave1, cfe.infCFe.ID);
    PreencherQR(qr1,
                sat::TVUDaSATExtratoClass::CalcularConteudoQRCode(cfe.infCFe.ID, cfe.ide.DataHoraEmissao(), cfe.Total.vCFe,
                                                                  rtl::Trim(cfe.Dest.CNPJCPF), cfe.ide.assinaturaQRCODE),
                ConsumidorLateral(), cfe.ide, true, largura);
    // Undoes the note that the call above switched on together with the message: a cancellation
    // lists no items.
    qr1.Asterisco->Visible = false;
    PreencherSAT(sat2, canc.ide, largura);
    PreencherChave(chave2, canc.infCFe.ID);
    // The empty consumer and the false hide the consumer panel, the message and the note, so
    // beside the second symbol only its own SAT number and date remain.
    PreencherQR(qr2,
                sat::TVUDaSATExtratoClass::CalcularConteudoQRCode(canc.infCFe.ID, canc.ide.DataHoraEmissao(),
                                                                  canc.Total.vCFe, rtl::Trim(canc.Dest.CNPJCPF),
                                                                  canc.ide.assinaturaQRCODE),
                "", canc.ide, false, largura);
    msg->Visible = !e_.ImprimeQRCodeLateral;
    msg->Lines = e_.MsgAppQRCode;
  };
}

TVUDaSATExtratoFortes::TVUDaSATExtratoFortes() = default;

TVUDaSATExtratoFortes::~TVUDaSATExtratoFortes() = default;

// The key's groups are joined by underscores, giving a name like CFe-1234_5678 and so on. It is
// also used to name the exported file, when no document name was given.
std::string TVUDaSATExtratoFortes::TituloRelatorio() const {
  const bool cancelamento = LayOut() == TVUDaSATExtratoLayOut::lCancelamento;
  const std::string& id = cancelamento ? CFeCanc()->infCFe.ID : CFe()->infCFe.ID;
  return std::string(cancelamento ? "CFeCan" : "CFe") + "-" +
         rtl::StringReplace(ChaveEmGrupos(id), " ", "_", rtl::rfReplaceAll);
}

void TVUDaSATExtratoFortes::ImprimirExtrato(const TCFe* ACFe) {
  // The base fixes the document and the layout, which ImprimirRelatorio reads right after; the
  // order cannot be swapped.
  TVUDaSATExtratoClass::ImprimirExtrato(ACFe);
  ImprimirRelatorio();
}

void TVUDaSATExtratoFortes::ImprimirExtratoResumido(const TCFe* ACFe) {
  TVUDaSATExtratoClass::ImprimirExtratoResumido(ACFe);
  ImprimirRelatorio();
}

void TVUDaSATExtratoFortes::ImprimirExtratoCancelamento(const TCFe* ACFe, const sat::TCFeCanc* ACFeCanc) {
  TVUDaSATExtratoClass::ImprimirExtratoCancelamento(ACFe, ACFeCanc);
  ImprimirRelatorio();
}

void TVUDaSATExtratoFortes::ImprimirRelatorio() {
  // A new layout for each print, so settings changed since the last one are taken up. It lives
  // until the end of this function, which covers the run of its handlers.
  TVUDaSATExtratoFortesFr fr(*this);
  TRelatorio* rl = &fr.rlVenda;
  if (LayOut() == TVUDaSATExtratoLayOut::lCancelamento)
    rl = &fr.rlCancelamento;
  else
    fr.fResumido = LayOut() == TVUDaSATExtratoLayOut::lResumido;
  rl->Titulo = TituloRelatorio();
  // Zero or a negative number keeps the copies the report already has.
  if (NumCopias() > 0 && NumCopias() != rl->Impressora.Copias) rl->Impressora.Copias = NumCopias();
  rl->MostrarDialogoImpressao = MostraSetup();
  rl->MostrarProgresso = false;
  // The printer's name matters only for printing and preview, so exports leave it alone.
  if (Filtro == sat::TVUDaSATExtratoFiltro::fiNenhum && !Impressora().empty()) rl->Impressora.Nome = Impressora();
  // Both panels exist, as both reports were built, so the blank end can be set without asking
  // which one is used.
  fr.pnlFinalVenda->Height = fr.pnlFinalCancelamento->Height = EspacoFinal;
  for (TRelatorio* r : {&fr.rlVenda, &fr.rlCancelamento}) AjustarBobina(*r, *this, LarguraBobina, FormularioContinuo());
  if (Filtro == sat::TVUDaSATExtratoFiltro::fiNenhum) {
    if (MostraPreview())
      rl->Visualizar();
    else
      rl->Imprimir();
    return;
  }
  // If the report cannot be prepared, no file is written and the recorded file name stays as it
  // was.
  if (!rl->Preparar()) return;
  // The two filters are of different classes, so one side is cast to the common base for the
  // conditional to have a single type. Anything other than fiPDF exports as HTML.
  TFiltroRelatorio& filtro = Filtro == sat::TVUDaSATExtratoFiltro::fiPDF ? static_cast<TFiltroRelatorio&>(fr.RLPDFFilter1)
                                                                         : fr.RLHTMLFilter1;
  filtro.ShowProgress = false;
  // The result is recorded through SetArquivoPDF for HTML as well as for PDF.
  SetArquivoPDF(GravarFiltro(filtro, *rl, NomeDocumento().empty() ? rl->Titulo : NomeDocumento(), PathPDF()));
}

}  // namespace edoc::print
