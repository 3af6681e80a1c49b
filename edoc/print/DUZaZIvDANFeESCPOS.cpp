/*
 * Turns an NF-e, an event or a voiding answer into a list of text lines carrying printer tags,
 * then sends the list to the ESC/POS printer in one go. Each print first settles its document and
 * what it needs from the component, then takes the printer and builds a TLayout, whose widths and
 * prefixes shape the lines pushed in paper order. The footer comes last because it holds the cut
 * or the feed. Sale and event prints remember their emitter, which the voiding print falls back on
 * when it has no NF-e.
 */
#include "edoc/print/DUZaZIvDANFeESCPOS.h"

#include <algorithm>

#include "edoc/frame/dfAuxiliar.h"
#include "edoc/nfe-services/TDUZaZIv.h"
#include "edoc/nfe/EDUZaZIvException.h"
#include "platform/rtl/FormatBR.h"
#include "platform/rtl/StrUtils.h"
#include "platform/rtl/System.h"

namespace edoc::print {

namespace rtl = platform::rtl;
using edoc::frame::NumeroComZeros;
using nfe::TdfTipoAmbiente;
using nfe::TdfTipoEmissao;
using nfe::TNFe;

namespace {

const char* const kCRLF = "\r\n";

// The layout values of one print: widths and prefixes by the printer's columns and tags.
class TLayout {
 public:
  // Reads the settings and the printer's columns once, so a setting changed after this point does
  // not reach the fields computed here. It keeps references, so both arguments must outlive the
  // layout.
  TLayout(const TDUZaZIvDANFeESCPOS& danfe, const TVUDaPosPrinter& impressora)
      : d_(danfe), p_(impressora) {
    // Width and prefix depend on the same setting and must change together: a condensed width
    // without the condensed tag would let lines overflow the paper.
    W = danfe.SuportaCondensado ? impressora.ColunasFonteCondensada() : impressora.ColunasFonteNormal();
    C = danfe.SuportaCondensado ? "<c>" : "";
    // Page mode places two regions side by side, so it needs condensed type, at least 48 columns
    // and a printer that does not reject the mp tag.
    modoPagina = danfe.SuportaCondensado && impressora.Colunas() >= 48 && !TagNaoSuportada(impressora, "<mp>");
  }

  // Columns available in the font that C selects; line breaking and spacing of condensed text
  // count against it.
  int W = 0;
  // Prefix repeated on the lines because a font tag sent earlier, such as fn, may have left
  // another font active; empty without condensed support.
  std::string C;
  bool modoPagina = false;

  // 1. The emitter, beside the printer's logo in page mode or under it.
  void Cabecalho(const nfe::TEmit& emit, std::vector<std::string>& r) const {
    const auto& e = emit.EnderEmit;
    const std::string ie = Dados(rtl::FormataIE(emit.IE, e.UF));
    const std::string cnpj = rtl::FormataCNPJouCPF(emit.CNPJCPF);
    const std::string fone = rtl::FormataFone(e.fone);
    const bool fantasia = !rtl::Trim(emit.xFant).empty() && d_.ImprimeNomeFantasia;
    if (modoPagina && d_.ImprimeLogoLateral) {
      // The text shares the paper with the logo, so it is broken at half the columns: 32 when W is
      // 64.
      const int w = W / 2;
      std::string t = C;
      if (fantasia) t += Quebrar("<n>" + Dados(emit.xFant) + " </n>", w);
      t += Quebrar("<n>" + Dados(emit.xNome) + "</n>" + " CNPJ:" + cnpj + " IE:" + ie, w) + kCRLF;
      std::string end = DadosTrim(e.xLgr);
      if (!e.nro.empty()) end += ", " + Dados(e.nro);
      end += " ";
      if (!e.xCpl.empty()) end += Dados(e.xCpl) + " ";
      if (!e.xBairro.empty()) end += Dados(e.xBairro) + " ";
      end += Dados(e.xMun) + "-" + Dados(e.UF) + " ";
      if (!e.fone.empty()) end += "<n>" + fone + "</n>";
      t += Quebrar(rtl::Trim(end), w);
      // The height has a floor of 250, so a short text still leaves room for the logo; a longer
      // text raises it. Both regions get the same value and so stay level.
      const int altura = std::max(250, p_.CalcularAlturaTexto(ContarLinhas(t)));
      // Page mode opens in this entry and closes at the end of the next one, so nothing may be
      // pushed between them. The logo takes 0 to 270 and the text the 325 after it.
      r.push_back("</zera><mp>" + p_.ConfigurarRegiaoModoPagina(0, 0, altura, 270) + "</logo>");
      r.push_back(p_.ConfigurarRegiaoModoPagina(270, 0, altura, 325) + t + "</mp>");
      return;
    }
    r.push_back("</zera></ce></logo>");
    if (fantasia) r.push_back("</ce>" + C + "<n>" + Dados(emit.xFant) + "</n>");
    r.push_back("</ce>" + C + Quebrar("CNPJ: " + cnpj + " <n>" + Dados(emit.xNome) + "</n>", W));
    const std::string end = DadosTrim(e.xLgr) + ", " + DadosTrim(e.nro) + " " + DadosTrim(e.xCpl) + " " +
                            DadosTrim(e.xBairro) + " " + DadosTrim(e.xMun) + "-" + DadosTrim(e.UF) + " " +
                            rtl::FormataCEP(e.CEP);
    r.push_back(C + Quebrar(rtl::Trim(end), W));
    // Without a phone the state registration stands alone, so no empty phone label is printed.
    if (e.fone.empty())
      r.push_back("</ce></fn>" + C + "I.E.: " + ie);
    else
      r.push_back("</ce></fn>" + C + Quebrar("Fone:<n>" + fone + "</n> I.E.:" + ie, W));
  }

  // 13. Homologation and contingency notices; fill "" builds them for the side column.
  std::string MensagensFiscais(const TNFe& nfe, const std::string& fill) const {
    // The contingency notice is set in the normal font, so it is measured with that font's columns
    // and not with W.
    const int N = p_.ColunasFonteNormal();
    std::string r;
    if (nfe.Ide.tpAmb == TdfTipoAmbiente::taHomologacao)
      r += "</ce>" + C + "<n>" +
           Quebrar("EMITIDA EM AMBIENTE DE HOMOLOGAÇÃO - SEM VALOR FISCAL", fill.empty() ? W / 2 : W) + "</n>" +
           kCRLF;
    // Depends on the protocol as well as on the emission type: once a contingency NFC-e has its
    // protocol, the notice is gone from later prints.
    if (nfe.Ide.tpEmis != TdfTipoEmissao::teNormal && rtl::Trim(nfe.procNFe.nProt).empty()) {
      const std::string texto = "EMITIDA EM CONTINGÊNCIA";
      // Three widths: half a normal line for the side column, a full normal line below 46 columns,
      // and otherwise expanded type measured in its own, smaller column count.
      if (fill.empty())
        r += "</ce></fn><n>" + Quebrar(texto, N / 2) + "</n>" + kCRLF;
      else if (N < 46)
        r += "</ce></fn><n>" + Quebrar(texto, N) + "</n>" + kCRLF;
      else
        r += "</ce></fn><e><n>" + Quebrar(texto, p_.ColunasFonteExpandida()) + "</n></e>" + kCRLF;
      // Only a non-empty fill reaches fill[0], which pads the text on both sides: equals signs
      // under the title, blanks next to the QR code.
      if (fill.empty())
        r += "</ce>" + C + "<n>Pendente de autorização</n>" + kCRLF;
      else
        r += C + "<n>" + rtl::PadCenter(" Pendente de autorização ", W, fill[0]) + "</n>" + kCRLF;
    }
    // Empty for a production document of normal emission; the stacked layout tests for this and
    // pushes no line.
    return r;
  }

  // 14.
  std::string Consumidor(const TNFe& nfe, int w) const {
    const auto& dest = nfe.Dest;
    const std::string doc = rtl::Trim(dest.CNPJCPF), estrangeiro = rtl::Trim(dest.idEstrangeiro);
    // With neither document the name and address are left out too, even if they are filled in.
    if (doc.empty() && estrangeiro.empty()) return C + "CONSUMIDOR NÃO IDENTIFICADO" + kCRLF;
    std::string id;
    // A foreign identification wins over a CPF or CNPJ. Otherwise the length decides: 11
    // characters or fewer print as CPF, 14 as CNPJ.
    if (!estrangeiro.empty())
      id = "CONSUMIDOR - Id. Estrangeiro " + Dados(estrangeiro);
    else if (rtl::Length(doc) <= 11)
      id = "CONSUMIDOR - CPF " + Dados(rtl::FormataCNPJouCPF(doc));
    else
      id = "CONSUMIDOR - CNPJ " + Dados(rtl::FormataCNPJouCPF(doc));
    std::string r = "</ce>" + C + "<n>" + Quebrar(id, w) + "</n> " + kCRLF;
    r += Quebrar(DadosTrim(dest.xNome), w) + kCRLF;
    const auto& e = dest.EnderDest;
    // The house number is used only with a street. The outer Trim reduces an address of blank
    // parts to nothing, and its line is then skipped.
    const std::string end =
        rtl::Trim(DadosTrim(e.xLgr) + " " + (rtl::Trim(e.xLgr).empty() ? "" : DadosTrim(e.nro)) + " " +
                  DadosTrim(e.xCpl) + " " + DadosTrim(e.xBairro) + " " + DadosTrim(e.xMun) + " " + DadosTrim(e.UF));
    if (!end.empty()) r += C + Quebrar(end, w) + kCRLF;
    return r;
  }

  // 15. lateral: the "|" marks of the Part become line breaks (side column) or blanks.
  std::string Identificacao(const TNFe& nfe, int w, bool lateral) const {
    const std::string sep = lateral ? kCRLF : " ";
    const std::string nProt = rtl::Trim(nfe.procNFe.nProt);
    // The bold closed at the end of this text is opened where the result is assembled below, so
    // the two pieces must stay paired.
    std::string t = "NFC-e nº " + NumeroComZeros(nfe.Ide.nNF, 9) + " Série " + NumeroComZeros(nfe.Ide.serie, 3) +
                    sep + DataHora(nfe.Ide.dEmi) + "</n>";
    // Which copy this is appears only while there is no protocol.
    if (nProt.empty()) t += sep + (d_.ViaConsumidor ? "Via Consumidor" : "Via Empresa");
    std::string r = "</ce>" + C + "<n>" + Quebrar(t, w) + kCRLF;
    // Only an offline NFC-e still without protocol omits this block; under other emission types
    // the label is printed even when the number is empty.
    if (!(nfe.Ide.tpEmis == TdfTipoEmissao::teOffLine && nProt.empty())) {
      r += C + Quebrar("<n>Protocolo de Autorização:</n>" + sep + Dados(nProt), w) + kCRLF;
      // A zero date means no receipt was recorded, so the date line is omitted.
      if (nfe.procNFe.dhRecbto != 0)
        r += C + Quebrar("<n>Data de Autorização</n>" + sep + DataHora(d_.Recebimento(nfe)), w) + kCRLF;
    }
    return r + "</fn>";
  }

  // 16.
  std::string ObservacoesFisco(const TNFe& nfe) const {
    std::string r;
    const std::string fisco = rtl::Trim(nfe.InfAdic.infAdFisco);
    // Semicolons in the stored text stand for line breaks: "A;B" prints on two lines.
    if (!fisco.empty()) r += C + Dados(rtl::ReplaceStr(fisco, ";", kCRLF)) + kCRLF;
    const std::string xMsg = rtl::Trim(nfe.procNFe.xMsg);
    if (!xMsg.empty()) r += C + Dados(xMsg) + kCRLF;
    return r;
  }

  // 11.
  void Rodape(std::vector<std::string>& r) const {
    if (!d_.Sistema().empty()) r.push_back("</ce>" + C + Quebrar(Dados(d_.Sistema()), W));
    if (!d_.Site().empty()) r.push_back("</ce>" + C + Quebrar(Dados(d_.Site()), W));
    // Must be the last entry of the receipt, since text pushed after it would land beyond the cut.
    r.push_back(p_.CortaPapel() ? "</corte>" : "</pular_linhas>");
  }

 private:
  // References, not copies: a layout lives only within the print that created it.
  const TDUZaZIvDANFeESCPOS& d_;
  const TVUDaPosPrinter& p_;
};

bool Branco(const std::string& s) { return rtl::Trim(s).empty(); }

// 3. One item: its line or two, its adjustments and, apart, its additional information.
void Item(const TDUZaZIvDANFeESCPOS& d, const TLayout& l, const TNFe& nfe, int indice, std::vector<std::string>& r) {
  const auto& det = *nfe.Det.Items(indice);
  const auto& p = det.Prod;
  const std::string num = NumeroComZeros(p.nItem, 3);
  const std::string codigo = Dados(d.ManterCodigo(p.cEAN, p.cProd));
  const std::string desc = Dados(d.ManterXProd(nfe, indice));
  const std::string qtd = d.FormatarQuantidade(p.qCom.ToDouble(), false);
  const std::string un = DadosTrim(p.uCom);
  const std::string unit = d.FormatarValorUnitario(p.vUnCom);
  const std::string total = Moeda(p.vProd);
  const int W = l.W;
  // With 8 characters before the description and 17 after it, a 48 column line leaves L = 48 - 8 -
  // 17 = 23. The max with 0 covers a code and values that alone fill the line.
  if (d.ImprimeEmUmaLinha()) {
    // The description fills what the line leaves: length(line with "[DesProd]") - 9 + L = W.
    const std::string antes = num + " " + codigo + " ";
    const std::string depois = " " + qtd + " " + un + " X " + unit + " " + total;
    std::string primeira = desc, resto;
    // A description can hold line breaks. Only its first line sits between code and values; the
    // rest follows below, indented by the length of the number and code so that it lines up with
    // the first.
    if (std::size_t q = desc.find("\r\n"); q != std::string::npos) {
      primeira = desc.substr(0, q);
      resto = desc.substr(q + 2);
    }
    const int L = W - rtl::Length(antes) - rtl::Length(depois);
    std::string linha = antes + rtl::PadRight(primeira, std::max(0, L)) + depois;
    if (!resto.empty()) {
      const std::string recuo(static_cast<std::size_t>(rtl::Length(antes)), ' ');
      linha += kCRLF + recuo + rtl::ReplaceStr(resto, kCRLF, std::string(kCRLF) + recuo);
    }
    r.push_back("</ae>" + l.C + linha);
  } else {
    r.push_back("</ae>" + l.C + num + " " + codigo + " " + desc);
    std::string segunda;
    // From 48 columns on, the fields before the bar take fixed places, 15 + 1 + 6 + 3 + 13 = 38,
    // which leaves 10 for the total on a 48 column line. Narrower paper has no room for that, so
    // bars separate the fields instead.
    if (W < 48)
      segunda = qtd + "|" + un + " X " + unit + "|" + total;
    else
      segunda = rtl::PadRight(qtd, 15) + " " + rtl::PadRight(un, 6) + " X " + rtl::PadRight(unit, 13) + "|" + total;
    r.push_back("</ae>" + l.C + Espacar(segunda, W));
  }
  if (d.ImprimeDescAcrescItem) {
    const Currency A = p.vSeg + p.vOutro;
    // Net value of the item: quantity times unit price, plus insurance, other charges and freight,
    // less the discount.
    const Currency liquido = Currency::FromDouble(p.qCom.ToDouble() * p.vUnCom) + A + p.vFrete - p.vDesc;
    const std::string vLiq = "|" + Moeda(liquido);
    // The net value goes only on the last adjustment line printed. For 2 x 10,00 with discount
    // 1,00 and freight 3,00, A is 0: the discount line omits it and the freight line shows 22,00.
    // An item without adjustments prints none of these lines.
    if (p.vDesc > 0)
      r.push_back("</ae>" + l.C +
                  Espacar("Desconto " + rtl::PadLeft(Moeda(p.vDesc, "-,0.00"), 15) + (A + p.vFrete > 0 ? "" : vLiq), W));
    if (p.vFrete > 0)
      r.push_back("</ae>" + l.C + Espacar("Frete " + rtl::PadLeft(Moeda(p.vFrete, "+,0.00"), 15) + (A > 0 ? "" : vLiq), W));
    if (A > 0) r.push_back("</ae>" + l.C + Espacar("Acréscimo " + rtl::PadLeft(Moeda(A, "+,0.00"), 15) + vLiq, W));
  }
  // Under the other settings of ExibeInforAdicProduto this line is not printed.
  if (d.ExibeInforAdicProduto == nfe::TinfAdcProd::infSeparadamente && !Branco(det.infAdProd))
    r.push_back(l.C + DadosTrim(det.infAdProd));
}

}  // namespace

TDUZaZIvDANFeESCPOS::TDUZaZIvDANFeESCPOS() = default;

TDUZaZIvDANFeESCPOS::~TDUZaZIvDANFeESCPOS() = default;

// Null when nothing is linked or the linked component is of another type. The event and voiding
// prints refuse null; the sale print passes it on to the URL and QR code functions.
nfe_services::TDUZaZIv* TDUZaZIvDANFeESCPOS::Componente() const {
  return dynamic_cast<nfe_services::TDUZaZIv*>(DUZaZIv());
}

// A given NF-e needs no linked component. Otherwise the component's first document is used, and
// its absence raises an exception. The result is a reference to the caller's or the component's
// document, which must stay alive until the print ends.
const TNFe& TDUZaZIvDANFeESCPOS::NFeAImprimir(const TNFe* ANFe) const {
  if (ANFe) return *ANFe;
  if (!DUZaZIv()) throw nfe::EDUZaZIvException("Componente DUZaZIv não atribuído");
  if (DUZaZIv()->QuantidadeNFe() == 0)
    throw nfe::EDUZaZIvException("XML da NFe não informado, obrigatório para o modelo ESCPOS");
  return DUZaZIv()->NFe(0);
}

// Called only once the document and the component's data are settled, so a failure there leaves
// the printer alone.
TVUDaPosPrinter& TDUZaZIvDANFeESCPOS::AtivarImpressora() {
  TVUDaPosPrinter& p = posPrinter_.Exigir();
  p.Ativar();
  return p;
}

// While Cancelada is set, the cancelled layout replaces the sale, and the NF-e is chosen there.
void TDUZaZIvDANFeESCPOS::ImprimirDANFE(const TNFe* ANFe) {
  if (Cancelada) {
    ImprimirDANFECancelado(ANFe);
    return;
  }
  ImprimirVenda(NFeAImprimir(ANFe));
}

// ImprimirVenda reads ImprimeItens from the object, so the setting is switched off for the call
// and put back on success and on exception alike. The NF-e is resolved before the switch, so a
// missing document leaves the setting untouched.
void TDUZaZIvDANFeESCPOS::ImprimirDANFEResumido(const TNFe* ANFe) {
  const TNFe& nfe = NFeAImprimir(ANFe);
  const bool itens = ImprimeItens;
  ImprimeItens = false;
  try {
    ImprimirVenda(nfe);
  } catch (...) {
    ImprimeItens = itens;
    throw;
  }
  ImprimeItens = itens;
}

void TDUZaZIvDANFeESCPOS::ImprimirVenda(const TNFe& nfe) {
  // What needs the component is settled before the printer is touched.
  const std::string urlConsulta = URLConsultaNFCe(nfe, Componente());
  const std::string qrCode = QRCodeNFCe(nfe, Componente());

  TVUDaPosPrinter& p = AtivarImpressora();
  const TLayout l(*this, p);
  const int W = l.W;
  const std::string& C = l.C;
  std::vector<std::string> r;
  // An estimate, not a limit: one item can push up to six entries (two lines, three adjustments,
  // its information), and the vector then grows.
  r.reserve(static_cast<std::size_t>(nfe.Det.Count()) * 4 + 40);

  l.Cabecalho(nfe.Emit, r);

  // 2. Title.
  r.push_back("</ce>" + C + "<n>" + Quebrar("Documento Auxiliar da Nota Fiscal de Consumidor Eletrônica", W) + "</n>");
  if (std::string m = l.MensagensFiscais(nfe, "="); !Branco(m)) r.push_back(m);

  // 3. Items.
  if (ImprimeItens) {
    r.push_back("</ae>" + C + Espacar("#|Código|Descrição|Qtde|Un|Valor unit.|Valor total", W));
    for (int i = 0; i < nfe.Det.Count(); ++i) Item(*this, l, nfe, i, r);
  }

  // 4. Totals.
  const auto& tot = nfe.Total.ICMSTot;
  // Expanded characters take two columns, so only half the width may be filled: W 48 gives EW 24,
  // while W 42 keeps 42 and plain type.
  const bool expandido = W >= 46;
  const int EW = expandido ? W / 2 : W;
  const std::string eOn = expandido ? "<e>" : "", eOff = expandido ? "</e>" : "";
  // When the items show their own adjustments, the word total tells these sums apart from them.
  const std::string sufixo = ImprimeDescAcrescItem ? " total" : "";
  // Decides which amount is emphasised. Without adjustments the total is large and there is no
  // amount to pay line; with them the total is plain and the amount to pay is large.
  const bool ajustado = tot.vDesc > 0 || tot.vOutro + tot.vFrete + tot.vSeg > 0;
  // Products and services are summed: 100,00 and 20,00 give 120,00, before discount and charges.
  const std::string valorTotal = "Valor total R$|" + Moeda(tot.vProd + nfe.Total.ISSQNtot.vServ);
  // Counts the item entries, not the units sold: one item of quantity 5 counts as 1.
  r.push_back(C + Espacar("Qtde. total de itens|" + NumeroComZeros(nfe.Det.Count(), 3), W));
  if (ajustado)
    r.push_back(C + Espacar(valorTotal, W));
  else
    r.push_back("</ae>" + C + eOn + Espacar(valorTotal, EW) + eOff);
  if (tot.vDesc > 0) r.push_back(C + Espacar("Desconto" + sufixo + "|" + Moeda(tot.vDesc, "-,0.00"), W));
  if (tot.vOutro + tot.vSeg > 0)
    r.push_back(C + Espacar("Acréscimo" + sufixo + "|" + Moeda(tot.vOutro + tot.vSeg, "+,0.00"), W));
  if (tot.vFrete > 0) r.push_back(C + Espacar("Frete" + sufixo + "|" + Moeda(tot.vFrete, "+,0.00"), W));
  if (ajustado) r.push_back("</ae>" + C + eOn + Espacar("Valor a Pagar R$|" + Moeda(tot.vNF), EW) + eOff);

  // 5. Payments.
  r.push_back(C + Espacar("FORMA DE PAGAMENTO | VALOR PAGO R$", W));
  for (int i = 0; i < nfe.pag.Count(); ++i) {
    const auto& pag = *nfe.pag.Items(i);
    r.push_back(C + Espacar(Dados(ManterDescricaoPagamentos(pag)) + "|" + Moeda(pag.vPag), W));
  }
  // The change recorded in the NF-e comes first, then the vTroco set on this object; if neither is
  // positive, no line is printed.
  const Currency troco = nfe.pag.vTroco > 0 ? nfe.pag.vTroco : vTroco;
  if (troco > 0) r.push_back(C + Espacar("Troco R$|" + Moeda(troco), W));

  // 6. Key.
  r.push_back("</ce>" + C + "<n>Consulte pela Chave de Acesso em</n>");
  r.push_back("</ce>" + C + Quebrar(Dados(urlConsulta), W));
  r.push_back("</ce>" + C + Quebrar(ChaveEmGrupos(nfe.infNFe.ID), W));

  // 8. Consumer, identification and QR code.
  const std::string qr = LinhaQRCode(qrCode, p.ConfigQRCode().LarguraModulo);
  if (l.modoPagina && ImprimeQRCodeLateral) {
    r.push_back(" ");
    // The whole side text is put together first, because its number of lines helps to set the
    // height of the regions.
    const std::string texto = std::string(kCRLF) + l.Consumidor(nfe, W / 2) + l.Identificacao(nfe, W / 2, true) +
                              l.ObservacoesFisco(nfe) + l.MensagensFiscais(nfe, "");
    const int h = p.CalcularAlturaQRCodeAlfaNumM(qrCode);
    // Both regions take the taller of QR code and text, so neither is cut off.
    const int altura = std::max(AlturaRegiaoQRCode(p, qrCode), p.CalcularAlturaTexto(ContarLinhas(texto)));
    // Centres the QR code in the left 270, taking half of h as its width: h = 200 gives (270 -
    // 100) / 2 = 85, and a region 185 wide. For h above 540 the max keeps the margin at 0.
    const int esquerda = std::max(0, 270 - h / 2) / 2;
    // Opens page mode, which the next entry closes; the two must stay adjacent.
    r.push_back("<mp>" + p.ConfigurarRegiaoModoPagina(esquerda, 0, altura, 270 - esquerda) + qr);
    r.push_back(p.ConfigurarRegiaoModoPagina(270, 0, altura, 325) + texto + "</mp>");
  } else {
    r.push_back(l.Consumidor(nfe, W));
    r.push_back(l.Identificacao(nfe, W, false));
    // Observations and notices are pushed only when they hold text, so no blank entries appear
    // before the QR code.
    if (std::string o = l.ObservacoesFisco(nfe); !Branco(o)) r.push_back(o);
    if (std::string m = l.MensagensFiscais(nfe, " "); !Branco(m)) r.push_back(m);
    r.push_back(qr);
  }

  // 9. Taxpayer's observations.
  if (ImprimeInfContr)
    for (int i = 0; i < nfe.InfAdic.obsCont.Count(); ++i) {
      const auto& o = *nfe.InfAdic.obsCont.Items(i);
      r.push_back(C + Dados(rtl::ReplaceStr(rtl::Trim(o.xCampo) + ": " + rtl::Trim(o.xTexto), ";", kCRLF)));
    }
  // Not subject to ImprimeInfContr, which governs only the obsCont entries above.
  if (const std::string cpl = rtl::Trim(nfe.InfAdic.infCpl); !cpl.empty())
    r.push_back(C + Dados(rtl::ReplaceStr(cpl, ";", kCRLF)));

  // 10. Taxes.
  if (const std::string tributos = TributosNFCe(*this, nfe); !tributos.empty()) r.push_back(C + Quebrar(tributos, W));

  l.Rodape(r);
  ImprimirLinhas(p, r, NumCopias());
  // Kept as a copy for a later voiding print, and only after the lines were sent: an exception
  // earlier leaves the previous emitter in place.
  ultimoEmitente_ = nfe.Emit;
}

void TDUZaZIvDANFeESCPOS::ImprimirDANFECancelado(const TNFe* ANFe) { ImprimirEvento(ANFe); }

void TDUZaZIvDANFeESCPOS::ImprimirEVENTO(const TNFe* ANFe) { ImprimirEvento(ANFe); }

// Serves both the cancelled DANFE and the event print. The component is required even when an NF-e
// is given, because the event batch comes from it.
void TDUZaZIvDANFeESCPOS::ImprimirEvento(const TNFe* ANFe) {
  const TNFe& nfe = NFeAImprimir(ANFe);
  auto* componente = Componente();
  if (!componente) throw nfe::EDUZaZIvException("Componente DUZaZIv não atribuído");
  const nfe_services::TEventoNFe& eventos = componente->EventoNFe();
  const std::string qrCode = QRCodeNFCe(nfe, componente);

  TVUDaPosPrinter& p = AtivarImpressora();
  const TLayout l(*this, p);
  const std::string& C = l.C;
  std::vector<std::string> r;
  l.Cabecalho(nfe.Emit, r);

  // An empty batch does not stop the print: emitter, consumer, QR code and protocol still come
  // out, without the event's sections.
  const bool temEvento = eventos.Evento.Count() > 0;
  if (temEvento) {
    // Only the first event of the batch is printed.
    const auto& ev = *eventos.Evento.Items(0);
    const auto& inf = ev.InfEvento;
    const auto& ret = ev.RetInfEvento;
    // Pads the label to 11 columns so the values line up: "Evento:" has 7 characters and gets 4
    // blanks.
    auto campo = [](const std::string& rotulo, const std::string& valor) { return rtl::PadRight(rotulo, 11) + valor; };
    r.push_back("</fn></ce><n>Nota Fiscal para Consumidor Final</n>");
    r.push_back("Número: " + NumeroComZeros(nfe.Ide.nNF, 9) + " Série: " + NumeroComZeros(nfe.Ide.serie, 3));
    r.push_back("Emissão: " + DataHora(nfe.Ide.dEmi) + "</n>");
    if (nfe.Total.ICMSTot.vNF > 0) r.push_back("Valor Documento: R$ " + Moeda(nfe.Total.ICMSTot.vNF) + "</n>");
    r.push_back(" ");
    r.push_back(C + "CHAVE ACESSO");
    r.push_back(ChaveEmGrupos(nfe.infNFe.ID));
    r.push_back("</linha_simples>");
    r.push_back("</fn><n>EVENTO</n>");
    r.push_back("</fn></ae>" + campo("Evento:", inf.TipoEvento()));
    r.push_back(campo("Descrição:", Dados(inf.DescEvento())));
    r.push_back(campo("Orgão:", std::to_string(inf.cOrgao())));
    r.push_back(campo("Ambiente:", ret.tpAmb == TdfTipoAmbiente::taProducao ? "PRODUCAO"
                                                                            : "HOMOLOGAÇÃO - SEM VALOR FISCAL"));
    r.push_back(campo("Emissão:", DataHora(inf.dhEvento)));
    r.push_back(campo("Sequencia:", std::to_string(inf.nSeqEvento)));
    r.push_back(campo("Versão:", Dados(inf.versaoEvento)));
    r.push_back(campo("Status:", Dados(ret.xMotivo)));
    r.push_back(campo("Protocolo:", Dados(ret.nProt)));
    r.push_back(campo("Registro:", DataHora(ret.dhRegEvento)));
    r.push_back("</linha_simples>");
  }

  r.push_back(l.Consumidor(nfe, l.W));

  if (temEvento) {
    const auto& det = eventos.Evento.Items(0)->InfEvento.detEvento;
    // A justification takes precedence, so at most one of the two sections is printed; with both
    // empty there is none.
    if (!det.xJust.empty()) {
      r.push_back("</linha_simples>");
      r.push_back("</fn></ce><n>JUSTIFICATIVA</n>");
      r.push_back("</fn></ae>" + Dados(det.xJust));
    } else if (!det.xCorrecao.empty()) {
      r.push_back("</linha_simples>");
      r.push_back("</fn></ce><n>CORREÇÃO</n>");
      r.push_back("</fn></ae>" + Dados(det.xCorrecao));
    }
  }

  std::string qr = "</fn></linha_simples>" + std::string(kCRLF) + "</ce>Consulta via leitor de QR Code" + kCRLF +
                   LinhaQRCode(qrCode, p.ConfigQRCode().LarguraModulo) + kCRLF + C + "Protocolo de Autorização" +
                   kCRLF + C + DadosTrim(nfe.procNFe.nProt) + " ";
  // A zero receipt date leaves the protocol number alone on its line.
  if (nfe.procNFe.dhRecbto != 0) qr += DataHora(Recebimento(nfe));
  qr += "</fn>" + std::string(kCRLF) + "</linha_simples>";
  r.push_back(qr);

  l.Rodape(r);
  ImprimirLinhas(p, r, NumCopias());
  ultimoEmitente_ = nfe.Emit;
}

// Prints the component's voiding answer. The NF-e serves only to supply the emitter: the given
// one's, else that of the component's first document, else the last one printed.
void TDUZaZIvDANFeESCPOS::ImprimirINUTILIZACAO(const TNFe* ANFe) {
  auto* componente = Componente();
  if (!ANFe && !DUZaZIv()) throw nfe::EDUZaZIvException("Componente DUZaZIv não atribuído");
  std::optional<nfe::TEmit> emitente;
  if (ANFe)
    emitente = ANFe->Emit;
  else if (DUZaZIv()->QuantidadeNFe() > 0)
    emitente = DUZaZIv()->NFe(0).Emit;
  else
    emitente = ultimoEmitente_;
  // Checked even when an NF-e was given, since the answer belongs to the component; a linked
  // component of another type also ends here.
  if (!componente) throw nfe::EDUZaZIvException("Componente DUZaZIv não atribuído");
  const nfe_services::TRetInutNFe& ret = componente->InutNFe().RetInutNFe;
  TVUDaPosPrinter& p = posPrinter_.Exigir();

  const TLayout l(*this, p);
  const std::string& C = l.C;
  std::vector<std::string> r;
  r.push_back("</ce>" + C + "<n>" + Quebrar("INUTILIZAÇÃO DE NUMERAÇÃO DA NF-E", l.W) + "</n>");
  r.push_back("</ae> Não possui valor fiscal, simples representação do fato indicado abaixo.");
  r.push_back("CONSULTE A AUTENTICIDADE NO SITE DA SEFAZ AUTORIZADORA");
  r.push_back("</linha_simples>");
  // With no emitter from the three sources the heading is skipped and the voiding data still
  // prints.
  if (emitente) {
    l.Cabecalho(*emitente, r);
    r.push_back("</linha_simples>");
  }
  // The 18 columns fit the longest label, "NUM. INUTILIZADA:" with 17 characters, and one blank.
  auto campo = [](const std::string& rotulo, const std::string& valor) { return rtl::PadRight(rotulo, 18) + valor; };
  r.push_back("</fn></ce><n>INUTILIZAÇÃO</n>");
  r.push_back("</fn></ae>" + campo("ÓRGÃO:", std::to_string(ret.cUF)));
  r.push_back(campo("AMBIENTE:", ret.tpAmb == TdfTipoAmbiente::taProducao ? "PRODUÇÃO" : "HOMOLOGAÇÃO - SEM VALOR FISCAL"));
  r.push_back(campo("ANO:", std::to_string(ret.ano)));
  r.push_back(campo("MODELO:", std::to_string(ret.Modelo)));
  r.push_back(campo("SERIE:", std::to_string(ret.Serie)));
  // The range is shown by both ends, so a single voided number appears twice, as in "10 a 10".
  r.push_back(campo("NUM. INUTILIZADA:", std::to_string(ret.nNFIni) + " a " + std::to_string(ret.nNFFin)));
  r.push_back(campo("STATUS:", std::to_string(ret.cStat) + " - " + Dados(ret.xMotivo)));
  r.push_back(campo("NÚM. PROTOCOLO:", Dados(ret.nProt) + " " + DataHora(ret.dhRecbto)));
  r.push_back("</linha_simples>");
  if (!ret.xJust.empty()) {
    r.push_back("</fn></ce><n>JUSTIFICATIVA</n>");
    r.push_back("</fn></ae>" + Dados(ret.xJust));
    r.push_back("</linha_simples>");
  }
  l.Rodape(r);
  ImprimirLinhas(p, r, NumCopias());
}

// Prints the caller's lines unchanged between a reset and the closing cut or feed. The number of
// copies comes from AVias, not from NumCopias, and no TLayout is involved, so width and font are
// up to the caller.
void TDUZaZIvDANFeESCPOS::ImprimirRelatorio(const std::vector<std::string>& ATexto, int AVias, bool ACortaPapel,
                                             bool ALogo) {
  TVUDaPosPrinter& p = posPrinter_.Exigir();
  std::vector<std::string> r;
  // Two more than the text: the opening entry and the closing one.
  r.reserve(ATexto.size() + 2);
  r.push_back("</zera>" + std::string(ALogo ? "</ce></logo>" : "") + "</ae>");
  r.insert(r.end(), ATexto.begin(), ATexto.end());
  r.push_back(ACortaPapel ? "</corte>" : "</pular_linhas>");
  ImprimirLinhas(p, r, AVias, true);
}

}  // namespace edoc::print
