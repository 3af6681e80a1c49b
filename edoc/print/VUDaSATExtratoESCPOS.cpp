/*
 * Composes the CF-e extract as a list of tagged printer lines and sends it to the receipt printer
 * in one job. The public print methods let the base class fix the documents and the layout, then
 * Imprimir has a short-lived TComposicao build the lines section by section. Whether the logo and
 * the QR code stand beside their text depends on the settings and on the printer's support for
 * page mode, and is decided once, in the constructor. The plain-text variant uses the same
 * composition with regions off and strips the tags at the end.
 */
#include "edoc/print/VUDaSATExtratoESCPOS.h"

#include <algorithm>

#include "edoc/frame/EROReVIzException.h"
#include "edoc/frame/dfAuxiliar.h"
#include "edoc/frame/dfConversao.h"
#include "edoc/sat/VUDaSATClass.h"
#include "platform/rtl/FormatBR.h"
#include "platform/rtl/StrUtils.h"
#include "platform/rtl/System.h"

namespace edoc::print {

namespace rtl = platform::rtl;
using edoc::frame::NumeroComZeros;
using edoc::frame::TdfTipoAmbiente;
using sat::TCFe;
using sat::TCFeCanc;
using sat::TVUDaSATExtratoLayOut;

namespace {

const char* const kCRLF = "\r\n";

// The document formatted as CNPJ (14 digits) or CPF.
std::string Documento(const std::string& doc) { return Dados(rtl::FormataCNPJouCPF(doc)); }

// The layout of one extract: widths by the printer, the documents, the layout chosen.
class TComposicao {
 public:
  // K marks the cancellation layout and steers most sections. The sale must already be set in e,
  // since it is dereferenced here.
  TComposicao(const TVUDaSATExtratoESCPOS& e, const TVUDaPosPrinter& p, bool comoTexto)
      : e_(e), p_(p), cfe_(*e.CFe()), K(e.LayOut() == TVUDaSATExtratoLayOut::lCancelamento) {
    C = p.ColunasFonteCondensada();
    N = p.ColunasFonteNormal();
    E = p.ColunasFonteExpandida();
    // Plain text has no regions: their settings would stay behind as numbers.
    const bool mp = !comoTexto && !TagNaoSuportada(p, "<mp>");
    logoLateral = !p.ConfigLogo().IgnorarLogo && e.ImprimeLogoLateral && mp;
    // True only when the QR code is printed at all, so sections that leave the consumer and SAT
    // data to the side text can rely on that text being written.
    qrLateral = e.ImprimeQRCode && e.ImprimeQRCodeLateral && mp;
    code128c = !TagNaoSuportada(p, "<code128c>");
    // Stays null in the sale layouts, so code that uses canc_ has to be guarded by K.
    if (K) canc_ = e.CFeCanc();
  }

  std::vector<std::string> Compor() {
    const auto layout = e_.LayOut();
    Cabecalho();
    if (layout == TVUDaSATExtratoLayOut::lCompleto) Itens();
    Totais();
    if (!K) {
      Pagamentos();
      ObservacoesFisco();
      Entrega();
      ObservacoesContribuinte(layout == TVUDaSATExtratoLayOut::lCompleto);
    }
    ChaveEQRCode();
    if (K) Cancelamento();
    Rodape();
    // The lines are moved out, so an instance serves for one composition.
    return std::move(r_);
  }

 private:
  void L(std::string linha) { r_.push_back(std::move(linha)); }

  std::string Endereco() const {
    const auto& e = cfe_.Emit.EnderEmit;
    std::string t = DadosTrim(e.xLgr);
    if (!e.nro.empty()) t += ", " + Dados(e.nro);
    t += " ";
    if (!e.xCpl.empty()) t += Dados(e.xCpl) + " ";
    if (!e.xBairro.empty()) t += Dados(e.xBairro) + " ";
    return t + Dados(e.xMun) + "-" + edoc::frame::CodigoUFToUF(cfe_.ide.cUF) + " " + rtl::FormataCEP(e.CEP);
  }

  // 1.
  void Cabecalho() {
    const auto& emit = cfe_.Emit;
    const std::string fant = Dados(emit.xFant), nome = Dados(emit.xNome);
    if (logoLateral) {
      std::string t;
      if (!rtl::Trim(emit.xFant).empty()) t += fant + kCRLF;
      t += nome + kCRLF + Endereco();
      // Half the condensed columns less two, to fit the right-hand region: 48 columns give 22.
      t = Quebrar(t, C / 2 - 2);
      // Bold goes in after wrapping, so the text being wrapped holds no tags. The issuer's legal
      // name is highlighted when there is no trade name.
      t = frame::TROReVIzReport::AplicaTag(t, rtl::Trim(emit.xFant).empty() ? nome : fant, "<n>");
      // The region is at least 230 high and grows with the number of wrapped lines. Both regions
      // get the same height: the logo from 0 with width 290, the text from 290 with width 325.
      const int altura = std::max(230, p_.CalcularAlturaTexto(ContarLinhas(t)));
      L("</zera><mp>" + p_.ConfigurarRegiaoModoPagina(0, 0, altura, 290) + "</logo>");
      L(p_.ConfigurarRegiaoModoPagina(290, 0, altura, 325) + "</ae><c>" + t + "</mp>");
    } else {
      L("</zera></ce></logo>");
      L("<n>" + fant + "</n>");
      L("<c>" + nome);
      L(Quebrar(Endereco(), C));
    }
    std::string doc = "</ce><c>CNPJ:" + rtl::FormataCNPJouCPF(emit.CNPJ) + " IE:" + DadosTrim(emit.IE);
    const std::string im = rtl::Trim(emit.IM);
    // A municipal registration of "0" counts as absent.
    if (!im.empty() && im != "0") doc += " IM:" + Dados(im);
    L(doc);
    const bool homologacao = cfe_.ide.tpAmb == TdfTipoAmbiente::taHomologacao;
    // Test documents show zeros instead of their number. A cancellation shows its own number, not
    // the sale's: 123 becomes 000123.
    const std::string numero = homologacao ? "000000" : NumeroComZeros(K ? canc_->ide.nCFe : cfe_.ide.nCFe, 6);
    L("</ce><c><n>EXTRATO No. <e>" + numero + "</e>" + " do CUPOM FISCAL ELETRÔNICO - SAT</n>");
    if (K) {
      L("</ce></fn><n>CANCELAMENTO</n>");
      L("<c><n>DADOS DO CUPOM FISCAL ELETRÔNICO CANCELADO</n>");
    }
    if (homologacao) {
      L("</ce></fn>");
      L(" = T E S T E =");
      L(" ");
      for (int i = 0; i < 3; ++i) L(std::string(static_cast<std::size_t>(N), '>'));
      L(" ");
    }
    // With the QR code at the side, the consumer is printed beside it by ChaveEQRCode, so it is
    // left out here.
    if (!qrLateral) {
      const std::string documento = rtl::Trim(cfe_.Dest.CNPJCPF), nomeDest = rtl::Trim(cfe_.Dest.xNome);
      bool imprimiu = false;
      if (e_.ImprimeCPFNaoInformado || !documento.empty()) {
        L("</ae><c></linha_simples>");
        L("CPF/CNPJ do Consumidor: " + (documento.empty() ? std::string("CONSUMIDOR NÃO IDENTIFICADO") : Documento(documento)));
        imprimiu = true;
      }
      if (!nomeDest.empty()) {
        L("Razão Social/Nome: " + Dados(nomeDest));
        imprimiu = true;
      }
      // Closes the block only if something was printed in it. A cancellation goes straight to its
      // total without this rule.
      if (imprimiu && !K) L("</linha_simples>");
    }
  }

  // 2.
  void Itens() {
    L("</ae><c>" + Espacar("#|COD|DESC|QTD|UN|VL UN R$|(VL TR R$)*|VL ITEM R$", C));
    L("</linha_simples>");
    const auto& casas = e_.CasasDecimais();
    for (int i = 0; i < cfe_.Det.Count(); ++i) {
      const auto& det = *cfe_.Det.Items(i);
      const auto& p = det.Prod;
      const std::string num = NumeroComZeros(det.nItem, 3);
      const std::string codigo =
          e_.ImprimeCodigoEan && !rtl::Trim(p.cEAN).empty() ? DadosTrim(p.cEAN) : DadosTrim(p.cProd);
      const std::string desc = DadosTrim(p.xProd);
      // Raw holds the quantity in ten-thousandths, so a zero remainder means a whole number: 2 is
      // raw 20000 and prints as "2", while 1.5 is raw 15000 and goes through the mask.
      const std::string qtd = p.qCom.Raw() % 10000 == 0 ? std::to_string(p.qCom.Trunc())
                                                         : rtl::FormataRealBR(p.qCom, casas.MaskqCom());
      const std::string un = DadosTrim(p.uCom);
      // Fuel has three decimals in its unit price, whatever mask is configured.
      const std::string unit = rtl::FormataRealBR(p.vUnCom, p.EhCombustivel ? ",0.000" : casas.MaskvUnCom());
      const auto vTrib = det.Imposto.vItem12741;
      const std::string trib = vTrib > 0 ? " (" + Moeda(vTrib) + ") " : " ";
      const std::string total = Moeda(p.vProd);
      if (e_.ImprimeEmUmaLinha) {
        const std::string antes = num + " " + codigo + " ";
        const std::string depois = " " + qtd + " " + un + " X " + unit + trib + total;
        // The description gets the columns the other fields leave. With 64 columns, "001
        // 7891234567895 " takes 18 and " 2 UN X 5,00 10,00" another 18, leaving 28. The max below
        // keeps a negative rest from reaching PadRight.
        const int largura = C - rtl::Length(antes) - rtl::Length(depois);
        L("</ae><c>" + antes + rtl::PadRight(desc, std::max(0, largura)) + depois);
      } else {
        L("</ae><c>" + num + " " + codigo + " " + desc);
        std::string segunda;
        // Under 48 columns the fields are just spread over the line. From 48 on, quantity, unit
        // and price are padded to 15, 6 and 13, so that they line up from one item to the next.
        if (C < 48)
          segunda = qtd + "|" + un + " X " + unit + "|" + trib + total;
        else
          segunda = rtl::PadRight(qtd, 15) + " " + rtl::PadRight(un, 6) + " X " + rtl::PadRight(unit, 13) + "|" + trib +
                    total;
        L("</ae><c>" + Espacar(segunda, C));
      }
      bool ajustes = false;
      // Prints one adjustment and records that the item had one, which decides on the blank line
      // after it.
      auto ajuste = [&](const std::string& texto) {
        L("</ae><c>" + Espacar(texto, C));
        ajustes = true;
      };
      if (e_.ImprimeDescAcrescItem) {
        if (p.vDesc > 0) ajuste("desconto sobre item|" + Moeda(p.vDesc, "-,0.00"));
        if (p.vOutro > 0) ajuste("acréscimo sobre item|" + Moeda(p.vOutro, "+,0.00"));
        if (p.vRatDesc > 0) ajuste("rateio de desconto sobre subtotal|" + Moeda(p.vRatDesc, "-,0.00"));
        if (p.vRatAcr > 0) ajuste("rateio de acréscimo sobre subtotal|" + Moeda(p.vRatAcr, "+,0.00"));
      }
      // The ISSQN deduction does not depend on ImprimeDescAcrescItem.
      if (det.Imposto.ISSQN.vDeducISSQN > 0) {
        ajuste("dedução para ISSQN|" + Moeda(det.Imposto.ISSQN.vDeducISSQN, "-,0.00"));
        ajuste("base de cálculo ISSQN|" + Moeda(det.Imposto.ISSQN.vBC));
      }
      // Separates an adjusted item from the next; the last item gets no blank line, and items
      // without adjustments stay close together.
      if (ajustes && i < cfe_.Det.Count() - 1) L(" ");
    }
  }

  // 3.
  void Totais() {
    const auto& t = cfe_.Total;
    if (K) {
      // The amount is the cancelled sale's total, and the breakdown below is skipped.
      L("</ae></fn><n>TOTAL R$</n> " + Moeda(t.vCFe));
      return;
    }
    // Additions and discounts on items are netted: 5.00 less 2.00 prints as +3,00, and 2.00 less
    // 5.00 as -3,00. The sign comes from the mask, which is why the absolute value is formatted.
    const auto d = t.ICMSTot.vOutro - t.ICMSTot.vDesc;
    const auto& s = t.DescAcrEntr;
    L("</ae><c> ");
    // The gross total appears only when an adjustment follows that sets it apart from the final
    // total.
    if (d != 0 || s.vDescSubtot != 0 || s.vAcresSubtot != 0) L(Espacar("Total Bruto de Itens|" + Moeda(t.ICMSTot.vProd), C));
    if (d != 0)
      L(Espacar("Total de descontos/acréscimos sobre item|" + Moeda(d.Abs(), d >= 0 ? "+,0.00" : "-,0.00"), C));
    if (s.vDescSubtot > 0) L(Espacar("Desconto sobre subtotal|" + Moeda(s.vDescSubtot, "-,0.00"), C));
    if (s.vAcresSubtot > 0) L(Espacar("Acréscimo sobre subtotal|" + Moeda(s.vAcresSubtot, "+,0.00"), C));
    // Spaced to the expanded font's columns, because the line prints in that font; condensed
    // columns would make it too wide.
    L("</ae></fn><e>" + Espacar("TOTAL R$|" + Moeda(t.vCFe), E) + "</e>");
  }

  // 4.
  void Pagamentos() {
    L("</ae></fn> ");
    for (int i = 0; i < cfe_.Pagto.Count(); ++i) {
      const auto& mp = *cfe_.Pagto.Items(i);
      L(Espacar(edoc::frame::CodigoMPToDescricao(mp.cMP) + "|" + Moeda(mp.vMP), N));
    }
    if (cfe_.Pagto.vTroco > 0) L(Espacar("Troco R$|" + Moeda(cfe_.Pagto.vTroco), N));
  }

  // 5. The observations are in InfAdic up to layout 0.07 and at the document's level from 0.08.
  void ObservacoesFisco() {
    const std::vector<std::string> linhas = ObservacoesFiscoCFe(cfe_);
    if (linhas.empty()) return;
    L("</ae><c> ");
    for (const std::string& l : linhas) L(Dados(l));
  }

  // 6.
  void Entrega() {
    const auto& e = cfe_.Entrega;
    // The state alone does not count as an address: without any of these five fields nothing is
    // printed.
    if (rtl::Trim(e.xLgr + e.nro + e.xCpl + e.xBairro + e.xMun).empty()) return;
    std::string t = "ENDEREÇO DE ENTREGA: " + Dados(e.xLgr) + " ";
    if (!e.nro.empty()) t += ", " + Dados(e.nro);
    t += " ";
    if (!e.xCpl.empty()) t += Dados(e.xCpl) + " ";
    if (!e.xBairro.empty()) t += Dados(e.xBairro) + " ";
    t += Dados(e.xMun) + "-" + Dados(e.UF);
    L("</ae><c> ");
    // The heading is made bold after wrapping, as with the issuer's name.
    L(frame::TROReVIzReport::AplicaTag(Quebrar(t, C), "ENDEREÇO DE ENTREGA:", "<n>"));
  }

  // 7.
  void ObservacoesContribuinte(bool completo) {
    const std::string cpl = rtl::Trim(cfe_.InfAdic.infCpl);
    const bool olho = e_.ImprimeMsgOlhoNoImposto && cfe_.Total.vCFeLei12741 > 0;
    if (cpl.empty() && !olho) return;
    L("</ae></fn> ");
    L("OBSERVAÇÕES DO CONTRIBUINTE");
    // Semicolons are turned into line breaks before wrapping, so each part starts on a line of its
    // own.
    if (!cpl.empty()) L("<c>" + Quebrar(Dados(rtl::ReplaceStr(cpl, ";", kCRLF)), C));
    // With the side QR code this note is part of the text beside it, so it is not repeated here.
    if (completo && !qrLateral) L("<c>*Valor aproximado dos tributos do item");
    if (olho) {
      L("<c>" + Espacar("Valor aproximado dos tributos deste cupom R$|<n>" + Moeda(cfe_.Total.vCFeLei12741) + "</n>", C));
      L("(conforme Lei Fed. 12.741/2012)");
    }
  }

  // The key in groups (digits only when that is too wide), or two plain halves.
  void Chave(const std::string& id, const std::string& prefixo, bool podeDividir) {
    std::string t = ChaveEmGrupos(id);
    // A 44-digit key in groups of four takes 54 characters. With 48 columns it falls back to the
    // 44 bare digits; with 42 even those do not fit, and it is split into halves of 22 if the
    // caller allows it.
    if (rtl::Length(t) > C) t = edoc::frame::ApenasDigitos(id);
    if (podeDividir && rtl::Length(t) > C) {
      L(Dados(id.substr(0, 22)));
      L(Dados(id.size() > 22 ? id.substr(22, 22) : ""));
    } else {
      L(prefixo + t);
    }
  }

  void Barras(const std::string& id, bool umaLinha) {
    const std::string tipo = code128c ? "code128c" : "code128";
    auto barra = [&](const std::string& dados) { L("<" + tipo + ">" + Dados(dados) + "</" + tipo + ">"); };
    if (umaLinha) {
      barra(id);
    } else {
      // CODE-128 subset C packs digits in pairs, and 22 is even, so both halves of a 44-digit key
      // fit it. A key of 22 characters or fewer leaves the second half empty.
      barra(id.substr(0, 22));
      barra(id.size() > 22 ? id.substr(22, 22) : "");
    }
  }

  // The QR code beside its text (left region by the estimate, height as the real symbol needs) or alone.
  void QRCode(const std::string& conteudo, const std::string& lateral, int alturaTexto) {
    const std::string qr = LinhaQRCode(conteudo);
    if (!qrLateral) {
      L(qr);
      if (!K && !e_.MsgAppQRCode.empty()) L("</ce><c>" + Quebrar(Dados(e_.MsgAppQRCode), C));
      return;
    }
    const int h = p_.CalcularAlturaQRCodeAlfaNumM(conteudo);
    // The taller of symbol and text sets the height of both regions, so neither is cut.
    const int altura = std::max(AlturaRegiaoQRCode(p_, conteudo), alturaTexto);
    // Centres the symbol in the left 290, taking half of h as its width. For h = 200 the margin is
    // (290 - 100) / 2 = 95 and the region 195 wide; from h = 580 on the margin is 0.
    const int esquerda = std::max(0, 290 - h / 2) / 2;
    L("<mp>" + p_.ConfigurarRegiaoModoPagina(esquerda, 0, altura, 290 - esquerda) + qr);
    L(p_.ConfigurarRegiaoModoPagina(290, 0, altura, 325) + "</ce><c>" + lateral + "</mp>");
  }

  // 8.
  void ChaveEQRCode() {
    const std::string serie = SerieSAT(cfe_.ide.nserieSAT);
    const std::string emissao = DataHoraCFe(cfe_.ide.DataHoraEmissao());
    if (qrLateral) {
      L(" ");
    } else {
      if (!K) L("</fn></linha_simples>");
      L("</ce></fn>SAT No. <n>" + serie + "</n>");
      L(emissao);
    }
    const std::string& id = cfe_.infCFe.ID;
    Chave(id, "</ce><c>", true);
    Barras(id, ChaveEmUmaLinha(rtl::Length(id)));
    // Nothing is lost by leaving here: without a QR code qrLateral is false, so the consumer and
    // the SAT number have already been printed as ordinary lines.
    if (!e_.ImprimeQRCode) return;
    const std::string documento = rtl::Trim(cfe_.Dest.CNPJCPF);
    const std::string conteudo = sat::TVUDaSATExtratoClass::CalcularConteudoQRCode(
        id, cfe_.ide.DataHoraEmissao(), cfe_.Total.vCFe, documento, cfe_.ide.assinaturaQRCODE);
    // Stays empty unless the QR code has text at its side; QRCode then ignores it.
    std::string t;
    if (qrLateral) {
      std::string nome = DadosTrim(cfe_.Dest.xNome);
      if (nome.empty() && documento.empty() && e_.ImprimeCPFNaoInformado) nome = "NÃO IDENTIFICADO";
      if (!documento.empty() || !nome.empty())
        t += "Consumidor: " + Documento(documento) + (!documento.empty() && !nome.empty() ? " - " : "") + nome + kCRLF;
      t += "No.Série do SAT:" + serie + kCRLF + emissao + kCRLF;
      if (!e_.MsgAppQRCode.empty()) t += kCRLF + Dados(e_.MsgAppQRCode) + kCRLF;
      if (!K) t += std::string(kCRLF) + "*Valor aproximado dos tributos do item";
      t = Quebrar(t, C / 2 - 2);
      t = frame::TROReVIzReport::AplicaTag(t, "Consumidor:", "<n>");
      t = frame::TROReVIzReport::AplicaTag(t, "No.Série do SAT:", "<n>");
    }
    QRCode(conteudo, t, p_.CalcularAlturaTexto(ContarLinhas(t)));
  }

  bool ChaveEmUmaLinha(int tamanhoChave) const {
    switch (e_.ImprimeChaveEmUmaLinha) {
      case TAutoSimNao::rSim: return true;
      case TAutoSimNao::rNao: return false;
      // The bars need the key's length plus two columns of the normal font: a 44-character key
      // goes on one line from 46 columns up, and is halved on a printer with 42.
      case TAutoSimNao::rAuto: return code128c && N - 2 >= tamanhoChave;
    }
    return false;
  }

  // 9.
  void Cancelamento() {
    // Runs only under K, when canc_ is set. From here on the key, SAT number and date are the
    // cancellation's; those of the sale were printed by ChaveEQRCode.
    const auto& c = *canc_;
    const std::string serie = SerieSAT(c.ide.nserieSAT);
    const std::string emissao = DataHoraCFe(c.ide.DataHoraEmissao());
    L("</fn></linha_simples>");
    L("</ce><n>DADOS DO CUPOM FISCAL ELETRÔNICO DE CANCELAMENTO</n>");
    if (!qrLateral) {
      L("SAT No. <n>" + serie + "</n>");
      L(emissao);
    }
    const std::string& id = c.infCFe.ID;
    Chave(id, "<c>", false);
    const bool umaLinha = e_.ImprimeChaveEmUmaLinha == TAutoSimNao::rSim ||
                          (e_.ImprimeChaveEmUmaLinha == TAutoSimNao::rAuto && code128c);
    Barras(id, umaLinha);
    if (!e_.ImprimeQRCode) return;
    const std::string conteudo = sat::TVUDaSATExtratoClass::CalcularConteudoQRCode(
        id, c.ide.DataHoraEmissao(), c.Total.vCFe, rtl::Trim(c.Dest.CNPJCPF), c.ide.assinaturaQRCODE);
    std::string t;
    if (qrLateral)
      t = frame::TROReVIzReport::AplicaTag(Quebrar("No.Série do SAT:" + serie + kCRLF + emissao, C / 2),
                                           "No.Série do SAT:", "<n>");
    // Zero for the text height leaves the height of the regions to the symbol.
    QRCode(conteudo, t, 0);
  }

  // 10.
  void Rodape() {
    const std::string sistema = rtl::Trim(e_.Sistema()), site = rtl::Trim(e_.Site());
    if (!sistema.empty() || !site.empty()) {
      L("</linha_simples>");
      // The dash appears only between two filled values.
      L("</ce><c>" + Quebrar(Dados(sistema + (!sistema.empty() && !site.empty() ? " - " : "") + site), C));
    }
    L(p_.CortaPapel() ? "</corte>" : "</pular_linhas>");
  }

  // References to the caller's objects: the instance must not outlive the extract, the printer or
  // the documents.
  const TVUDaSATExtratoESCPOS& e_;
  const TVUDaPosPrinter& p_;
  const TCFe& cfe_;
  const TCFeCanc* canc_ = nullptr;
  const bool K;
  int C = 0, N = 0, E = 0;
  bool logoLateral = false, qrLateral = false, code128c = false;
  std::vector<std::string> r_;
};

}  // namespace

TVUDaSATExtratoESCPOS::TVUDaSATExtratoESCPOS() = default;

TVUDaSATExtratoESCPOS::~TVUDaSATExtratoESCPOS() = default;

std::vector<std::string> TVUDaSATExtratoESCPOS::Compor(const TVUDaPosPrinter& impressora, bool comoTexto) const {
  return TComposicao(*this, impressora, comoTexto).Compor();
}

void TVUDaSATExtratoESCPOS::Imprimir() {
  TVUDaPosPrinter& p = posPrinter_.Exigir();
  p.Ativar();
  // The lines are complete before ImprimirLinhas runs, so an error while composing leaves the
  // printer's buffer untouched.
  ImprimirLinhas(p, Compor(p), NumCopias());
}

void TVUDaSATExtratoESCPOS::ImprimirExtrato(const TCFe* ACFe) {
  // The base call comes first because it sets the document and layout that Compor reads.
  TVUDaSATExtratoClass::ImprimirExtrato(ACFe);
  Imprimir();
}

void TVUDaSATExtratoESCPOS::ImprimirExtratoResumido(const TCFe* ACFe) {
  TVUDaSATExtratoClass::ImprimirExtratoResumido(ACFe);
  Imprimir();
}

void TVUDaSATExtratoESCPOS::ImprimirExtratoCancelamento(const TCFe* ACFe, const TCFeCanc* ACFeCanc) {
  TVUDaSATExtratoClass::ImprimirExtratoCancelamento(ACFe, ACFeCanc);
  Imprimir();
}

std::string TVUDaSATExtratoESCPOS::GerarImpressaoFiscalMFe(const TCFe* ACFe) {
  if (!ACFe && !VUDaSAT()) throw sat::EVUDaSATErro("Nenhum CFe carregado na memória");
  TVUDaSATExtratoClass::ImprimirExtrato(ACFe);
  // Covers a CF-e that is there but has no key, after the base has chosen the document.
  if (CFe()->infCFe.ID.empty()) throw sat::EVUDaSATErro("Nenhum CFe carregado na memória");
  const TVUDaPosPrinter& p = posPrinter_.Exigir();
  const bool qr = ImprimeQRCode;
  // Compor reads this public setting, so it is switched off for the call and put back on both the
  // normal and the failing path. Turning it off also disables the side layout, so the consumer and
  // SAT number come out as ordinary lines.
  ImprimeQRCode = false;
  std::vector<std::string> linhas;
  try {
    linhas = Compor(p, true);
  } catch (...) {
    ImprimeQRCode = qr;
    throw;
  }
  ImprimeQRCode = qr;
  std::string texto;
  for (const auto& l : linhas) texto += l + kCRLF;
  // Tags are removed from the joined text, after composing is over, so the same lines serve
  // printing and plain text.
  return TVUDaPosPrinter::RemoverTags(texto);
}

}  // namespace edoc::print
