// NF-e / NFC-e XML writer: document frame and every group of infNFe.
#include "edoc/nfe/TNFeW.h"

#include <string_view>

#include "edoc/frame/TGerador.h"
#include "edoc/frame/TSignature.h"
#include "edoc/frame/dfAuxiliar.h"
#include "edoc/frame/dfUtil.h"
#include "platform/dfe/DFeUtil.h"
#include "platform/dfe/TDFeSSL.h"
#include "platform/rtl/TextLines.h"

namespace edoc::nfe {

using frame::TdfTipoCampo;
using frame::TGerador;

namespace {

// Declared on nfeProc and again on NFe, so the NFe element carries its own namespace and can be
// checked or cut out without the wrapper. AssinaturaConfere depends on that, since it verifies
// only the text from NFe onward.
constexpr const char* kNamespaceNFe = "http://www.portalfiscal.inf.br/nfe";
// Ends in a blank so that the limit can be appended directly: kMaximo + "500" reads "... - Máximo
// 500". Alerts built with it don't stop the writing, so the surplus elements are still in the XML.
constexpr const char* kMaximo = "Número de ocorrências maior que o máximo permitido - Máximo ";
constexpr const char* kInvalido = "Conteúdo inválido";

using platform::rtl::Trim;

// A text of blanks alone counts as blank here, while the plain empty() tests elsewhere in the
// writers take it as content. Swapping one for the other changes which groups appear in the
// document.
bool Blank(std::string_view s) { return Trim(s).empty(); }

// Turns the Id "NFe" + key into the bare key, which is how the file name, the key comparison and
// the signature URI get at it. Formatted values such as a CFOP "5.102" come out as "5102".
std::string Digits(std::string_view s) { return frame::ApenasDigitos(s); }

// A text read as a whole number (surrounding blanks allowed); 0 when it is not one.
long long IntDef(std::string_view text) { return platform::rtl::StrToInt64Def(Trim(text), 0); }

// "ISENTO" stays as it is; any other registration is reduced to its digits.
bool Isento(std::string_view ie) { return Trim(ie) == "ISENTO"; }
// The exact word matters: " ISENTO " is recognised after trimming, but "isento" in lower case is
// not and is reduced to its digits, which leaves an empty text.
std::string IEParaXML(std::string_view ie) { return Isento(ie) ? "ISENTO" : Digits(ie); }

// Strictly above zero: zero and negative amounts both count as not filled in. Optional groups hang
// on this test, so a group whose amounts are all negative is left out.
bool Positivo(Currency v) { return v > Currency(0); }
// Tests each value on its own and not the sum, so {-5, 5} gives true. An empty list gives false.
// Some writers below test Positivo(a + b) instead, where the same pair would cancel out and give
// false.
bool AlgumPositivo(std::initializer_list<Currency> values) {
  for (Currency v : values)
    if (v > Currency(0)) return true;
  return false;
}

// Field calls of one group writer, with the writer's rate rule.
struct Escrita {
  // Borrowed, not owned. The group writers build an Escrita on the stack around the writer's
  // generator, so one must not be kept beyond the call that made it.
  TGerador& g;
  // Copied from Usar_tcDe4 when the helper is built. GerarXml sets that flag from the layout
  // version before it calls any group writer; only Rate reads it.
  bool de4;

  // min and max bound the size of the content, and occ tells whether the field is required (1) or
  // may be left out (0). With parse false the text is meant to go out without XML escaping, which
  // only the CDATA form of the QR code asks for.
  void Str(std::string_view id, std::string_view tag, int min, int max, int occ,
           const std::string& v, std::string_view desc, bool parse = true, std::string_view attr = "") {
    g.wCampo(TdfTipoCampo::tcStr, id, tag, min, max, occ, v, desc, parse, attr);
  }
  void Esp(std::string_view id, std::string_view tag, int min, int max, int occ,
           const std::string& v, std::string_view desc) {
    g.wCampo(TdfTipoCampo::tcEsp, id, tag, min, max, occ, v, desc);
  }
  void Int(std::string_view id, std::string_view tag, int min, int max, int occ, long long v,
           std::string_view desc) {
    g.wCampo(TdfTipoCampo::tcInt, id, tag, min, max, occ, static_cast<int>(v), desc);
  }
  // The width is fixed at 10 characters, the length of a date such as 2024-01-31. Hor does the
  // same with 8 for a time such as 10:30:00.
  void Dat(std::string_view id, std::string_view tag, int occ, TDateTime v, std::string_view desc) {
    g.wCampo(TdfTipoCampo::tcDat, id, tag, 10, 10, occ, frame::Variant::Data(v), desc);
  }
  void Hor(std::string_view id, std::string_view tag, int occ, TDateTime v, std::string_view desc) {
    g.wCampo(TdfTipoCampo::tcHor, id, tag, 8, 8, occ, frame::Variant::Data(v), desc);
  }
  void Dec(TdfTipoCampo t, std::string_view id, std::string_view tag, int min, int max, int occ,
           Currency v, std::string_view desc) {
    g.wCampo(t, id, tag, min, max, occ, v, desc);
  }
  void Real(TdfTipoCampo t, std::string_view id, std::string_view tag, int min, int max, int occ,
            double v, std::string_view desc) {
    g.wCampo(t, id, tag, min, max, occ, v, desc);
  }
  // Amount: two decimals, 1-15 digits.
  void Val(std::string_view id, std::string_view tag, int occ, Currency v, std::string_view desc) {
    Dec(TdfTipoCampo::tcDe2, id, tag, 1, 15, occ, v, desc);
  }
  // Rate: four decimals from layout 3.10, else two.
  void Rate(std::string_view id, std::string_view tag, int occ, Currency v, std::string_view desc) {
    // The maximum shrinks together with the decimals: 100.0000 has seven digits and 100.00 has
    // five. Rates that keep two decimals in every layout must not come through here; they call Dec
    // directly.
    if (de4)
      Dec(TdfTipoCampo::tcDe4, id, tag, 1, 7, occ, v, desc);
    else
      Dec(TdfTipoCampo::tcDe2, id, tag, 1, 5, occ, v, desc);
  }
  void Alerta(std::string_view id, std::string_view tag, std::string_view desc, std::string_view msg) {
    g.wAlerta(id, tag, desc, msg);
  }
  // Opens an element and has to be matched by a Fecha with the same name. The tag may carry
  // attributes in its text, as "det nItem=..." does elsewhere, but the closing call gets the bare
  // name.
  void Grupo(std::string_view tag, std::string_view id = "") { g.wGrupo(tag, id, true); }
  // The closing tag is the same generator call with "/" in front and no ID. The field level is not
  // put back by it, which is why writers that go on after a nested group set IDNivel themselves.
  void Fecha(std::string_view tag) { g.wGrupo("/" + std::string(tag), "", true); }
};

// The infNFe element of a document text, "<infNFe" through "</infNFe>"; empty when absent.
std::string_view TextoInfNFe(std::string_view xml) {
  // The prefix also matches "<infNFeSupl", but infNFe stands before it in a document. Where only
  // the supplement exists, the closing "</infNFe>" is not found and the result is empty, not a
  // wrong slice.
  const std::size_t inicio = xml.find("<infNFe");
  // The end is searched from the start position on. With no start, npos is carried into fim, so a
  // single test on the next line covers both failures.
  const std::size_t fim = inicio == std::string_view::npos ? inicio : xml.find("</infNFe>", inicio);
  // The 9 is the length of "</infNFe>", so the closing tag is part of the slice. The result is a
  // view into the argument and is valid only while that text lives; RegistrarInfNFeAssinado even
  // takes its offset from the data pointers.
  return fim == std::string_view::npos ? std::string_view() : xml.substr(inicio, fim + 9 - inicio);
}

}  // namespace

// Remembers what infNFe looked like when it was signed: a digest of its bytes and whether it was
// indented. GerarXml uses the layout to write the same form again, and AssinaturaConfere compares
// the digest to decide whether the signature may stay.
void RegistrarInfNFeAssinado(TNFe& n, std::string_view xmlAssinado) {
  const std::string_view inf = TextoInfNFe(xmlAssinado);
  TInfNFeAssinado& a = n.infNFeAssinado;
  // Wipes the whole record, Signature and DigestValue included, so nothing of an earlier document
  // lingers. Whoever fills those two fields must do so after this call.
  a = TInfNFeAssinado{};
  // Set even if the digest below is not taken. A registered document with an empty Resumo still
  // goes through the check in GerarXml, but by full verification of the signature and not by
  // comparing bytes.
  a.Registrado = true;
  // The canonical form of infNFe takes in the namespaces declared above it: only when those are
  // the ones this writer declares do the same bytes mean the same signed content.
  const std::size_t antes = inf.empty() ? 0 : static_cast<std::size_t>(inf.data() - xmlAssinado.data());
  // Only prefixed declarations ("xmlns:") count; the default xmlns="..." of NFe or nfeProc lets
  // the digest be taken. Returning here leaves Resumo empty and Identado at its default, so a
  // later write cannot take the shortcut on equal bytes.
  if (inf.empty() || xmlAssinado.substr(0, antes).find("xmlns:") != std::string_view::npos) return;
  // Taken over the raw bytes from "<infNFe" to "</infNFe>", not over a canonical form. A single
  // changed blank gives another digest, and the check then falls back to verifying the signature
  // itself.
  a.Resumo = platform::dfe::SHA1(inf);
  // One line break anywhere inside infNFe is taken as indented layout. A break within a field's
  // own text would count too.
  a.Identado = inf.find('\n') != std::string_view::npos;
}

// The document is held by reference and must outlive the writer. Generating is not read-only:
// GerarChave stores the Id, the check digit and the numeric code in a new document, and
// TextoDaAssinatura fills in the signature's URI.
TNFeW::TNFeW(TNFe& nfe) : nfe_(nfe), gerador_(std::make_unique<TGerador>()) {
  gerador_->IgnorarTagNivel = "|?xml version|NFe xmlns|infNFe versao|obsCont|obsFisco|";
  gerador_->Opcoes.QuebraLinha = ";";
}

// Defined here, where TGerador.h is included, because unique_ptr must see the complete type to
// destroy it.
TNFeW::~TNFeW() = default;

// For an Id of "NFe" and 44 digits the name is the 44 digits and "-nfe.xml". On a new document the
// Id exists only after GerarChave has run, so the name should be asked for after GerarXml.
std::string TNFeW::ObterNomeArquivo() const { return Digits(nfe_.infNFe.ID) + "-nfe.xml"; }

// Composes the access key from the fields, then either stores it in a new document or, for one
// that was read with an Id, keeps the existing key. ChaveNFe is set in both cases; GerarGrupoIde
// and GerarGrupoInfRespTec take it from there.
void TNFeW::GerarChave() {
  // When the avulsa group has a CNPJ, that one goes into the key in place of the emitter's.
  // GerarGrupoAvulsa writes its group on the same condition, so the two must change together.
  std::string documento = Blank(nfe_.Avulsa.CNPJ) ? nfe_.Emit.CNPJCPF : nfe_.Avulsa.CNPJ;
  // The emission type goes through its text code because the key needs the code's number, and the
  // position of a value in the enum need not be the same number.
  int tpEmis = static_cast<int>(IntDef(TipoEmissaoToStr(nfe_.Ide.tpEmis)));
  ChaveNFe = frame::ComporChaveAcesso(nfe_.Ide.cUF, nfe_.Ide.dEmi, documento, nfe_.Ide.serie,
                                      nfe_.Ide.nNF, tpEmis, nfe_.Ide.cNF, nfe_.Ide.modelo);
  // A read document keeps its key: one that the fields no longer make is only pointed out.
  if (nfe_.Leitura.Lida && !Digits(nfe_.infNFe.ID).empty()) {
    // The alert shows the key that the fields would give. It also makes GerarXml return false,
    // although the document is written in full with the key it came with.
    if (Digits(nfe_.infNFe.ID) != ChaveNFe)
      gerador_->wAlerta("A03", "Id", "Chave de acesso",
                        "Chave de acesso não confere com os campos da NF-e [" + ChaveNFe + "]");
    // From here on the stored key is the valid one: the cNF field and the CSRT hash are derived
    // from it, so they agree with the Id even if the fields have drifted.
    ChaveNFe = Digits(nfe_.infNFe.ID);
    // Leaves before the assignments below, so Id, cDV and cNF of a read document stay untouched.
    return;
  }
  nfe_.infNFe.ID = "NFe" + ChaveNFe;
  // The check digit is the last of the key's digits. It is taken from the key and not computed
  // again, so the field cannot disagree with the Id.
  nfe_.Ide.cDV = static_cast<int>(IntDef(ChaveNFe.substr(ChaveNFe.size() - 1)));
  // The eight digits from position 35 are the numeric code: before them stand UF (2), year and
  // month (4), CNPJ (14), model (2), series (3), number (9) and emission type (1), which add up to
  // 35. Reading it back makes field and key agree.
  nfe_.Ide.cNF = static_cast<int>(IntDef(ChaveNFe.substr(35, 8)));
}

// Writes the whole document into the generator's ArquivoFormatoXML. A false result means that
// there are alerts, not that there is no XML: the text is complete either way and the reasons are
// in ListaDeAlertas.
bool TNFeW::GerarXml() {
  TGerador& g = *gerador_;
  // Must come before GerarChave, whose key mismatch alert would otherwise be wiped. Alerts of an
  // earlier run would make this one return false.
  g.ListaDeAlertas.clear();

  bool ok = true;
  // The version decides which fields, tags and decimals the groups use, so the three members set
  // from it have to be in place before the first group is written.
  versaoDF_ = DblToVersaoDF(ok, nfe_.infNFe.Versao());
  Usar_tcDe4 = versaoDF_ >= TdfVersaoDF::ve310;
  // Compares the version number itself and not the enum. The writers use it for what changed at
  // 2.00, such as CM3 becoming cilin.
  antes200_ = nfe_.infNFe.Versao() < 2;
  // VersaoStr gives the attribute text, versao="4.00". Its first eight characters are versao=" so
  // the four from position 8 are "4.00", the form the TXT layout is looked up by.
  Versao = nfe_.infNFe.VersaoStr().substr(8, 4);

  g.TextosLidos = nfe_.Leitura.Textos;
  // Has to run before infNFe is opened, since the Id is an attribute of that tag, and before ide,
  // which writes the numeric code and the check digit.
  GerarChave();

  g.LayoutArquivoTXT.clear();
  if (opcoes_.GerarTXTSimultaneamente) g.LayoutArquivoTXT = platform::rtl::SplitLines(ObterLayoutTXT(Versao));
  // Emptied so that a second call does not append to the first result. The offsets taken below are
  // sizes of this text.
  g.ArquivoFormatoXML.clear();
  g.ArquivoFormatoTXT.clear();

  // The nfeProc wrapper and the protocol go together and depend only on the protocol number.
  // Without one the root element is NFe.
  const bool comProtocolo = !nfe_.procNFe.nProt.empty();
  if (comProtocolo)
    g.wGrupo("nfeProc " + nfe_.infNFe.VersaoStr() + " xmlns=\"" + kNamespaceNFe + "\"", "", true);
  // Marks where NFe begins, behind a possible nfeProc header. AssinaturaConfere cuts the text here
  // so that the wrapper takes no part in the check.
  const std::size_t inicioNFe = g.ArquivoFormatoXML.size();
  g.wGrupo(std::string("NFe xmlns=\"") + kNamespaceNFe + "\"", "", true);
  // A signed infNFe is written in the form it was signed in, indented or not.
  const bool assinar = GerarTagSignature();
  const TInfNFeAssinado& assinado = nfe_.infNFeAssinado;
  // Only when a signature is going to be written and the signed form is on record is the old
  // layout restored and the signature checked afterwards. A new document skips both.
  const bool formaAssinada = assinar && assinado.Registrado;
  const bool identar = g.Opcoes.IdentarXML;
  // Line breaks and indentation are part of what a signature covers. A document signed on one line
  // would lose its signature if it were written indented, whatever the current option says.
  if (formaAssinada) g.Opcoes.IdentarXML = assinado.Identado;
  g.wGrupo("infNFe " + nfe_.infNFe.VersaoStr() + " Id=\"" + nfe_.infNFe.ID + "\"", "A01", true);
  GerarGruposInfNFe();
  g.wGrupo("/infNFe", "", true);
  // The option is put back before the supplement, because only infNFe has to repeat the signed
  // layout. Leaving it changed would also affect the next document.
  g.Opcoes.IdentarXML = identar;
  // The supplement stands between infNFe and Signature and lies outside the signed element, so a
  // change in it does not break the signature.
  GerarInfNFeSupl();
  const std::size_t inicioAssinatura = g.ArquivoFormatoXML.size();
  // Kept even when no signature is written, so the position between the supplement and "</NFe>" is
  // known either way.
  posicaoAssinatura_ = inicioAssinatura;
  if (assinar) GerarSignature();
  const std::size_t fimAssinatura = g.ArquivoFormatoXML.size();
  // NFe is closed before the check because the check reads the text from its opening tag to the
  // end as a document of its own. The protocol must not be there yet.
  g.wGrupo("/NFe", "", true);
  // A signature is never left over content it does not sign: the caller signs again.
  if (formaAssinada && !AssinaturaConfere(inicioNFe)) {
    // Only the closing NFe tag follows the signature at this moment, so the two offsets still hold
    // and the erase joins the supplement to "</NFe>". Writing the protocol first would not move
    // them, but it would spoil the check above.
    g.ArquivoFormatoXML.erase(inicioAssinatura, fimAssinatura - inicioAssinatura);
    g.wAlerta("ZZ01", "Signature", "Assinatura XML da NF-e",
              "Assinatura removida: o conteúdo de infNFe não é mais o que foi assinado; assine novamente");
  }
  if (comProtocolo) {
    GerarProtNFe();
    g.wGrupo("/nfeProc", "", true);
  }
  g.gtAjustarRegistros(nfe_.infNFe.ID);
  return g.ListaDeAlertas.empty();
}

// The calls follow the order in which the layout expects the groups; an XML schema sequence
// rejects the same elements in another order. Most optional groups decide for themselves whether
// they have content, and the conditions here cover the rest.
void TNFeW::GerarGruposInfNFe() {
  GerarGrupoIde();
  GerarGrupoEmit();
  GerarGrupoAvulsa();
  const bool nfce = nfe_.Ide.modelo == 65;
  // Outside NFC-e the recipient is written unless the document was read without one. An NFC-e gets
  // the group only when the buyer has a CNPJ/CPF or a foreign document, or lives abroad (UF "EX").
  if ((!nfce && !nfe_.Leitura.SemDest) || !nfe_.Dest.CNPJCPF.empty() || !nfe_.Dest.idEstrangeiro.empty() ||
      nfe_.Dest.EnderDest.UF == "EX")
    GerarGrupoDest();
  GerarGrupoRetirada();
  GerarGrupoEntrega();
  GerarGrupoAutXML();
  GerarGrupoDet();
  GerarGrupoTotal();
  GerarGrupoTransp();
  GerarGrupoCobr();
  // From 4.00 payment goes into every model. In 3.00 and 3.10 it belongs only to the models other
  // than 55, which is why the model is tested in the second half alone.
  if (versaoDF_ >= TdfVersaoDF::ve400 || (versaoDF_ >= TdfVersaoDF::ve300 && nfe_.Ide.modelo != 55))
    GerarGrupoPag();
  if (versaoDF_ >= TdfVersaoDF::ve400) GerarGrupoInfIntermed();
  GerarGrupoInfAdic();
  GerarGrupoExporta();
  GerarGrupoCompra();
  GerarGrupoCana();
  if (versaoDF_ >= TdfVersaoDF::ve400) GerarGrupoInfRespTec();
}

// ---------------------------------------------------------------------------------------------
// Closing of the document: NFC-e supplement, signature, protocol.

void TNFeW::GerarInfNFeSupl() {
  const TinfNFeSupl& supl = nfe_.infNFeSupl;
  // The QR code decides for the group: without it a filled urlChave is not written either.
  if (supl.qrCode.empty()) return;
  Escrita w{*gerador_, Usar_tcDe4};
  w.Grupo("infNFeSupl", "ZX01");
  // The version 1 address carries "&" in its query, so it goes in a CDATA section; any other text
  // is escaped, so nothing in it can break the document.
  std::string qrCode = Trim(supl.qrCode);
  // An address with "?p=" carries a single parameter and needs no CDATA. Anything else is treated
  // as the older form with several parameters joined by "&".
  if (qrCode.find("?p=") == std::string::npos) {
    // Inside CDATA only "]]>" and characters XML forbids could break the text: the first is split
    // across two sections; controls and anything outside ASCII (an address is ASCII) become blanks.
    std::string dados;
    // Works byte by byte, so a letter of two bytes in UTF-8 becomes two blanks.
    for (size_t i = 0; i < qrCode.size(); ++i) {
      const unsigned char c = static_cast<unsigned char>(qrCode[i]);
      // For "a]]>b" the result is "a]]", the end of the section, the start of a new one, then
      // ">b". The closing mark is never whole inside one section, and a parser joins the two back
      // to the original text.
      if (qrCode.compare(i, 3, "]]>") == 0) {
        dados += "]]]]><![CDATA[>";
        // Two here and one from the loop skip the three characters just replaced.
        i += 2;
      } else if ((c < 0x20 && c != '\t' && c != '\n' && c != '\r') || c >= 0x80) {
        dados += ' ';
      } else {
        dados += static_cast<char>(c);
      }
    }
    // Written without escaping, because the text is already protected by the section; escaping
    // would turn the section's own marks into plain text.
    w.Str("ZX02", "qrCode", 100, 600, 1, "<![CDATA[" + dados + "]]>",
          "Texto com o QR-Code impresso no DANFE NFC-e.", false);
  } else {
    w.Str("ZX02", "qrCode", 100, 600, 1, qrCode, "Texto com o QR-Code impresso no DANFE NFC-e.");
  }
  if (versaoDF_ >= TdfVersaoDF::ve400)
    w.Str("ZX03", "urlChave", 21, 85, 1, supl.urlChave,
          "URL de consulta por chave de acesso a ser impressa no DANFE NFC-e");
  w.Fecha("infNFeSupl");
}

// ---------------------------------------------------------------------------------------------
// Identification and parties.

void TNFeW::GerarGrupoIde() {
  Escrita w{*gerador_, Usar_tcDe4};
  const TIde& ide = nfe_.Ide;
  // The issuing state is needed only for the time offset: comFuso asks the rule for this state at
  // the given moment.
  const std::string uf = frame::CodigoUFToUF(ide.cUF);
  // A time read from a text keeps the offset it was written with; a new one takes the rule's.
  auto comFuso = [&](TDateTime momento, const std::string& lido) {
    // The local time has 19 characters, as in 2024-01-31T10:00:00, and the offset six, as in
    // -03:00. Together they are the 25 that the fields below demand.
    return frame::DataHoraToISO(momento) +
           (lido.empty() ? frame::FusoHorarioDaUF(uf, momento, gerador_->Opcoes.TimeZoneConf) : lido);
  };
  const TLeituraNFe& lida = nfe_.Leitura;
  // Layout 3.00 changes three things in this group: dates carry time and offset, new indicators
  // appear, and the referenced documents move from the middle to the end.
  const bool desde300 = versaoDF_ >= TdfVersaoDF::ve300;

  w.Grupo("ide", "B01");
  w.Int("B02", "cUF", 2, 2, 1, ide.cUF, "Código do UF (Unidade da Federação)");
  if (!frame::ValidarCodigoUF(ide.cUF))
    w.Alerta("B02", "cUF", "Código do UF (Unidade da Federação)", kInvalido);
  // Taken from the key and not from ide.cNF, so field and key agree also for a read document whose
  // key was kept. Zeros fill it to eight places: 123 becomes 00000123.
  w.Str("B03", "cNF", 8, 8, 1, frame::NumeroComZeros(frame::CodigoNumericoDaChave(ChaveNFe), 8),
        "Número da Nota Fiscal Eletrônica");
  w.Str("B04", "natOp", 1, 60, 1, ide.natOp, "Descrição da Natureza da Operação");
  // The payment indicator leaves this group at 4.00; from then on GerarGrupoPag writes it for each
  // payment.
  if (versaoDF_ < TdfVersaoDF::ve400)
    w.Str("B05", "indPag", 1, 1, 1, IndicadorPagamentoToStr(ide.indPag), "Indicador da forma de pagamento");
  w.Int("B06", "mod", 2, 2, 1, ide.modelo, "Modelo");
  w.Int("B07", "serie", 1, 3, 1, ide.serie, "Série do Documento Fiscal");
  w.Int("B08", "nNF", 1, 9, 1, ide.nNF, "Número do Documento Fiscal");
  if (!desde300) {
    w.Dat("B09", "dEmi", 1, ide.dEmi, "Data de emissão");
    w.Dat("B10", "dSaiEnt", 0, ide.dSaiEnt, "Data de saída ou entrada da mercadoria/produto");
    // A date of 0 stands for not given, and a time without its date is not written.
    if (ide.dSaiEnt != 0)
      w.Hor("B10a", "hSaiEnt", 0, ide.hSaiEnt, "Hora de saída ou entrada da mercadoria/produto");
  } else {
    w.Str("B09", "dhEmi", 25, 25, 1, comFuso(ide.dEmi, lida.FusoEmi), "Data de emissão");
    // The exit time goes out only in model 55 and only if there is a date, so an NFC-e with
    // dSaiEnt filled does not show it.
    if (ide.modelo == 55 && ide.dSaiEnt != 0)
      w.Str("B10", "dhSaiEnt", 25, 25, 0, comFuso(ide.dSaiEnt, lida.FusoSaiEnt),
            "Data de saída ou entrada da mercadoria/produto");
  }
  w.Str("B11", "tpNF", 1, 1, 1, TipoNFeToStr(ide.tpNF), "Tipo do Documento Fiscal");
  if (desde300) w.Str("B11a", "idDest", 1, 1, 1, DestinoOperacaoToStr(ide.idDest), "Destino da Operação");
  w.Int("B12", "cMunFG", 7, 7, 1, ide.cMunFG, "Código do Município FG");
  if (!frame::ValidarMunicipio(ide.cMunFG)) w.Alerta("B12", "cMunFG", "Código do Município FG", kInvalido);
  // Before 3.00 the references stand between cMunFG and tpImp. The second call, just before the
  // group closes, serves the later layouts; the two conditions exclude each other, so the
  // references appear once.
  if (!desde300) GerarGrupoNFref();
  // The reference groups may have moved the level to their own IDs. It is set back so that the
  // fields after them count as part of ide again.
  gerador_->IDNivel = "B01";
  w.Str("B21", "tpImp", 1, 1, 1, TipoImpressaoToStr(ide.tpImp), "Formato de Impressão do Documento Auxiliar");
  w.Str("B22", "tpEmis", 1, 1, 1, TipoEmissaoToStr(ide.tpEmis), "Forma de Emissão do DF-e");
  // In a new document this is the digit GerarChave took from the key; in a read one it is the
  // value it came with.
  w.Int("B23", "cDV", 1, 1, 1, ide.cDV, "Digito Verificador");
  w.Str("B24", "tpAmb", 1, 1, 1, TipoAmbienteToStr(ide.tpAmb), "Identificação do Ambiente");
  w.Str("B25", "finNFe", 1, 1, 1, FinalidadeNFeToStr(ide.finNFe), "Finalidade de emissão da NFe");
  if (desde300) {
    w.Str("B25a", "indFinal", 1, 1, 1, ConsumidorFinalToStr(ide.indFinal),
          "Indicador de Operação com Consumidor Final");
    w.Str("B25b", "indPres", 1, 1, 1, PresencaCompradorToStr(ide.indPres),
          "Indicador de Presença do Consumidor Final");
  }
  if (versaoDF_ >= TdfVersaoDF::ve400)
    w.Str("B25b", "indIntermed", 1, 1, 0, IndIntermedToStr(ide.indIntermed),
          "Indicador de Intermediador/marketplace");
  w.Str("B26", "procEmi", 1, 1, 1, ProcessoEmissaoToStr(ide.procEmi), "Processo de emissão do DF-e");
  w.Str("B27", "verProc", 1, 20, 1, ide.verProc, "Versão do Processo de emissão do DF-e");
  // Either a contingency time or a reason brings in both fields, each as required. Filling only
  // one of them does not drop the pair.
  if (ide.dhCont != 0 || !ide.xJust.empty()) {
    // Before 3.00 the time has no offset and so 19 characters; later it is the 25 character form,
    // with the offset that was read where there is one.
    if (!desde300)
      w.Str("B28", "dhCont", 19, 19, 1, frame::DataHoraToISO(ide.dhCont),
            "Data e Hora de entrada em contingencia");
    else
      w.Str("B28", "dhCont", 25, 25, 1, comFuso(ide.dhCont, lida.FusoCont), "Data e Hora de entrada em contingencia");
    w.Str("B29", "xJust", 1, 256, 1, ide.xJust, "Justificativa de entrada em contingencia");
  }
  if (desde300) GerarGrupoNFref();
  w.Fecha("ide");
}

// Each item gets its own NFref element, and the parts that are filled in decide which reference
// goes inside. The index is handed on because the inner writers fetch the item from the collection
// again.
void TNFeW::GerarGrupoNFref() {
  const TNFrefCollection& refs = nfe_.Ide.NFref;
  for (int i = 0; i < refs.Count(); ++i) {
    const TNFrefCollectionItem& ref = *refs.Items(i);
    gerador_->wGrupo("NFref", "B12a", true);
    // Texts are tested for content and numbered documents for a number above zero. The tests are
    // independent, so an item should fill just one kind: two would end up inside the same NFref.
    if (!ref.refNFe.empty()) GerarGrupoRefNFe(i);
    if (ref.RefNF.nNF > 0) GerarGrupoRefNF(i);
    if (ref.RefNFP.nNF > 0) GerarGrupoRefNFP(i);
    if (!ref.refCTe.empty()) GerarGrupoRefCTe(i);
    if (!ref.RefECF.nCOO.empty()) GerarGrupoRefECF(i);
    gerador_->wGrupo("/NFref", "", true);
  }
  // Checked after the loop, so all references are written and the alert only reports the excess.
  // With exactly 500 there is no alert.
  if (refs.Count() > 500)
    gerador_->wAlerta("B12a", "NFref", "Quantidade de Documento Fiscal", std::string(kMaximo) + "500");
}

// The key may be stored with separators, so only its digits are written. It must have exactly 44
// of them, and ValidarChave is asked in addition to the length.
void TNFeW::GerarGrupoRefNFe(int i) {
  Escrita w{*gerador_, Usar_tcDe4};
  const std::string chave = Digits(nfe_.Ide.NFref.Items(i)->refNFe);
  w.Esp("B13", "refNFe", 44, 44, 1, chave, "Chave de acesso das NF-e referenciadas");
  if (!frame::ValidarChave(chave))
    w.Alerta("B13", "refNFe", "Chave de acesso das NF-e referenciadas", kInvalido);
}

void TNFeW::GerarGrupoRefNF(int i) {
  Escrita w{*gerador_, Usar_tcDe4};
  const TRefNF& ref = nfe_.Ide.NFref.Items(i)->RefNF;
  w.Grupo("refNF", "B14");
  w.Int("B15", "cUF", 2, 2, 1, ref.cUF, "Código do UF (Unidade da Federação)");
  if (!frame::ValidarCodigoUF(ref.cUF)) w.Alerta("B15", "cUF", "Código do UF (Unidade da Federação)", kInvalido);
  w.Esp("B16", "AAMM", 4, 4, 1, ref.AAMM, "Ano e Mês");
  if (!frame::ValidarAnoMes(ref.AAMM)) w.Alerta("B16", "AAMM", "Ano e Mês", "Periodo inválido");
  // The same ID is passed for both kinds of number, since the reference to a paper invoice has
  // only the CNPJ field. The other parties pass one ID for CNPJ and another for CPF.
  gerador_->wCampoCNPJCPF("B17", "B17", ref.CNPJ, true, true);
  w.Int("B18", "mod", 2, 2, 1, ref.modelo, "Modelo");
  // Which models count as valid here depends on the layout version, so the version goes along with
  // the model.
  if (!frame::ValidarModeloNFReferenciada(ref.modelo, nfe_.infNFe.Versao()))
    w.Alerta("B18", "mod", "Modelo", "Modelo de documento inválido");
  w.Int("B19", "serie", 1, 3, 1, ref.serie, "Série do Documento Fiscal");
  w.Int("B20", "nNF", 1, 9, 1, ref.nNF, "Número do Documento Fiscal");
  w.Fecha("refNF");
}

void TNFeW::GerarGrupoRefNFP(int i) {
  Escrita w{*gerador_, Usar_tcDe4};
  const TRefNFP& ref = nfe_.Ide.NFref.Items(i)->RefNFP;
  w.Grupo("refNFP", "B20a");
  w.Int("B20b", "cUF", 2, 2, 1, ref.cUF, "Código do UF (Unidade da Federação)");
  if (!frame::ValidarCodigoUF(ref.cUF))
    w.Alerta("B20b", "cUF", "Código do UF (Unidade da Federação)", kInvalido);
  w.Esp("B20c", "AAMM", 4, 4, 1, ref.AAMM, "Ano e Mês");
  if (!frame::ValidarAnoMes(ref.AAMM)) w.Alerta("B20c", "AAMM", "Ano e Mês", "Periodo inválido");
  gerador_->wCampoCNPJCPF("B20d", "B20e", ref.CNPJCPF, true, true);
  w.Str("B20f", "IE", 1, 14, 1, ref.IE, "Inscrição Estadual");
  // The model is a text in this record, unlike the numeric one of refNF. Anything that is not a
  // whole number becomes 0.
  w.Int("B20f", "mod", 2, 2, 1, IntDef(ref.modelo), "Modelo");
  w.Int("B20g", "serie", 1, 3, 1, ref.serie, "Série do Documento Fiscal");
  w.Int("B20h", "nNF", 1, 9, 1, ref.nNF, "Número do Documento Fiscal");
  w.Fecha("refNFP");
}

void TNFeW::GerarGrupoRefCTe(int i) {
  Escrita w{*gerador_, Usar_tcDe4};
  const std::string chave = Digits(nfe_.Ide.NFref.Items(i)->refCTe);
  w.Esp("B20i", "refCTe", 44, 44, 1, chave, "Chave de acesso do CT-e referenciado");
  if (!frame::ValidarChave(chave))
    w.Alerta("B20i", "refCTe", "Chave de acesso do CT-e referenciado", kInvalido);
}

void TNFeW::GerarGrupoRefECF(int i) {
  Escrita w{*gerador_, Usar_tcDe4};
  const TRefECF& ref = nfe_.Ide.NFref.Items(i)->RefECF;
  w.Grupo("refECF", "B20j");
  w.Str("B20k", "mod", 2, 2, 1, ECFModRefToStr(ref.modelo), "Modelo");
  // Both ECF numbers are texts in the document and are written as numbers; one that is not a whole
  // number becomes 0.
  w.Int("B20l", "nECF", 3, 3, 1, IntDef(ref.nECF), "Número de ordem seqüencial do ECF");
  w.Int("B20m", "nCOO", 6, 6, 1, IntDef(ref.nCOO), "Número do Contador de Ordem de Operação - COO");
  w.Fecha("refECF");
}

void TNFeW::GerarGrupoEmit() {
  Escrita w{*gerador_, Usar_tcDe4};
  const TEmit& emit = nfe_.Emit;
  w.Grupo("emit", "C01");
  gerador_->wCampoCNPJCPF("C02", "C02a", emit.CNPJCPF, true, true);
  w.Str("C03", "xNome", 2, 60, 1, emit.xNome, "Razão Social ou Nome");
  w.Str("C04", "xFant", 1, 60, 0, emit.xFant, "Nome de Fantasia");
  GerarGrupoEnderEmit();
  // enderEmit was written in between and left its own IDs behind, so the level goes back to emit
  // before the fields that follow the address.
  gerador_->IDNivel = "C01";
  // Required but with a minimum of 0, so the element is there even when the registration is empty.
  w.Str("C17", "IE", 0, 14, 1, IEParaXML(emit.IE), "Inscrição Estadual");
  w.Str("C18", "IEST", 2, 14, 0, emit.IEST, "Inscrição Estadual do Substituto tributário");
  w.Str("C19", "IM", 1, 15, 0, emit.IM, "Inscrição Municipal");
  // The CNAE goes out only alongside a municipal registration. One filled in without IM is left
  // out silently.
  if (!emit.IM.empty())
    w.Str("C20", "CNAE", 7, 7, 0, emit.CNAE, "Classificação Nacional de Atividades Econômicas");
  if (!antes200_) w.Str("C21", "CRT", 1, 1, 1, CRTToStr(emit.CRT), "Código de Regime Tributário");
  w.Fecha("emit");
}

void TNFeW::GerarGrupoEnderEmit() {
  Escrita w{*gerador_, Usar_tcDe4};
  const TenderEmit& ender = nfe_.Emit.EnderEmit;
  // Code, name and state are copied because the adjustment changes them in place; the document
  // itself keeps what the caller put in.
  int cMun = ender.cMun;
  std::string xMun = ender.xMun;
  std::string uf = ender.UF;
  // The country is passed as 1058, so the emitter's address is never turned into one abroad. Only
  // the lookup of a municipality code or name can change the copies.
  AjustarEnderecoPorPais(cMun, xMun, uf, 1058, "C10");
  w.Grupo("enderEmit", "C05");
  w.Str("C06", "xLgr", 2, 60, 1, ender.xLgr, "Logradouro");
  w.Str("C07", "nro", 1, 60, 1, ender.nro, "Número");
  w.Str("C08", "xCpl", 1, 60, 0, ender.xCpl, "Complemento (Endereço)");
  w.Str("C09", "xBairro", 2, 60, 1, ender.xBairro, "Bairro");
  w.Int("C10", "cMun", 1, 7, 1, cMun, "Código do Município");
  if (!frame::ValidarMunicipio(cMun)) w.Alerta("C10", "cMun", "Código do Município", kInvalido);
  w.Str("C11", "xMun", 2, 60, 1, xMun, "Nome do Município");
  w.Str("C12", "UF", 2, 2, 1, uf, "Sigla da UF");
  if (!frame::ValidarUF(uf)) w.Alerta("C12", "UF", "Sigla da UF", kInvalido);
  w.Int("C13", "CEP", 8, 8, 1, ender.CEP, "CEP");
  // The emitter's country code is always this one, whatever the document holds, in line with the
  // call above.
  w.Int("C14", "cPais", 4, 4, 0, 1058, "Código do País");
  w.Str("C15", "xPais", 1, 60, 0, ender.xPais, "Nome do País");
  w.Str("C16", "fone", 6, 14, 0, Digits(ender.fone), "Telefone");
  w.Fecha("enderEmit");
}

void TNFeW::GerarGrupoAvulsa() {
  const TAvulsa& avulsa = nfe_.Avulsa;
  // The same test decides in GerarChave whose CNPJ goes into the key.
  if (Blank(avulsa.CNPJ)) return;
  Escrita w{*gerador_, Usar_tcDe4};
  w.Grupo("avulsa", "D01");
  w.Str("D02", "CNPJ", 14, 14, 1, avulsa.CNPJ, "CNPJ(MF)");
  w.Str("D03", "xOrgao", 1, 60, 1, avulsa.xOrgao, "Orgão emitente");
  w.Str("D04", "matr", 1, 60, 1, avulsa.matr, "Matrícula do agente");
  w.Str("D05", "xAgente", 1, 60, 1, avulsa.xAgente, "Nome do agente");
  w.Str("D06", "fone", 6, 14, 0, Digits(avulsa.fone), "Telefone");
  w.Str("D07", "UF", 2, 2, 1, avulsa.UF, "Sigla da UF");
  if (!frame::ValidarUF(avulsa.UF)) w.Alerta("D07", "UF", "Sigla da UF", kInvalido);
  w.Str("D08", "nDAR", 1, 60, 0, avulsa.nDAR, "Número do Documento Arrecadação de Receita");
  w.Dat("D09", "dEmi", 0, avulsa.dEmi, "Data de emissão");
  w.Val("D10", "vDAR", 0, avulsa.vDAR, "Valor total constante no Documento de arrecadação de Receita");
  w.Str("D11", "repEmi", 1, 60, 1, avulsa.repEmi, "Repartição Fiscal emitente");
  w.Dat("D12", "dPag", 0, avulsa.dPag, "Data de pagamento do Documento de Arrecadação");
  w.Fecha("avulsa");
}

void TNFeW::GerarGrupoDest() {
  Escrita w{*gerador_, Usar_tcDe4};
  const TDest& dest = nfe_.Dest;
  const bool nfe55 = nfe_.Ide.modelo == 55;
  w.Grupo("dest", "E01");
  // Before 3.00 there is no field for a foreign document, so only CNPJ or CPF can be written.
  if (versaoDF_ < TdfVersaoDF::ve300) {
    gerador_->wCampoCNPJCPF("E02", "E03", dest.CNPJCPF, nfe55, true);
  } else if (!dest.idEstrangeiro.empty() ||
             (dest.EnderDest.cPais != 0 && dest.EnderDest.cPais != 1058)) {
    // Reached with a foreign document, or with a country that is filled in and is not 1058. In the
    // second case the text may be empty, which the minimum of 0 allows, and a CNPJ/CPF is not
    // written.
    w.Str("E03a", "idEstrangeiro", 0, 20, 1, dest.idEstrangeiro,
          "Documento de Identificação do Estrangeiro");
  } else {
    gerador_->wCampoCNPJCPF("E02", "E03", dest.CNPJCPF, nfe55, true);
  }
  // The homologation text marks a new document; one read from a text keeps its name.
  const std::string xNome = nfe_.Ide.tpAmb == TdfTipoAmbiente::taHomologacao && !nfe_.Leitura.Lida
                                ? "NF-E EMITIDA EM AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL"
                                : dest.xNome;
  // The name is required in model 55 only; an NFC-e may have an unnamed buyer.
  w.Str("E04", "xNome", 2, 60, nfe55 ? 1 : 0, xNome, "Razão Social ou Nome");
  // Model 55 needs the address unless the document was read without it. An NFC-e gets it only if a
  // street is filled in.
  if ((nfe55 && !nfe_.Leitura.SemEnderDest) || !dest.EnderDest.xLgr.empty()) GerarGrupoEnderDest();
  // Puts the level back after the address, whether or not it was written.
  gerador_->IDNivel = "E01";
  // Before 3.10 there is no indicator: the recipient counts as a taxpayer.
  const TdfindIEDest indIEDest = versaoDF_ < TdfVersaoDF::ve310 ? TdfindIEDest::inContribuinte : dest.indIEDest;
  if (versaoDF_ >= TdfVersaoDF::ve310)
    w.Str("E16a", "indIEDest", 1, 1, 1, IndIEDestToStr(indIEDest), "Indicador da IE do Destinatário");
  // An exempt recipient gets no IE. For the others an empty IE is left out from 3.00 on, while
  // before 3.00 the element is written even when empty.
  if (indIEDest != TdfindIEDest::inIsento &&
      (!dest.IE.empty() || versaoDF_ < TdfVersaoDF::ve300)) {
    // Three cases: empty or "ISENTO" goes out as such, a registration goes out as its digits, and
    // a text of blanks alone is written as empty in model 55 and skipped in an NFC-e.
    if (dest.IE.empty() || Isento(dest.IE))
      w.Str("E17", "IE", 0, 14, 1, IEParaXML(dest.IE), "Inscrição Estadual");
    else if (!(Blank(dest.IE) && !nfe55))
      w.Str("E17", "IE", 0, 14, 1, Digits(dest.IE), "Inscrição Estadual");
  }
  w.Str("E18", "ISUF", 8, 9, 0, dest.ISUF, "Inscrição na SUFRAMA");
  w.Str("E18a", "IM", 1, 15, 0, dest.IM, "Inscrição Municipal");
  w.Str("E19", "email", 1, 60, 0, dest.Email, "Endereço de Email");
  w.Fecha("dest");
}

// Returns the state as it was written, which is "EX" after an address abroad has been replaced and
// not necessarily the one stored in the document.
std::string TNFeW::GerarGrupoEnderDest() {
  Escrita w{*gerador_, Usar_tcDe4};
  const TenderDest& ender = nfe_.Dest.EnderDest;
  int cMun = ender.cMun;
  std::string xMun = ender.xMun;
  std::string uf = ender.UF;
  AjustarEnderecoPorPais(cMun, xMun, uf, ender.cPais, "E10");
  w.Grupo("enderDest", "E05");
  w.Str("E06", "xLgr", 2, 60, 1, ender.xLgr, "Logradouro");
  w.Str("E07", "nro", 1, 60, 1, ender.nro, "Número");
  w.Str("E08", "xCpl", 1, 60, 0, ender.xCpl, "Complemento (Endereço)");
  w.Str("E09", "xBairro", 1, 60, 1, ender.xBairro, "Bairro");
  w.Int("E10", "cMun", 1, 7, 1, cMun, "Código do Município");
  if (!frame::ValidarMunicipio(cMun)) w.Alerta("E10", "cMun", "Código do Município", kInvalido);
  w.Str("E11", "xMun", 2, 60, 1, xMun, "Nome do Município");
  w.Str("E12", "UF", 2, 2, 1, uf, "Sigla da UF");
  if (!frame::ValidarUF(uf)) w.Alerta("E12", "UF", "Sigla da UF", kInvalido);
  w.Int("E13", "CEP", 8, 8, 0, ender.CEP, "CEP");
  w.Int("E14", "cPais", 2, 4, 0, ender.cPais, "Código do País");
  // A country of 0 means not given and is not checked. ValidarPais must answer exactly 1, so its
  // other results all lead to the alert.
  if (ender.cPais > 0 && frame::ValidarPais(ender.cPais) != 1)
    w.Alerta("E14", "cPais", "Código do País", kInvalido);
  w.Str("E15", "xPais", 2, 60, 0, ender.xPais, "Nome do País");
  w.Str("E16", "fone", 6, 14, 0, Digits(ender.fone), "Telefone");
  w.Fecha("enderDest");
  return uf;
}

namespace {

// Pick-up and delivery places share one list of fields; prefix "F" or "G".
void GerarLocal(Escrita& w, TGerador& g, const std::string& grupo, const std::string& p, const TLocal& local,
                int cMun, const std::string& xMun, const std::string& uf) {
  // The IDs are built from the prefix: "F" gives F01, F02, F02a and so on for the pick-up place,
  // "G" the same series for the delivery place. Code, name and state come as separate arguments
  // because the caller may have adjusted them.
  w.Grupo(grupo, p + "01");
  g.wCampoCNPJCPF(p + "02", p + "02a", local.CNPJCPF, true, false);
  w.Str(p + "02b", "xNome", 2, 60, 0, local.xNome, "Razão Social ou Nome");
  w.Str(p + "03", "xLgr", 2, 60, 1, local.xLgr, "Logradouro");
  w.Str(p + "04", "nro", 1, 60, 1, local.nro, "Número");
  w.Str(p + "05", "xCpl", 1, 60, 0, local.xCpl, "Complemento (Endereço)");
  w.Str(p + "06", "xBairro", 1, 60, 1, local.xBairro, "Bairro");
  w.Int(p + "07", "cMun", 1, 7, 1, cMun, "Código do Município");
  if (!frame::ValidarMunicipio(cMun)) w.Alerta(p + "07", "cMun", "Código do Município", kInvalido);
  w.Str(p + "08", "xMun", 2, 60, 1, xMun, "Nome do Município");
  w.Str(p + "09", "UF", 2, 2, 1, uf, "Sigla da UF");
  if (!frame::ValidarUF(uf)) w.Alerta(p + "09", "UF", "Sigla da UF", kInvalido);
  w.Int(p + "10", "CEP", 8, 8, 0, local.CEP, "CEP");
  w.Int(p + "11", "cPais", 2, 4, 0, local.cPais, "Código do País");
  if (local.cPais > 0 && frame::ValidarPais(local.cPais) != 1)
    w.Alerta(p + "11", "cPais", "Código do País", kInvalido);
  w.Str(p + "12", "xPais", 2, 60, 0, local.xPais, "Nome do País");
  w.Str(p + "13", "fone", 6, 14, 0, Digits(local.fone), "Telefone");
  w.Str(p + "14", "email", 1, 60, 0, local.Email, "Endereço de Email");
  // "ISENTO" is written as a required field. Otherwise the digits are optional, so an empty
  // registration leaves no element behind.
  if (Isento(local.IE))
    w.Str(p + "15", "IE", 0, 14, 1, "ISENTO", "Inscrição Estadual");
  else
    w.Str(p + "15", "IE", 2, 14, 0, Digits(local.IE), "Inscrição Estadual");
  w.Fecha(grupo);
}

}  // namespace

void TNFeW::GerarGrupoRetirada() {
  const TRetirada& local = nfe_.Retirada;
  // The street decides: without one the group is left out, even when other fields are filled in.
  if (Blank(local.xLgr)) return;
  Escrita w{*gerador_, Usar_tcDe4};
  int cMun = local.cMun;
  std::string xMun = local.xMun;
  std::string uf = local.UF;
  // The country handed over is that of the emitter's address, so it decides whether the pick-up
  // place is replaced by the values for abroad.
  AjustarEnderecoPorPais(cMun, xMun, uf, nfe_.Emit.EnderEmit.cPais, "F07");
  GerarLocal(w, *gerador_, "retirada", "F", local, cMun, xMun, uf);
}

void TNFeW::GerarGrupoEntrega() {
  const TEntrega& local = nfe_.Entrega;
  if (Blank(local.xLgr)) return;
  Escrita w{*gerador_, Usar_tcDe4};
  // No adjustment happens here: code, name and state go out as given, so a delivery abroad has to
  // bring the values for abroad itself.
  GerarLocal(w, *gerador_, "entrega", "G", local, local.cMun, local.xMun, local.UF);
}

void TNFeW::GerarGrupoAutXML() {
  // Each authorised person gets an element of its own. More than 10 are still written and lead to
  // one alert after the loop.
  for (const TautXMLCollectionItem& aut : nfe_.autXML) {
    gerador_->wGrupo("autXML", "G50", true);
    gerador_->wCampoCNPJCPF("G51", "G52", aut.CNPJCPF, true, true);
    gerador_->wGrupo("/autXML", "", true);
  }
  if (nfe_.autXML.Count() > 10)
    gerador_->wAlerta("G50", "autXML", "", std::string(kMaximo) + "10");
}

void TNFeW::AjustarEnderecoPorPais(int& cMun, std::string& xMun, std::string& UF, int cPais,
                                   std::string_view idAlerta) {
  // An address outside 1058 gets one fixed code, name and state, whatever was given. The arguments
  // are changed in place, so callers pass copies.
  if (cPais != 1058) {
    cMun = 9999999;
    xMun = "EXTERIOR";
    UF = "EX";
  }
  // Replacing an address abroad does not depend on the option; only the lookup in the municipality
  // list does.
  if (!opcoes_.NormatizarMunicipios) return;
  // Without the municipality list the address stays as given and the alert says why.
  try {
    // A code of 0 is looked up from name and state; otherwise an empty name is looked up from the
    // code. At most one lookup runs. After the replacement above the code is 9999999 and the name
    // "EXTERIOR", so neither does.
    if (cMun == 0 && xMun != "EXTERIOR")
      cMun = frame::CodigoMunicipioPorNome(xMun, UF, opcoes_.PathArquivoMunicipios);
    else if (xMun.empty() && cMun != 9999999)
      xMun = frame::NomeMunicipioPorCodigo(UF, cMun, opcoes_.PathArquivoMunicipios);
  } catch (const platform::rtl::Exception& e) {
    // The ID comes from the caller, so the alert points to the municipality field of the right
    // group, for example C10 for the emitter or E10 for the recipient.
    gerador_->wAlerta(idAlerta, "cMun", "Código do Município", e.Message());
  }
}

// ---------------------------------------------------------------------------------------------
// Items and product details.

void TNFeW::GerarGrupoDet() {
  TDetCollection& det = nfe_.Det;
  for (int i = 0; i < det.Count(); ++i) {
    const TDetCollectionItem& item = *det.Items(i);
    // The number written is the item's own nItem, not its place in the list. The same number is
    // the key in ItensSemPIS and ItensSemCOFINS, so it has to be unique and set before writing.
    gerador_->wGrupo("det nItem=\"" + std::to_string(item.Prod.nItem) + "\"", "H01", true);
    GerarGrupoProd(i);
    GerarGrupoImposto(i);
    // The returned goods group follows the taxes and hangs on a percentage above zero; a returned
    // IPI without a percentage is not written.
    if (Positivo(item.pDevol)) GerarGrupoImpostoDevol(i);
    // The nested groups moved the level to their own IDs; infAdProd belongs to det itself.
    gerador_->IDNivel = "H01";
    Escrita{*gerador_, Usar_tcDe4}.Str("V01", "infAdProd", 1, 500, 0, item.infAdProd,
                                       "Informações adicionais do Produto");
    gerador_->wGrupo("/det", "", true);
  }
  if (det.Count() > 990) gerador_->wAlerta("H02", "nItem", "Numero do item", std::string(kMaximo) + "990");
}

namespace {

// A non-empty code other than "SEM GTIN" must be a valid GTIN.
void ConferirGTIN(Escrita& w, const std::string& id, const std::string& tag, const std::string& desc,
                  const std::string& codigo) {
  // The callers trim the code first, so " SEM GTIN " is accepted as well. An empty code raises no
  // alert here.
  if (codigo.empty() || codigo == "SEM GTIN") return;
  if (!frame::ValidarGTIN(codigo)) w.Alerta(id, tag, desc, "GTIN inválido");
}

// Compares against max but prints shown, so the two have to be kept equal when a limit changes. It
// only reports: its callers have already written all the entries.
void Limite(TGerador& g, int count, int max, const std::string& id, const std::string& tag, int shown) {
  if (count > max) g.wAlerta(id, tag, "Numero do item", std::string(kMaximo) + std::to_string(shown));
}

}  // namespace

void TNFeW::GerarGrupoProd(int i) {
  Escrita w{*gerador_, Usar_tcDe4};
  const TDetCollectionItem& item = *nfe_.Det.Items(i);
  const TProd& prod = item.Prod;
  const bool desde400 = versaoDF_ >= TdfVersaoDF::ve400;
  // From 4.00 a product without bar code says so.
  w.Grupo("prod", "I01");
  // An empty code read stays empty.
  const std::string cEAN = desde400 && Blank(prod.cEAN) && !gerador_->Lido("cEAN") ? "SEM GTIN" : prod.cEAN;
  const std::string cEANTrib =
      desde400 && Blank(prod.cEANTrib) && !gerador_->Lido("cEANTrib") ? "SEM GTIN" : prod.cEANTrib;
  w.Str("I02", "cProd", 1, 60, 1, prod.cProd, "Código do produto ou serviço");
  w.Str("I03", "cEAN", 0, 14, 1, cEAN, "Código de Barra do Item");
  // The alert looks at the trimmed code, while the field above receives the text as it stands.
  ConferirGTIN(w, "I03", "cEAN", "Código de Barra do Item", Trim(cEAN));
  w.Str("I03a", "cBarra", 3, 30, 0, prod.cBarra, "Código de Barras próprio ou de terceiros");
  // Only a new NFC-e in the test environment is affected, and only the item numbered 1 there. Its
  // own description is replaced in the XML, not in the document.
  const bool homologacaoNFCe =
      nfe_.Ide.modelo == 65 && nfe_.Ide.tpAmb == TdfTipoAmbiente::taHomologacao && !nfe_.Leitura.Lida;
  w.Str("I04", "xProd", 1, 120, 1,
        homologacaoNFCe && prod.nItem == 1 ? "NOTA FISCAL EMITIDA EM AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL"
                                           : prod.xProd,
        "Descrição do Produto ou Serviço");
  // Optional before 2.00 and required since. The check below still runs for both, so an empty NCM
  // leads to an alert in the old layout too.
  w.Str("I05", "NCM", 2, 8, antes200_ ? 0 : 1, prod.NCM, "Código NCM");
  // Counts digits only, so a code with dots passes: 8471.30.12 has eight. Accepted are the full
  // eight digits or the two of a chapter.
  const size_t ncm = Digits(prod.NCM).size();
  if (ncm != 2 && ncm != 8) w.Alerta("I05", "NCM", "Código NCM", kInvalido);
  GerarCamposNVE(i);
  const std::string cest = Digits(prod.CEST);
  if (!desde400) {
    w.Str("I05w", "CEST", 7, 7, 0, cest, "Código Identificador da Substitução Tributária");
  } else {
    // From 4.00 the scale indicator and the manufacturer's CNPJ make sense only next to a CEST and
    // are dropped without one. The benefit code does not depend on it.
    if (!cest.empty()) {
      w.Str("I05c", "CEST", 7, 7, 1, cest, "Código Identificador da Substitução Tributária");
      w.Str("I05d", "indEscala", 1, 1, 0, IndEscalaToStr(prod.indEscala), "Indicador de Escala de Produção");
      w.Str("I05e", "CNPJFab", 14, 14, 0, prod.CNPJFab, "CNPJ do Fabricante da Mercadoria");
    }
    w.Str("I05f", "cBenef", 8, 10, 0, prod.cBenef, "Código de Benefício Fiscal na UF aplicado ao item");
  }
  w.Str("I06", "EXTIPI", 2, 3, 0, prod.EXTIPI, "EX_TIPI");
  w.Esp("I08", "CFOP", 4, 4, 1, Digits(prod.CFOP), "CFOP");
  w.Str("I09", "uCom", 1, 6, 1, prod.uCom, "Unidade Comercial");
  w.Dec(TdfTipoCampo::tcDe4, "I10", "qCom", 0, 15, 1, prod.qCom, "Quantidade Comercial");
  // Unit prices have four decimals before 2.00 and ten since. They go through Real as double,
  // unlike the totals next to them, which are Currency amounts with two decimals.
  const TdfTipoCampo tipoUnitario = antes200_ ? TdfTipoCampo::tcDe4 : TdfTipoCampo::tcDe10;
  w.Real(tipoUnitario, "I10a", "vUnCom", 0, 21, 1, prod.vUnCom, "Valor Unitário de Comercialização");
  w.Dec(TdfTipoCampo::tcDe2, "I11", "vProd", 0, 15, 1, prod.vProd, "Valor Total Bruto dos Produtos ou Serviços");
  w.Str("I12", "cEANTrib", 0, 14, 1, cEANTrib, "Código de Barra do Item Tributação");
  ConferirGTIN(w, "I12", "cEANTrib", "Código de Barra do Item Tributação", Trim(cEANTrib));
  w.Str("I12a", "cBarraTrib", 3, 30, 0, prod.cBarraTrib, "Código de Barras próprio ou de terceiros (Tributação)");
  w.Str("I13", "uTrib", 1, 6, 1, prod.uTrib, "Unidade Tributável");
  w.Dec(TdfTipoCampo::tcDe4, "I14", "qTrib", 0, 15, 1, prod.qTrib, "Quantidade Tributável");
  // Uses the same type as vUnCom, so both unit prices change their precision together.
  w.Real(tipoUnitario, "I14a", "vUnTrib", 0, 21, 1, prod.vUnTrib, "Valor unitário de Tributação");
  w.Dec(TdfTipoCampo::tcDe2, "I15", "vFrete", 0, 15, 0, prod.vFrete, "Valor Total do Frete");
  w.Dec(TdfTipoCampo::tcDe2, "I16", "vSeg", 0, 15, 0, prod.vSeg, "Valor Total do Seguro");
  w.Dec(TdfTipoCampo::tcDe2, "I17", "vDesc", 0, 15, 0, prod.vDesc, "Valor do desconto");
  w.Dec(TdfTipoCampo::tcDe2, "I17a", "vOutro", 0, 15, 0, prod.vOutro, "Outras Despesas Acessórias");
  if (!antes200_)
    w.Str("I17b", "indTot", 1, 1, 1, IndicadorTotalToStr(prod.IndTot), "Indicador de soma no total da NFe");
  GerarGrupoDI(i);
  GerarGrupoDetExport(i);
  w.Str("I30", "xPed", 1, 15, 0, prod.xPed, "Pedido");
  // Reduced to digits but still written as text, so leading zeros survive: "001" stays "001".
  w.Str("I31", "nItemPed", 1, 6, 0, Digits(prod.nItemPed), "Item do Pedido de Compra da DI – adição");
  w.Str("I70", "nFCI", 36, 36, 0, prod.nFCI, "Número de Controle da FCI");
  // Batches have a group of their own from 4.00. Before that GerarGrupoMed writes batch number,
  // quantity and dates inside med.
  if (desde400) GerarGrupoRastro(i);
  // The four specific groups each test their own data, so an ordinary product passes through them
  // without any output. Their order is that of the layout.
  GerarGrupoVeicProd(i);
  GerarGrupoMed(i);
  GerarGrupoArma(i);
  GerarGrupoComb(i);
  w.Str("L109", "nRECOPI", 20, 20, 0, prod.nRECOPI, "Número do RECOPI");
  // The number is optional, so it is checked only if there is one.
  if (!Blank(prod.nRECOPI) && !frame::ValidarNumeroRECOPI(prod.nRECOPI))
    w.Alerta("L109", "nRECOPI", "Número do RECOPI", kInvalido);
  w.Fecha("prod");
}

void TNFeW::GerarCamposNVE(int i) {
  Escrita w{*gerador_, Usar_tcDe4};
  const TNVECollection& nve = nfe_.Det.Items(i)->Prod.NVE;
  for (const TNVECollectionItem& codigo : nve) {
    // One element for each code and no enclosing group, so this has to run while prod is open and
    // directly after the NCM.
    w.Str("I05a", "NVE", 6, 6, 0, codigo.NVE, "Nomenclatura de Valor Aduaneiro e Estatística");
    if (!frame::ValidarCodigoNVE(codigo.NVE))
      w.Alerta("I05a", "NVE", "Nomenclatura de Valor Aduaneiro e Estatística", kInvalido);
  }
  Limite(*gerador_, nve.Count(), 8, "I05a", "NVE", 8);
}

void TNFeW::GerarGrupoDI(int i) {
  Escrita w{*gerador_, Usar_tcDe4};
  const TDICollection& dis = nfe_.Det.Items(i)->Prod.DI;
  const bool desde300 = versaoDF_ >= TdfVersaoDF::ve300;
  // The loop needs the index and not only the entry, because GerarGrupoAdi reaches its additions
  // through item i and declaration j.
  for (int j = 0; j < dis.Count(); ++j) {
    const TDICollectionItem& di = *dis.Items(j);
    w.Grupo("DI", "I18");
    w.Str("I19", "nDI", 1, 15, 1, di.nDi, "Numero do Documento de Importação DI/DSI/DA");
    w.Dat("I20", "dDI", 1, di.dDi, "Data de registro da DI/DSI/DA");
    w.Str("I21", "xLocDesemb", 1, 60, 1, di.xLocDesemb, "Local de Desembaraço");
    w.Str("I22", "UFDesemb", 2, 2, 1, di.UFDesemb, "Sigla da UF onde ocorreu o Desembaraço Aduaneiro");
    if (!frame::ValidarUF(di.UFDesemb))
      w.Alerta("I22", "UFDesemb", "Sigla da UF onde ocorreu o Desembaraço Aduaneiro", kInvalido);
    w.Dat("I23", "dDesemb", 1, di.dDesemb, "Data do Desembaraço Aduaneiro");
    if (desde300) {
      w.Str("I23a", "tpViaTransp", 1, 2, 1, TipoViaTranspToStr(di.tpViaTransp), "Via de Transporte Internacional");
      // The AFRMM amount is required only for sea transport, so there it appears even as zero; for
      // the other ways of transport a zero may be left out.
      w.Dec(TdfTipoCampo::tcDe2, "I23b", "vAFRMM", 0, 15, di.tpViaTransp == TdfTipoViaTransp::tvMaritima ? 1 : 0,
            di.vAFRMM, "Valor da AFRMM");
      w.Str("I23c", "tpIntermedio", 1, 1, 1, TipoIntermedioToStr(di.tpIntermedio), "Forma de Importação");
      w.Str("I23d", "CNPJ", 14, 14, 0, di.CNPJ, "CNPJ(MF)");
      w.Str("I23e", "UFTerceiro", 2, 2, 0, di.UFTerceiro, "Sigla da UF");
      // The third party's state is optional, so an empty one must not raise the alert, unlike
      // UFDesemb above.
      if (!di.UFTerceiro.empty() && !frame::ValidarUF(di.UFTerceiro))
        w.Alerta("I23e", "UFTerceiro", "Sigla da UF", kInvalido);
    }
    w.Str("I24", "cExportador", 1, 60, 1, di.cExportador, "Código do exportador");
    GerarGrupoAdi(i, j);
    w.Fecha("DI");
  }
  Limite(*gerador_, dis.Count(), 100, "I18", "DI", 100);
}

// Writes into the DI element that GerarGrupoDI has open and must be called before it is closed.
// The limit of 999 counts the additions of one declaration.
void TNFeW::GerarGrupoAdi(int i, int j) {
  Escrita w{*gerador_, Usar_tcDe4};
  const TAdiCollection& adis = nfe_.Det.Items(i)->Prod.DI.Items(j)->adi;
  for (const TAdiCollectionItem& adi : adis) {
    w.Grupo("adi", "I25");
    w.Int("I26", "nAdicao", 1, 3, 0, adi.nAdicao, "Numero da Adição");
    w.Int("I27", "nSeqAdic", 1, 5, 1, adi.nSeqAdi, "Numero seqüencial do item dentro da adição");
    w.Str("I28", "cFabricante", 1, 60, 1, adi.cFabricante, "Fabricante");
    w.Dec(TdfTipoCampo::tcDe2, "I29", "vDescDI", 0, 15, 0, adi.vDescDI, "Valor do desconto do item da DI – adição");
    w.Str("I29a", "nDraw", 1, 20, 0, adi.nDraw, "Número do Drawback");
    if (!Blank(adi.nDraw) && !frame::ValidarAtoDrawback(adi.nDraw))
      w.Alerta("I29a", "nDraw", "Número do Drawback", kInvalido);
    w.Fecha("adi");
  }
  Limite(*gerador_, adis.Count(), 999, "I25", "adi", 999);
}

void TNFeW::GerarGrupoDetExport(int i) {
  Escrita w{*gerador_, Usar_tcDe4};
  const TdetExportCollection& exports = nfe_.Det.Items(i)->Prod.detExport;
  for (const TdetExportCollectionItem& exp : exports) {
    w.Grupo("detExport", "I50");
    w.Str("I51", "nDraw", 1, 20, 0, exp.nDraw, "Número do Drawback");
    if (!Blank(exp.nDraw) && !frame::ValidarAtoDrawback(exp.nDraw))
      w.Alerta("I51", "nDraw", "Número do Drawback", kInvalido);
    // Either the export registration or the key of the invoice opens the indirect export group,
    // and then both fields are required and checked.
    if (!exp.nRE.empty() || !exp.chNFe.empty()) {
      w.Grupo("exportInd", "I52");
      w.Str("I53", "nRE", 0, 12, 1, exp.nRE, "Número do Registro de Exportação");
      if (!frame::ValidarRegistroExportacao(exp.nRE))
        w.Alerta("I53", "nRE", "Número do Registro de Exportação", kInvalido);
      const std::string chave = Digits(exp.chNFe);
      w.Esp("I54", "chNFe", 44, 44, 1, chave, "Chave de acesso das NF-e referenciadas");
      if (!frame::ValidarChave(chave)) w.Alerta("I54", "chNFe", "Chave de acesso das NF-e referenciadas", kInvalido);
      w.Dec(TdfTipoCampo::tcDe4, "I55", "qExport", 0, 15, 1, exp.qExport, "Qtde Exportada");
      w.Fecha("exportInd");
    }
    w.Fecha("detExport");
  }
  Limite(*gerador_, exports.Count(), 500, "I50", "detExport", 500);
}

void TNFeW::GerarGrupoRastro(int i) {
  Escrita w{*gerador_, Usar_tcDe4};
  const TRastroCollection& lotes = nfe_.Det.Items(i)->Prod.rastro;
  for (const TRastroCollectionItem& lote : lotes) {
    w.Grupo("rastro", "I80");
    w.Str("I81", "nLote", 1, 20, 1, lote.nLote, "Número do Lote do medicamento");
    w.Dec(TdfTipoCampo::tcDe3, "I82", "qLote", 0, 11, 1, lote.qLote, "Quantidade de produto no Lote do medicamento");
    w.Dat("I83", "dFab", 1, lote.dFab, "Data de fabricação");
    w.Dat("I84", "dVal", 1, lote.dVal, "Data de validade");
    w.Str("I85", "cAgreg", 1, 20, 0, lote.cAgreg, "Código de Agregação");
    w.Fecha("rastro");
  }
  // Counts the batches of one item, not those of the whole document.
  Limite(*gerador_, lotes.Count(), 500, "I80", "rastro", 500);
}

void TNFeW::GerarGrupoVeicProd(int i) {
  const TveicProd& v = nfe_.Det.Items(i)->Prod.veicProd;
  // The chassis number decides whether the product is a vehicle; the other vehicle fields are
  // ignored without it.
  if (Blank(v.chassi)) return;
  Escrita w{*gerador_, Usar_tcDe4};
  w.Grupo("veicProd", "J01");
  w.Str("J02", "tpOp", 1, 1, 1, TipoOperacaoToStr(v.tpOP), "Tipo da operação");
  w.Str("J03", "chassi", 17, 17, 1, v.chassi, "Número do chassi");
  w.Str("J04", "cCor", 1, 4, 1, v.cCor, "Cor do Veículo");
  w.Str("J05", "xCor", 1, 40, 1, v.xCor, "Descrição da Cor");
  w.Str("J06", "pot", 1, 4, 1, v.pot, "Potência Motor");
  // Layout 2.00 renamed the tag from CM3 to cilin and relaxed the length from exactly 4 to 1-4.
  // The ID stayed the same, as it did for CMKG and CMT further down.
  if (antes200_)
    w.Str("J07", "CM3", 4, 4, 1, v.Cilin, "Cilindradas");
  else
    w.Str("J07", "cilin", 1, 4, 1, v.Cilin, "Cilindradas");
  w.Str("J08", "pesoL", 0, 9, 1, v.pesoL, "Peso Líquido (em kg)");
  w.Str("J09", "pesoB", 0, 9, 1, v.pesoB, "Peso Bruto (em kg)");
  w.Str("J10", "nSerie", 0, 9, 1, v.nSerie, "Número de série");
  w.Str("J11", "tpComb", 2, 2, 1, v.tpComb, "Tipo de combustível");
  w.Str("J12", "nMotor", 0, 21, 1, v.nMotor, "Número de Motor");
  if (antes200_)
    w.Str("J13", "CMKG", 9, 9, 1, v.CMT, "Capacidade Máxima de Tração");
  else
    w.Str("J13", "CMT", 1, 9, 1, v.CMT, "Capacidade Máxima de Tração");
  w.Str("J14", "dist", 0, 4, 1, v.dist, "Distância entre os eixos");
  w.Int("J16", "anoMod", 0, 4, 1, v.anoMod, "Ano do Modelo de Fabricação");
  w.Int("J17", "anoFab", 0, 4, 1, v.anoFab, "Ano de Fabricação");
  w.Str("J18", "tpPint", 0, 1, 1, v.tpPint, "Tipo de Pintura");
  w.Int("J19", "tpVeic", 0, 2, 1, v.tpVeic, "Tipo de Veículo");
  w.Int("J20", "espVeic", 0, 1, 1, v.espVeic, "Espécie de veículo");
  w.Str("J21", "VIN", 0, 1, 1, v.VIN, "Condição do VIN");
  w.Str("J22", "condVeic", 0, 1, 1, CondicaoVeiculoToStr(v.condVeic), "Condições do Veículo");
  w.Str("J23", "cMod", 0, 6, 1, v.cMod, "Modelo do Veículo");
  if (!antes200_) {
    w.Str("J24", "cCorDENATRAN", 0, 2, 1, v.cCorDENATRAN, "Código da Cor DENATRAN");
    w.Int("J25", "lota", 1, 3, 1, v.lota, "Indicador de lotação");
    w.Int("J26", "tpRest", 1, 1, 1, v.tpRest, "Restrição");
  }
  w.Fecha("veicProd");
}

// Only codes of six characters are judged: "ISENTO" passes and "123456" fails. A code of any other
// length gives true here; the length limits of the field itself are given in the call that writes
// it.
bool TNFeW::CodigoANVISAValido(const std::string& codigo) { return !(codigo.size() == 6 && codigo != "ISENTO"); }

void TNFeW::GerarGrupoMed(int i) {
  Escrita w{*gerador_, Usar_tcDe4};
  const TmedCollection& meds = nfe_.Det.Items(i)->Prod.med;
  const bool desde400 = versaoDF_ >= TdfVersaoDF::ve400;
  for (const TmedCollectionItem& med : meds) {
    w.Grupo("med", "K01");
    // From 4.00 med holds the ANVISA code and the batch data moves to rastro; before that the
    // batch stands here and there is no code.
    if (desde400) {
      w.Str("K01a", "cProdANVISA", 6, 13, 1, med.cProdANVISA, "Código de Produto da ANVISA");
      if (!CodigoANVISAValido(med.cProdANVISA))
        w.Alerta("K01a", "cProdANVISA", "Código de Produto da ANVISA", "Valor inválido.");
      w.Str("K01b", "xMotivoIsencao", 1, 255, 0, med.xMotivoIsencao, "Código de Produto da ANVISA");
    } else {
      w.Str("K02", "nLote", 1, 20, 1, med.nLote, "Número do Lote do medicamento");
      w.Dec(TdfTipoCampo::tcDe3, "K03", "qLote", 0, 11, 1, med.qLote, "Quantidade de produto no Lote do medicamento");
      w.Dat("K04", "dFab", 1, med.dFab, "Data de fabricação");
      w.Dat("K05", "dVal", 1, med.dVal, "Data de validade");
    }
    w.Dec(TdfTipoCampo::tcDe2, "K06", "vPMC", 0, 15, 1, med.vPMC, "Preço Máximo ao Consumidor");
    w.Fecha("med");
  }
  // Once the batches have moved out, a product can have one med at most. The old layouts allowed
  // one for each batch, up to 500.
  if (desde400)
    Limite(*gerador_, meds.Count(), 1, "K01", "med", 1);
  else
    Limite(*gerador_, meds.Count(), 500, "K01", "med", 500);
}

void TNFeW::GerarGrupoArma(int i) {
  Escrita w{*gerador_, Usar_tcDe4};
  const TarmaCollection& armas = nfe_.Det.Items(i)->Prod.arma;
  for (const TarmaCollectionItem& arma : armas) {
    w.Grupo("arma", "L01");
    w.Str("L02", "tpArma", 1, 1, 1, TipoArmaToStr(arma.tpArma), "Indicador do tipo de arma de fogo");
    w.Str("L03", "nSerie", 1, 15, 1, arma.nSerie, "Número de série");
    w.Str("L04", "nCano", 1, 15, 1, arma.nCano, "Numero de série do cano");
    w.Str("L05", "descr", 1, 256, 1, arma.descr, "Descrição completa");
    w.Fecha("arma");
  }
  Limite(*gerador_, armas.Count(), 500, "L01", "arma", 500);
}

void TNFeW::GerarGrupoComb(int i) {
  const TComb& comb = nfe_.Det.Items(i)->Prod.comb;
  // The ANP code is the switch for the whole fuel group.
  if (comb.cProdANP <= 0) return;
  Escrita w{*gerador_, Usar_tcDe4};
  w.Grupo("comb", "L01");
  w.Int("L102", "cProdANP", 9, 9, 1, comb.cProdANP, "Código do produto ANP");
  if (versaoDF_ < TdfVersaoDF::ve400) {
    w.Dec(TdfTipoCampo::tcDe4, "L102a", "pMixGN", 0, 6, 0, comb.pMixGN, "Percentual de Gás Natural");
  } else {
    w.Str("LA03", "descANP", 2, 95, 1, comb.descANP, "Descrição do produto conforme ANP");
    // Only this one product code carries the shares of its components and the starting value.
    if (comb.cProdANP == 210203001) {
      // A share of exactly 100 is written with two decimals, as 100.00, and may be left out; any
      // other, such as 33.3333, has four decimals and is required, so a share of 0 is asked for as
      // well.
      auto parcela = [&](const char* id, const char* tag, Currency v, const char* desc) {
        if (v == Currency(100))
          w.Dec(TdfTipoCampo::tcDe2, id, tag, 1, 7, 0, v, desc);
        else
          w.Dec(TdfTipoCampo::tcDe4, id, tag, 1, 7, 1, v, desc);
      };
      parcela("LA03a", "pGLP", comb.pGLP, "Percentual do GLP derivado do petróleo no produto GLP");
      parcela("LA03b", "pGNn", comb.pGNn, "Percentual de Gás Natural Nacional – GLGNn para o produto GLP");
      parcela("LA03c", "pGNi", comb.pGNi, "Percentual de Gás Natural Importado – GLGNi para o produto GLP");
      w.Val("LA03d", "vPart", 1, comb.vPart, "Valor de partida");
    }
  }
  if (!Blank(comb.CODIF))
    w.Esp("L103", "CODIF", 0, 21, 1, comb.CODIF, "Código de autorização / registro do CODIF");
  // Compared with zero and not tested as positive, so a negative quantity is written too.
  if (comb.qTemp != Currency(0))
    w.Dec(TdfTipoCampo::tcDe4, "L104", "qTemp", 1, 16, 1, comb.qTemp,
          "Quantidade de combustível faturada à temperatura ambiente.");
  const bool icmsDoCombustivel =
      AlgumPositivo({comb.ICMS.vBCICMS, comb.ICMS.vICMS, comb.ICMS.vBCICMSST, comb.ICMS.vICMSST,
                     comb.ICMSInter.vBCICMSSTDest, comb.ICMSInter.vICMSSTDest, comb.ICMSCons.vBCICMSSTCons,
                     comb.ICMSCons.vICMSSTCons});
  // In the layouts before 2.00 a fuel with ICMS amounts of its own takes the other branch, where
  // the consumption state goes inside ICMSCons. From 2.00 on, or without such amounts, the state
  // stands directly in comb.
  if (!antes200_ || !icmsDoCombustivel) {
    w.Str("L120", "UFCons", 2, 2, 1, comb.UFcons, "Sigla da UF de consumo");
    if (!frame::ValidarUF(comb.UFcons)) w.Alerta("L120", "UFcons", "Sigla da UF de consumo", kInvalido);
    GerarGrupoCIDE(i);
    // The pump readings exist only in this branch and need a nozzle number above zero;
    // GerarGrupoEncerrante relies on that test and makes none itself.
    if (comb.encerrante.nBico > 0) GerarGrupoEncerrante(i);
  } else {
    GerarGrupoCIDE(i);
    // Written without a test of its own, since the caller has just found at least one fuel ICMS
    // amount above zero. The next two groups do check their own values.
    GerarGrupoICMSComb(i);
    GerarGrupoICMSInter(i);
    GerarGrupoICMSCons(i);
  }
  w.Fecha("comb");
}

void TNFeW::GerarGrupoCIDE(int i) {
  const TCIDE& cide = nfe_.Det.Items(i)->Prod.comb.CIDE;
  // Any of the three values opens the group, and then all three are written as required, zeros
  // included.
  if (!AlgumPositivo({cide.qBCProd, cide.vAliqProd, cide.vCIDE})) return;
  Escrita w{*gerador_, Usar_tcDe4};
  w.Grupo("CIDE", "L105");
  w.Dec(TdfTipoCampo::tcDe4, "L106", "qBCProd", 1, 16, 1, cide.qBCProd, "BC da CIDE");
  w.Dec(TdfTipoCampo::tcDe4, "L107", "vAliqProd", 1, 15, 1, cide.vAliqProd, "Valor da alíquota (em reais)");
  w.Val("L108", "vCIDE", 1, cide.vCIDE, "Valor da CIDE");
  w.Fecha("CIDE");
}

void TNFeW::GerarGrupoEncerrante(int i) {
  const Tencerrante& enc = nfe_.Det.Items(i)->Prod.comb.encerrante;
  Escrita w{*gerador_, Usar_tcDe4};
  w.Grupo("encerrante", "LA11");
  w.Int("LA12", "nBico", 1, 3, 1, enc.nBico, "Número de identificação do bico");
  w.Int("LA13", "nBomba", 1, 3, 0, enc.nBomba, "Número de identificação da bomba");
  w.Int("LA14", "nTanque", 1, 3, 1, enc.nTanque, "Número de identificação do tanque");
  w.Dec(TdfTipoCampo::tcDe3, "LA15", "vEncIni", 1, 15, 1, enc.vEncIni, "Valor do Encerrante no início do abastecimento");
  w.Dec(TdfTipoCampo::tcDe3, "LA16", "vEncFin", 1, 15, 1, enc.vEncFin, "Valor do Encerrante no final do abastecimento");
  w.Fecha("encerrante");
}

void TNFeW::GerarGrupoICMSComb(int i) {
  const TICMSComb& icms = nfe_.Det.Items(i)->Prod.comb.ICMS;
  Escrita w{*gerador_, Usar_tcDe4};
  w.Grupo("ICMSComb", "L109");
  w.Val("L110", "vBCICMS", 1, icms.vBCICMS, "BC do ICMS");
  w.Val("L111", "vICMS", 1, icms.vICMS, "Valor do ICMS");
  w.Val("L112", "vBCICMSST", 1, icms.vBCICMSST, "BC do ICMS ST retido");
  w.Val("L113", "vICMSST", 1, icms.vICMSST, "Valor do ICMS Substituição Tributaria");
  w.Fecha("ICMSComb");
}

void TNFeW::GerarGrupoICMSInter(int i) {
  const TICMSInter& icms = nfe_.Det.Items(i)->Prod.comb.ICMSInter;
  if (!AlgumPositivo({icms.vBCICMSSTDest, icms.vICMSSTDest})) return;
  Escrita w{*gerador_, Usar_tcDe4};
  w.Grupo("ICMSInter", "L114");
  w.Val("L115", "vBCICMSSTDest", 1, icms.vBCICMSSTDest, "BC do ICMS ST da UF de destino");
  w.Val("L116", "vICMSSTDest", 1, icms.vICMSSTDest, "Valor do ICMS Substituição Tributaria da UF de Destino");
  w.Fecha("ICMSInter");
}

void TNFeW::GerarGrupoICMSCons(int i) {
  const TICMSCons& icms = nfe_.Det.Items(i)->Prod.comb.ICMSCons;
  // A consumption state alone is enough to open the group, even when both amounts are zero.
  if (!AlgumPositivo({icms.vBCICMSSTCons, icms.vICMSSTCons}) && Blank(icms.UFcons)) return;
  Escrita w{*gerador_, Usar_tcDe4};
  w.Grupo("ICMSCons", "L117");
  w.Val("L118", "vBCICMSSTCons", 1, icms.vBCICMSSTCons, "Valor do ICMS ST da UF de consumo");
  w.Val("L119", "vICMSSTCons", 1, icms.vICMSSTCons, "Valor do ICMS Substituição Tributaria da UF de Consumo");
  w.Str("L120", "UFCons", 2, 2, 1, icms.UFcons, "Sigla da UF de consumo");
  if (!frame::ValidarUF(icms.UFcons)) w.Alerta("L120", "UFcons", "Sigla da UF de consumo", kInvalido);
  w.Fecha("ICMSCons");
}

void TNFeW::GerarGrupoImposto(int i) {
  const TImposto& imposto = nfe_.Det.Items(i)->Imposto;
  Escrita w{*gerador_, Usar_tcDe4};
  w.Grupo("imposto", "M01");
  w.Val("M02", "vTotTrib", 0, imposto.vTotTrib, "Valor Aproximado Total de Tributos");
  // An item is a service if its ISSQN situation is set or, in versions above 3.00, if it has a
  // service list code. The two kinds exclude each other: a service gets no ICMS or II, goods get
  // no ISSQN.
  const bool servico = imposto.ISSQN.cSitTrib != TdfISSQNcSitTrib::ISSQNcSitTribVazio ||
                       (versaoDF_ > TdfVersaoDF::ve300 && !imposto.ISSQN.cListServ.empty());
  if (servico) {
    // From 3.00 a service may carry IPI too, and it stands before ISSQN.
    if (versaoDF_ >= TdfVersaoDF::ve300) GerarGrupoIPI(i);
    GerarGrupoISSQN(i);
  } else {
    GerarGrupoICMS(i);
    GerarGrupoIPI(i);
    GerarGrupoII(i);
  }
  GerarGrupoPIS(i);
  GerarGrupoPISST(i);
  GerarGrupoCOFINS(i);
  GerarGrupoCOFINSST(i);
  // The sharing percentage opens the group for the recipient's state; amounts without it are not
  // written.
  if (Positivo(imposto.ICMSUFDest.pICMSInterPart)) GerarGrupoICMSUFDest(i);
  w.Fecha("imposto");
}

// ---------------------------------------------------------------------------------------------
// ICMS group.

namespace {

// The ICMS fields of every variant, each with the ID, size and description of the layout.
struct EscritaICMS {
  // Both references point into the running GerarGrupoICMS call, where the only object of this type
  // lives.
  Escrita& w;
  const TICMS& icms;
  // Result of the option about rejection 938, worked out for the current environment. It forces
  // the withheld ST group out and makes its pST and vICMSSubstituto required, so their zeros are
  // asked for.
  bool forcado;

  void orig() { w.Str("N11", "orig", 1, 1, 1, OrigemMercadoriaToStr(icms.orig), "Origem da mercadoria"); }
  void CST() { w.Str("N12", "CST", 2, 2, 1, CSTIcmsToStr(icms.CST), "Código da situação tributária "); }
  void CSOSN() {
    w.Str("N12a", "CSOSN", 3, 3, 1, CSOSNIcmsToStr(icms.CSOSN), "Código de Situação da Operação – Simples Nacional");
  }
  void modBC() {
    w.Str("N13", "modBC", 1, 1, 1, DeterminacaoBaseIcmsToStr(icms.modBC), "Modalidade de determinação da BC do ICMS");
  }
  // The caller decides whether the reduction is required: it is for situations 20, 51 and 70 and
  // optional for 90 and CSOSN 900.
  void pRedBC(int occ) { w.Rate("N14", "pRedBC", occ, icms.pRedBC, "Percentual da Redução de BC"); }
  void vBC() { w.Val("N15", "vBC", 1, icms.vBC, "Valor da BC do ICMS"); }
  void pICMS() { w.Rate("N16", "pICMS", 1, icms.pICMS, "Alíquota do imposto"); }
  void vICMS(int occ = 1) { w.Val("N17", "vICMS", occ, icms.vICMS, "Valor do ICMS"); }
  // The plain sequence without a reduction. Groups that have a reduction or FCP between these
  // fields call the parts one by one, since the place of pRedBC differs from group to group.
  void ProprioICMS() {
    modBC();
    vBC();
    pICMS();
    vICMS();
  }
  // All three fields share one occ. With 1 the zeros among them are written as well, with 0 they
  // may be left out.
  void FCP(int occ) {
    w.Val("N17a", "vBCFCP", occ, icms.vBCFCP, "Valor da Base de Cálculo do FCP");
    w.Rate("N17b", "pFCP", occ, icms.pFCP, "Percentual do ICMS relativo ao Fundo de Combate à Pobreza (FCP)");
    w.Val("N17c", "vFCP", occ, icms.vFCP, "Valor do ICMS relativo ao Fundo de Combate à Pobreza (FCP)");
  }
  // The flag fixes the margin at two decimals whatever the layout; only situation 90 asks for it.
  // The other rates of the block still follow the rule of Rate.
  void ST(bool pMVASTDuasCasas = false) {
    w.Str("N18", "modBCST", 1, 1, 1, DeterminacaoBaseIcmsSTToStr(icms.modBCST),
          "Modalidade de determinação da BC do ICMS ST");
    if (pMVASTDuasCasas)
      w.Dec(TdfTipoCampo::tcDe2, "N19", "pMVAST", 1, 5, 0, icms.pMVAST,
            "Percentual da margem de valor Adicionado do ICMS ST");
    else
      w.Rate("N19", "pMVAST", 0, icms.pMVAST, "Percentual da margem de valor Adicionado do ICMS ST");
    w.Rate("N20", "pRedBCST", 0, icms.pRedBCST, "Percentual da Redução de BC do ICMS ST");
    w.Val("N21", "vBCST", 1, icms.vBCST, "Valor da BC do ICMS ST");
    w.Rate("N22", "pICMSST", 1, icms.pICMSST, "Alíquota do imposto do ICMS ST");
    w.Val("N23", "vICMSST", 1, icms.vICMSST, "Valor do ICMS Substituição Tributaria");
  }
  void FCPST(int occ) {
    w.Val("N23a", "vBCFCPST", occ, icms.vBCFCPST, "Valor da Base de Cálculo do FCP por Substituição Tributária");
    w.Rate("N23b", "pFCPST", occ, icms.pFCPST, "Percentual do FCP retido por Substituição Tributária");
    w.Val("N23d", "vFCPST", occ, icms.vFCPST, "Valor do FCP retido por Substituição Tributária");
  }
  // The tags are the same in every group; only the field IDs differ, and situations 40, 41 and 50
  // pass their own.
  void Desoneracao(const char* idValor = "N27a", const char* idMotivo = "N28") {
    w.Val(idValor, "vICMSDeson", 1, icms.vICMSDeson, "Valor do ICMS Desoneração");
    w.Str(idMotivo, "motDesICMS", 1, 2, 1, MotivoDesoneracaoICMSToStr(icms.motDesICMS),
          "Motivo da desoneração do ICMS");
  }
  void DesoneracaoST() {
    w.Val("N33a", "vICMSSTDeson", 1, icms.vICMSSTDeson, "Valor do ICMS- ST desonerado");
    w.Str("N33b", "motDesICMSST", 1, 2, 1, MotivoDesoneracaoICMSToStr(icms.motDesICMSST),
          "Motivo da desoneração do ICMS- ST");
  }
  // A read document keeps the groups of zeros it had.
  bool TemRetido() const {
    // Any amount above zero, the forced option or a text that had the tag is enough. Without the
    // last test a read document with zeros in the group would lose it when written again.
    return AlgumPositivo({icms.vBCSTRet, icms.pST, icms.vICMSSubstituto, icms.vICMSSTRet}) || forcado ||
           w.g.Lido("vBCSTRet");
  }
  // Before 4.00 only base and amount exist. From 4.00 rate and substitute amount go between them,
  // so the order here is the order of the layout and not of the arguments.
  void Retido(bool desde400, const char* idPST = "N26a") {
    w.Val("N26", "vBCSTRet", 1, icms.vBCSTRet, "Valor da BC do ICMS ST Retido");
    if (desde400) {
      w.Rate(idPST, "pST", 1, icms.pST, "Alíquota suportada pelo Consumidor Final");
      // Optional unless forced, so normally a zero need not appear even though the rest of the
      // group does.
      w.Val("N26b", "vICMSSubstituto", forcado ? 1 : 0, icms.vICMSSubstituto, "Valor do ICMS Substituto");
    }
    w.Val("N27", "vICMSSTRet", 1, icms.vICMSSTRet, "Valor do ICMS Substituição Tributaria Retido");
  }
  bool TemFCPSTRetido() const {
    return AlgumPositivo({icms.vBCFCPSTRet, icms.pFCPSTRet, icms.vFCPSTRet}) || w.g.Lido("vBCFCPSTRet");
  }
  void FCPSTRetido(int occ, const char* idBase = "N27a") {
    w.Val(idBase, "vBCFCPSTRet", occ, icms.vBCFCPSTRet, "Valor da Base de Cálculo do FCP por Substituição Tributária");
    w.Rate("N27b", "pFCPSTRet", occ, icms.pFCPSTRet, "Percentual do FCP retido anteriormente por Substituição Tributária");
    w.Val("N27d", "vFCPSTRet", occ, icms.vFCPSTRet, "Valor do FCP retido por Substituição Tributária");
  }
  // Tests for itself whether there is anything to write, so callers just call it. If one of the
  // four values is above zero, all four are written.
  void Efetivo() {
    if (!AlgumPositivo({icms.pRedBCEfet, icms.vBCEfet, icms.pICMSEfet, icms.vICMSEfet}) && !w.g.Lido("pRedBCEfet"))
      return;
    w.Rate("N34", "pRedBCEfet", 1, icms.pRedBCEfet, "Percentual de redução da base de cálculo efetiva");
    w.Val("N35", "vBCEfet", 1, icms.vBCEfet, "Valor da base de cálculo efetiva");
    w.Rate("N36", "pICMSEfet", 1, icms.pICMSEfet, "Alíquota do ICMS efetiva");
    w.Val("N37", "vICMSEfet", 1, icms.vICMSEfet, "Valor do ICMS efetivo");
  }
  // The state or the percentage is enough, so an item coded as plain 10 or 90 gets the sharing
  // fields too once one of them is filled in. The group name still follows the code.
  bool TemPartilha(TdfCSTIcms codigoPartilha) const {
    return !icms.UFST.empty() || icms.pBCOp != Currency(0) || icms.CST == codigoPartilha;
  }
  void Partilha() {
    // The percentage stands before the state although its ID is higher; the order in the XML
    // counts, not the numbering.
    w.Rate("N25", "pBCOp", 1, icms.pBCOp, "Percentual da BC operação própria");
    w.Str("N24", "UFST", 2, 2, 1, icms.UFST, "UF para qual é devido o ICMS ST");
  }
  void Credito() {
    w.Rate("N29", "pCredSN", 1, icms.pCredSN, "Alíquota aplicável de cálculo do crédito (Simples Nacional).");
    w.Val("N30", "vCredICMSSN", 1, icms.vCredICMSSN,
          "Valor crédito do ICMS que pode ser aproveitado nos termos do art. 23 da LC 123 (Simples Nacional)");
  }
};

}  // namespace

// Writes one ICMS element with one inner group, chosen by the tax regime and then by the situation
// code. The switches below settle only which fields appear and in which order; the fields
// themselves are in EscritaICMS.
void TNFeW::GerarGrupoICMS(int i) {
  Escrita w{*gerador_, Usar_tcDe4};
  const TICMS& icms = nfe_.Det.Items(i)->Imposto.ICMS;
  const TForcarGeracaoTag forcar = opcoes_.ForcarGerarTagRejeicao938;
  const TdfTipoAmbiente amb = nfe_.Ide.tpAmb;
  // With "only production" a document for the test environment is not forced, and the other way
  // round. Any other setting leaves the flag false.
  const bool forcado = forcar == TForcarGeracaoTag::fgtSempre ||
                       (forcar == TForcarGeracaoTag::fgtSomenteProducao && amb == TdfTipoAmbiente::taProducao) ||
                       (forcar == TForcarGeracaoTag::fgtSomenteHomologacao && amb == TdfTipoAmbiente::taHomologacao);
  EscritaICMS e{w, icms, forcado};
  const bool desde300 = versaoDF_ >= TdfVersaoDF::ve300;
  const bool desde310 = versaoDF_ >= TdfVersaoDF::ve310;
  const bool desde400 = versaoDF_ >= TdfVersaoDF::ve400;
  // The FCP blocks need both layout 4.00 and a value above zero, so amounts filled in for an older
  // layout are ignored.
  const bool temFCP = desde400 && AlgumPositivo({icms.vBCFCP, icms.pFCP, icms.vFCP});
  const bool temFCPST = desde400 && AlgumPositivo({icms.vBCFCPST, icms.pFCPST, icms.vFCPST});
  const bool temDeson = Positivo(icms.vICMSDeson);
  const bool temDesonST = desde400 && Positivo(icms.vICMSSTDeson);

  w.Grupo("ICMS", "N01");
  // The group follows the emitter's regime; an item read from a text that carries only the other
  // regime's code is written as it came, with an alert.
  const bool crtSimples = nfe_.Emit.CRT == TdfCRT::crtSimplesNacional;
  // The two flags are true only if exactly one of the codes is set. With both or neither set they
  // are false, and the regime of the emitter decides.
  const bool soCSOSN = icms.CST == TdfCSTIcms::cstVazio && icms.CSOSN != TdfCSOSNIcms::csosnVazio;
  const bool soCST = icms.CSOSN == TdfCSOSNIcms::csosnVazio && icms.CST != TdfCSTIcms::cstVazio;
  // A new document follows the CRT alone. Example for a read one: the emitter has the normal
  // regime and the item only a CSOSN; soCSOSN is true, so the Simples group is written and the
  // alert below explains the mismatch.
  const bool simples = !nfe_.Leitura.Lida ? crtSimples : crtSimples ? !soCST : soCSOSN;
  if (simples != crtSimples)
    w.Alerta("N01", "ICMS", "Grupo do ICMS",
             std::string(simples ? "Situação do Simples Nacional (CSOSN)" : "Situação do regime normal (CST)") +
                 " em emitente de CRT " + CRTToStr(nfe_.Emit.CRT));
  if (simples) {
    // Opening and closing use the same variable, so the name cannot differ between them. The
    // suffix is a function of the code because several codes may share a group.
    const std::string grupo = "ICMSSN" + CSOSNIcmsToSufixoGrupo(icms.CSOSN);
    w.Grupo(grupo, "N" + CSOSNIcmsToIdGrupo(icms.CSOSN));
    e.orig();
    e.CSOSN();
    // A code without a case of its own ends with origin and CSOSN, which are already written.
    switch (icms.CSOSN) {
      case TdfCSOSNIcms::csosn101:
        e.Credito();
        break;
      case TdfCSOSNIcms::csosn201:
        e.ST();
        // Optional fields here, while 202 and 203 below ask for them as required. The difference
        // shows only when some of the three values are zero.
        if (temFCPST) e.FCPST(0);
        e.Credito();
        break;
      case TdfCSOSNIcms::csosn202:
      case TdfCSOSNIcms::csosn203:
        e.ST();
        if (temFCPST) e.FCPST(1);
        break;
      case TdfCSOSNIcms::csosn500:
        // Passes its own ID for pST, since the field is numbered differently here than under
        // situation 60.
        if (e.TemRetido()) e.Retido(desde400, "N26.1");
        if (desde400) {
          if (e.TemFCPSTRetido()) e.FCPSTRetido(1);
          e.Efetivo();
        }
        break;
      case TdfCSOSNIcms::csosn900:
        // Under 900 each block stands on its own and is written only if its base or amount is
        // above zero: own ICMS, ST, FCP-ST and credit may appear in any combination.
        if (Positivo(icms.vBC) || Positivo(icms.vICMS)) {
          e.modBC();
          e.vBC();
          e.pRedBC(0);
          e.pICMS();
          e.vICMS();
        }
        if (Positivo(icms.vBCST) || Positivo(icms.vICMSST)) e.ST();
        if (temFCPST) e.FCPST(1);
        if (Positivo(icms.pCredSN)) e.Credito();
        break;
      default:
        break;
    }
    w.Fecha(grupo);
  } else {
    std::string sufixo;
    switch (icms.CST) {
      case TdfCSTIcms::cst00: sufixo = "00"; break;
      case TdfCSTIcms::cst10: sufixo = "10"; break;
      case TdfCSTIcms::cst20: sufixo = "20"; break;
      case TdfCSTIcms::cst30: sufixo = "30"; break;
      case TdfCSTIcms::cst40:
      case TdfCSTIcms::cst41:
      // 40, 41 and 50 have the same fields and share the group ICMS40; the code inside tells them
      // apart.
      case TdfCSTIcms::cst50: sufixo = "40"; break;
      case TdfCSTIcms::cst51: sufixo = "51"; break;
      case TdfCSTIcms::cst60: sufixo = "60"; break;
      case TdfCSTIcms::cst70: sufixo = "70"; break;
      case TdfCSTIcms::cst80: sufixo = "80"; break;
      case TdfCSTIcms::cst81: sufixo = "81"; break;
      case TdfCSTIcms::cst90: sufixo = "90"; break;
      case TdfCSTIcms::cstPart10:
      case TdfCSTIcms::cstPart90: sufixo = "Part"; break;
      case TdfCSTIcms::cstRep41: sufixo = "ST"; break;
      // The passing on of ST for situation 60 uses ICMSST only from 4.00 and the ICMS60 name
      // before. The fields below are those of the ST group in both cases.
      case TdfCSTIcms::cstRep60: sufixo = desde400 ? "ST" : "60"; break;
      default: break;
    }
    const std::string grupo = "ICMS" + sufixo;
    w.Grupo(grupo, "N" + CSTIcmsToIdGrupo(icms.CST));
    e.orig();
    e.CST();
    switch (icms.CST) {
      case TdfCSTIcms::cst00:
        e.ProprioICMS();
        // This group has no field for the FCP base, so only rate and amount are tested and
        // written. temFCP would also be true for a base alone and is not used here.
        if (desde400 && (Positivo(icms.pFCP) || Positivo(icms.vFCP))) {
          w.Rate("N17b", "pFCP", 1, icms.pFCP, "Percentual do ICMS relativo ao Fundo de Combate à Pobreza (FCP)");
          w.Val("N17c", "vFCP", 1, icms.vFCP, "Valor do ICMS relativo ao Fundo de Combate à Pobreza (FCP)");
        }
        break;
      case TdfCSTIcms::cst10:
      case TdfCSTIcms::cstPart10: {
        const bool st10 = icms.CST == TdfCSTIcms::cst10;
        // Sharing fields can also appear under plain 10, if its state or percentage is filled in.
        const bool partilha = e.TemPartilha(TdfCSTIcms::cstPart10);
        e.modBC();
        e.vBC();
        // The reduction exists here only together with the sharing fields and always has two
        // decimals, independent of the rule in Rate.
        if (partilha)
          w.Dec(TdfTipoCampo::tcDe2, "N14", "pRedBC", 1, 5, 0, icms.pRedBC, "Percentual da Redução de BC");
        e.pICMS();
        e.vICMS();
        // FCP and the ST relief belong to plain 10 only; the shared variant has no place for them.
        if (st10 && temFCP) e.FCP(1);
        e.ST();
        if (st10 && temFCPST) e.FCPST(1);
        if (partilha) e.Partilha();
        if (st10 && temDesonST) e.DesoneracaoST();
        break;
      }
      case TdfCSTIcms::cst20:
        e.modBC();
        // The reduction comes before the base in 20, 51 and 70, but after it in 90. Merging the
        // sequences into one helper would put a field in the wrong place.
        e.pRedBC(1);
        e.vBC();
        e.pICMS();
        e.vICMS();
        if (temFCP) e.FCP(1);
        if (desde310 && temDeson) e.Desoneracao();
        break;
      case TdfCSTIcms::cst30:
        e.ST();
        if (temFCPST) e.FCPST(1);
        if (desde310 && temDeson) e.Desoneracao();
        break;
      case TdfCSTIcms::cst40:
      case TdfCSTIcms::cst41:
      case TdfCSTIcms::cst50:
        if (desde310) {
          // From 3.10 the relieved amount has a field of its own and goes out only if it is above
          // zero.
          if (temDeson) e.Desoneracao("N13a", "N13b");
        } else {
          // Before 3.10 vICMS itself carries the relieved amount, so it is optional here, and the
          // reason is given only next to an amount above zero.
          e.vICMS(0);
          if (Positivo(icms.vICMS))
            w.Str("N28", "motDesICMS", 1, 1, 0, MotivoDesoneracaoICMSToStr(icms.motDesICMS),
                  "Motivo da desoneração do ICMS");
        }
        break;
      case TdfCSTIcms::cst51:
        // The calculation mode may be unset under deferral and is then left out, while the
        // remaining fields are required and appear with their zeros.
        if (icms.modBC != TdfDeterminacaoBaseIcms::dbiNenhum) e.modBC();
        e.pRedBC(1);
        e.vBC();
        e.pICMS();
        // Tax of the operation, percentage and deferred part are written as the document gives
        // them, followed by the tax due. Nothing here checks that they fit together.
        w.Val("N16a", "vICMSOp", 1, icms.vICMSOp, "Valor do ICMS");
        w.Rate("N16b", "pDif", 1, icms.pDif, "Alíquota do imposto");
        w.Val("N16c", "vICMSDif", 1, icms.vICMSDif, "Valor do ICMS");
        e.vICMS();
        if (temFCP) e.FCP(1);
        // The deferred FCP has its own condition and does not depend on temFCP.
        if (desde400 && AlgumPositivo({icms.pFCPDif, icms.vFCPDif, icms.vFCPEfet})) {
          w.Rate("N17d", "pFCPDif", 1, icms.pFCPDif,
                 "Percentual do diferimento do ICMS relativo ao Fundo de Combate à Pobreza (FCP)");
          w.Val("N17e", "vFCPDif", 1, icms.vFCPDif,
                "Valor do ICMS relativo ao Fundo de Combate à Pobreza (FCP) diferido");
          w.Val("N17f", "vFCPEfet", 0, icms.vFCPEfet,
                "Valor efetivo do ICMS relativo ao Fundo de Combate à Pobreza (FCP)");
        }
        break;
      case TdfCSTIcms::cst60:
        if (antes200_) {
          // Before 2.00 the withheld values use the tags vBCST and vICMSST and the group has no
          // further fields.
          e.w.Val("N21", "vBCST", 1, icms.vBCST, "Valor da BC do ICMS ST");
          e.w.Val("N23", "vICMSST", 1, icms.vICMSST, "Valor do ICMS Substituição Tributaria");
        } else {
          if (e.TemRetido()) e.Retido(desde400);
          if (desde400) {
            // The base gets another ID here than under CSOSN 500; the tags are the same.
            if (e.TemFCPSTRetido()) e.FCPSTRetido(1, "N23a");
            e.Efetivo();
          }
        }
        break;
      case TdfCSTIcms::cst70:
        e.modBC();
        e.pRedBC(1);
        e.vBC();
        e.pICMS();
        e.vICMS();
        if (temFCP) e.FCP(1);
        // ST is always written for 70, zeros included, because the situation itself states it.
        // Under 90 the same block depends on its amounts.
        e.ST();
        if (temFCPST) e.FCPST(1);
        // The relief block starts at 3.00 here, one version earlier than in the other groups.
        if (desde300 && temDeson) e.Desoneracao();
        if (temDesonST) e.DesoneracaoST();
        break;
      case TdfCSTIcms::cst90:
      case TdfCSTIcms::cstPart90: {
        const bool st90 = icms.CST == TdfCSTIcms::cst90;
        if (Positivo(icms.vBC) || Positivo(icms.vICMS)) {
          e.modBC();
          e.vBC();
          e.pRedBC(0);
          e.pICMS();
          e.vICMS();
        }
        // The FCP blocks are optional field by field here, whereas 10, 20, 51 and 70 write all
        // three values once there is one.
        if (st90 && temFCP) e.FCP(0);
        if (Positivo(icms.vBCST) || Positivo(icms.vICMSST)) e.ST(true);
        if (st90 && temFCPST) e.FCPST(0);
        if (st90 && desde310 && temDeson) e.Desoneracao();
        // Sharing fields are open to both codes of this case, while the FCP and relief lines
        // around it are for plain 90 only.
        if (e.TemPartilha(TdfCSTIcms::cstPart90)) e.Partilha();
        if (st90 && temDesonST) e.DesoneracaoST();
        break;
      }
      case TdfCSTIcms::cstRep41:
      case TdfCSTIcms::cstRep60:
        w.Val("N26", "vBCSTRet", 1, icms.vBCSTRet, "BC do ICMS ST retido");
        if (desde400) {
          // Both fields are optional unless the option forces them. The helper Retido is not used
          // because it always makes pST required.
          w.Rate("N26a", "pST", forcado ? 1 : 0, icms.pST, "Alíquota suportada pelo Consumidor Final");
          w.Val("N26b", "vICMSSubstituto", forcado ? 1 : 0, icms.vICMSSubstituto, "Valor do ICMS Substituto");
        }
        w.Val("N27", "vICMSSTRet", 1, icms.vICMSSTRet, "Valor do ICMS Substituição Tributaria Retido");
        // The amounts retained for FCP are optional one by one here, so a read document that had
        // them as zeros opens the block without every field being required.
        if (e.TemFCPSTRetido()) {
          w.Val("N27a", "vBCFCPSTRet", 0, icms.vBCFCPSTRet, "Valor da Base de Cálculo do FCP");
          w.Rate("N27b", "pFCPSTRet", 0, icms.pFCPSTRet,
                 "Percentual do ICMS relativo ao Fundo de Combate à Pobreza (FCP)");
          w.Val("N27c", "vFCPSTRet", 0, icms.vFCPSTRet,
                "Valor do ICMS relativo ao Fundo de Combate à Pobreza (FCP)");
        }
        w.Val("N31", "vBCSTDest", 1, icms.vBCSTDest, "BC do ICMS ST da UF de destino");
        w.Val("N32", "vICMSSTDest", 1, icms.vICMSSTDest, "Valor do ICMS ST da UF de destino");
        e.Efetivo();
        break;
      default:
        break;
    }
    w.Fecha(grupo);
  }
  w.Fecha("ICMS");
}

// ---------------------------------------------------------------------------------------------
// Other item taxes.

namespace {

// "00", "49", "50" and "99" are the taxed IPI situations.
bool IPITributado(TdfCstIpi cst) {
  return cst == TdfCstIpi::ipi00 || cst == TdfCstIpi::ipi49 || cst == TdfCstIpi::ipi50 || cst == TdfCstIpi::ipi99;
}

// One value for each sub-group of PIS and COFINS; GerarContribuicao turns it into the suffix of
// the element name.
enum class FaixaCST { Aliq, Qtde, NT, Outr };

// PIS and COFINS share their situation ranges: 01-02 rate, 03 quantity, 04-09 not taxed, 49-99 other.
FaixaCST Faixa(const std::string& cst) {
  if (cst == "01" || cst == "02") return FaixaCST::Aliq;
  if (cst == "03") return FaixaCST::Qtde;
  // A text comparison works as a numeric one because the codes have two digits. What fits none of
  // the tests, an empty text included, is treated as "other".
  if (cst >= "04" && cst <= "09") return FaixaCST::NT;
  return FaixaCST::Outr;
}

// Situations for which an NFC-e keeps the group even with all values at zero. With "01", for
// example, a group of zeros is left out.
bool CSTSempreNaNFCe(const std::string& cst) {
  return cst == "04" || cst == "05" || cst == "06" || cst == "07" || cst == "08" || cst == "09" || cst == "49" ||
         cst == "99";
}

constexpr const char* kAliquotaEQuantidade =
    "não podem ser informadas em conjunto com as TAG <qBCProd> e <vAliqProd>";

}  // namespace

void TNFeW::GerarGrupoIPI(int i) {
  // IPI belongs to model 55 only, so an NFC-e item with IPI data gets no group.
  if (nfe_.Ide.modelo != 55) return;
  const TIPI& ipi = nfe_.Det.Items(i)->Imposto.IPI;
  // Situation 00 with no framework code and all values zero is what an untouched record looks
  // like, and it gives no group. Any other situation or a single value opens it.
  if (ipi.cEnq.empty() && ipi.CST == TdfCstIpi::ipi00 && ipi.vBC == Currency(0) && ipi.qUnid == Currency(0) &&
      ipi.vUnid == Currency(0) && ipi.pIPI == Currency(0) && ipi.vIPI == Currency(0))
    return;
  Escrita w{*gerador_, Usar_tcDe4};
  w.Grupo("IPI", "O01");
  if (versaoDF_ < TdfVersaoDF::ve400)
    w.Str("O02", "clEnq", 1, 5, 0, ipi.clEnq, "Classe de enquadramento do IPI para Cigarros e Bebidas");
  w.Str("O03", "CNPJProd", 14, 14, 0, ipi.CNPJProd, "CNPJ do produtor da mercadoria, quando diferente do emitente");
  w.Str("O04", "cSelo", 1, 60, 0, ipi.cSelo, "Código do selo");
  w.Int("O05", "qSelo", 1, 12, 0, ipi.qSelo, "Quantidade de selo de controle");
  // A required field: when the framework code is empty, 999 goes into the XML while the document
  // keeps its empty text.
  w.Str("O06", "cEnq", 3, 3, 1, ipi.cEnq.empty() ? std::string("999") : ipi.cEnq,
        "Código de Enquadramento Legal do IPI");
  const std::string cst = CstIpiToStr(ipi.CST);
  if (!IPITributado(ipi.CST)) {
    w.Grupo("IPINT", "O08");
    w.Str("O09", "CST", 2, 2, 1, cst, "Código da situação tributária ");
    w.Fecha("IPINT");
  } else {
    // The sum decides, so a quantity or a unit value is enough to choose the form by unit.
    const bool porUnidade = Positivo(ipi.qUnid + ipi.vUnid);
    // Both forms filled in gives an alert, and then the form by unit is written. With vBC 100,
    // pIPI 5 and qUnid 10 the XML holds qUnid and vUnid, and base and rate are left out.
    if (Positivo(ipi.vBC + ipi.pIPI) && porUnidade)
      w.Alerta("O07", "IPITrib", "IPI Tributável",
               "As TAG <vBC> e <pIPI> não podem ser informadas em conjunto com as TAG <qUnid> e <vUnid>");
    w.Grupo("IPITrib", "O07");
    w.Str("O09", "CST", 2, 2, 1, cst, "Código da situação tributária ");
    if (porUnidade) {
      w.Dec(TdfTipoCampo::tcDe4, "O11", "qUnid", 1, 16, 1, ipi.qUnid,
            "Quantidade total na unidade padrão para tributação (somente para os produtos tributados por unidade)");
      w.Dec(TdfTipoCampo::tcDe4, "O12", "vUnid", 1, 15, 1, ipi.vUnid, "Valor por Unidade Tributável");
    } else {
      w.Val("O10", "vBC", 1, ipi.vBC, "Valor da BC do IPI");
      w.Rate("O13", "pIPI", 1, ipi.pIPI, "Alíquota do IPI");
    }
    w.Val("O14", "vIPI", 1, ipi.vIPI, "Valor do Imposto sobre Produtos Industrializados");
    w.Fecha("IPITrib");
  }
  w.Fecha("IPI");
}

void TNFeW::GerarGrupoII(int i) {
  const TDetCollectionItem& item = *nfe_.Det.Items(i);
  const TII& ii = item.Imposto.II;
  const std::string cfop = Trim(item.Prod.CFOP);
  // An item with a CFOP starting with 3, such as 3102, gets the group even if all amounts are
  // zero; any other item needs an amount above zero.
  if (!AlgumPositivo({ii.vBc, ii.vDespAdu, ii.vII, ii.vIOF}) && (cfop.empty() || cfop[0] != '3')) return;
  Escrita w{*gerador_, Usar_tcDe4};
  w.Grupo("II", "P01");
  w.Val("P02", "vBC", 1, ii.vBc, "Valor da BC do Imposto de Importação");
  w.Val("P03", "vDespAdu", 1, ii.vDespAdu, "Valor das despesas aduaneiras");
  w.Val("P04", "vII", 1, ii.vII, "Valor do Imposto de Importação");
  w.Val("P05", "vIOF", 1, ii.vIOF, "Valor do Imposto sobre operações Financeiras");
  w.Fecha("II");
}

namespace {

// PIS and COFINS share one routine; these are what differs between them.
struct LayoutContribuicao {
  // kPIS and kCOFINS fill these fields by position. All are texts, so a field that is moved or
  // inserted without changing both constants still compiles and puts the wrong label on a value.
  const char* grupo;
  const char* id;
  const char* prefixo;     // "Q" / "S": sub-groups are grupo + "Aliq", "Qtde", "NT", "Outr"
  const char* idCST;
  const char* idVBC;
  const char* descVBC;
  const char* tagAliquota;
  const char* idAliquota;
  const char* descAliquota;
  const char* idQBCProd;
  const char* idVAliqProd;
  const char* tagValor;
  const char* idValor;
  const char* descValor;
  const char* descOutr;
};

struct ValoresContribuicao {
  std::string cst;
  // Also filled by position: base, rate, tax, quantity, value per unit. The five have the same
  // type, so the compiler would not notice a swap in GerarGrupoPIS or GerarGrupoCOFINS.
  Currency vBC, aliquota, valor, qBCProd, vAliqProd;
};

// The IDs are listed one by one because they follow no common pattern: for PIS the tax value (Q09)
// comes before quantity and unit value (Q10, Q11), for COFINS it comes after them (S11 after S09,
// S10).
constexpr LayoutContribuicao kPIS{"PIS", "Q01", "Q", "Q06", "Q07", "Valor da Base de Cálculo do PIS", "pPIS",
                                  "Q08", "Alíquota do PIS (em percentual)", "Q10", "Q11", "vPIS", "Q09",
                                  "Valor do PIS", "Grupo PIS outras operações"};
constexpr LayoutContribuicao kCOFINS{"COFINS", "S01", "S", "S06", "S07", "Valor da Base de Cálculo da COFINS",
                                     "pCOFINS", "S08", "Alíquota da COFINS (em percentual)", "S09", "S10",
                                     "vCOFINS", "S11", "Valor do COFINS", "Grupo COFINS outras operações"};

// Picks the sub-group from the situation code and writes the same building blocks in a different
// mix: base and rate, quantity and unit value, or the code alone.
void GerarContribuicao(Escrita& w, const LayoutContribuicao& l, const ValoresContribuicao& v, int modelo) {
  const bool zerado = v.vBC == Currency(0) && v.aliquota == Currency(0) && v.valor == Currency(0) &&
                      v.qBCProd == Currency(0) && v.vAliqProd == Currency(0);
  // Only an NFC-e leaves out a group of zeros, and only if its situation is not in the list above.
  // Model 55 always writes it.
  if (modelo == 65 && zerado && !CSTSempreNaNFCe(v.cst)) return;
  const std::string grupo = l.grupo;
  auto CST = [&] { w.Str(l.idCST, "CST", 2, 2, 1, v.cst, "Código da situação tributária "); };
  auto porValor = [&] {
    w.Val(l.idVBC, "vBC", 1, v.vBC, l.descVBC);
    w.Rate(l.idAliquota, l.tagAliquota, 1, v.aliquota, l.descAliquota);
  };
  auto porQuantidade = [&] {
    w.Dec(TdfTipoCampo::tcDe4, l.idQBCProd, "qBCProd", 1, 16, 1, v.qBCProd, "Quantidade Vendida");
    w.Dec(TdfTipoCampo::tcDe4, l.idVAliqProd, "vAliqProd", 1, 15, 1, v.vAliqProd, "Valor da alíquota (em reais)");
  };
  auto valor = [&] { w.Val(l.idValor, l.tagValor, 1, v.valor, l.descValor); };
  // Opens and closes the sub-group around the given body, so the two names always match. For PIS,
  // "Aliq" and "02" give the element PISAliq with ID Q02.
  auto sub = [&](const char* sufixo, const char* id, auto corpo) {
    w.Grupo(grupo + sufixo, std::string(l.prefixo) + id);
    corpo();
    w.Fecha(grupo + sufixo);
  };
  w.Grupo(grupo, l.id);
  switch (Faixa(v.cst)) {
    case FaixaCST::Aliq:
      sub("Aliq", "02", [&] { CST(); porValor(); valor(); });
      break;
    case FaixaCST::Qtde:
      sub("Qtde", "03", [&] { CST(); porQuantidade(); valor(); });
      break;
    case FaixaCST::NT:
      sub("NT", "04", [&] { CST(); });
      break;
    case FaixaCST::Outr:
      sub("Outr", "05", [&] {
        // The sums choose the form, as for IPI. If both forms are filled in, the alert is raised
        // and the quantity wins; if neither is, base and rate are written as zeros.
        const bool quantidade = Positivo(v.qBCProd + v.vAliqProd);
        if (Positivo(v.vBC + v.aliquota) && quantidade)
          w.Alerta(std::string(l.prefixo) + "05", grupo + "Outr", l.descOutr,
                   std::string("As TAG <vBC> e <") + l.tagAliquota + "> " + kAliquotaEQuantidade);
        CST();
        if (quantidade)
          porQuantidade();
        else
          porValor();
        valor();
      });
      break;
  }
  w.Fecha(grupo);
}

// PIS-ST and COFINS-ST share one routine as well.
struct LayoutContribuicaoST {
  // The field IDs come from prefixo and a number in GerarContribuicaoST, so this table holds only
  // labels and tag names. It is filled by position like the one above.
  const char* grupo;
  const char* prefixo;  // "R" / "T": IDs prefixo + "01" .. "07"
  const char* descVBC;
  const char* tagAliquota;
  const char* descAliquota;
  const char* tagValor;
  const char* descValor;
  const char* tagIndicador;
  const char* descIndicador;
  const char* descAlerta;
  const char* semBase;
};

constexpr LayoutContribuicaoST kPISST{"PISST", "R", "Valor da Base de Cálculo do PIS ST", "pPIS",
                                      "Alíquota do PIS (em percentual)", "vPIS", "Valor do PIS", "indSomaPISST",
                                      "Indica se o valor do PIS ST compõe o valor total da NF-e",
                                      "Grupo PIS Substituição Tributária",
                                      "Valor do PIS ST sem base de cálculo nem quantidade"};
constexpr LayoutContribuicaoST kCOFINSST{"COFINSST", "T", "Valor da Base de Cálculo da COFINS ST", "pCOFINS",
                                         "Alíquota da COFINS (em percentual)", "vCOFINS", "Valor do COFINS",
                                         "indSomaCOFINSST",
                                         "Indica se o valor da COFINS ST compõe o valor total da NF-e",
                                         "Grupo de COFINS Substituição Tributária",
                                         "Valor da COFINS ST sem base de cálculo nem quantidade"};

void GerarContribuicaoST(Escrita& w, const LayoutContribuicaoST& l, Currency vBC, Currency aliquota,
                         Currency qBCProd, Currency vAliqProd, Currency valor, const std::string& indicador,
                         bool desde400) {
  // A group with no amount above zero is left out in all models, unlike the normal PIS and COFINS.
  if (!AlgumPositivo({vBC, aliquota, qBCProd, vAliqProd, valor})) return;
  const std::string p = l.prefixo;
  const bool porValor = Positivo(vBC + aliquota);
  const bool porQuantidade = Positivo(qBCProd + vAliqProd);
  // With both forms filled in, base and rate are written here. That is the opposite of the "other"
  // sub-group above, where the quantity wins.
  if (porValor && porQuantidade)
    w.Alerta(p + "01", l.grupo, l.descAlerta,
             std::string("As TAG <vBC> e <") + l.tagAliquota + "> " + kAliquotaEQuantidade);
  if (!porValor && !porQuantidade) {
    // Only the tax value: the layout has no form for it, so it is reported rather than lost.
    w.Alerta(p + "01", l.grupo, l.descAlerta, l.semBase);
    return;
  }
  w.Grupo(l.grupo, p + "01");
  if (porValor) {
    w.Val(p + "02", "vBC", 1, vBC, l.descVBC);
    w.Rate(p + "03", l.tagAliquota, 1, aliquota, l.descAliquota);
  } else {
    w.Dec(TdfTipoCampo::tcDe4, p + "04", "qBCProd", 1, 16, 1, qBCProd, "Quantidade Vendida");
    w.Dec(TdfTipoCampo::tcDe4, p + "05", "vAliqProd", 1, 15, 1, vAliqProd, "Valor da alíquota (em reais)");
  }
  w.Val(p + "06", l.tagValor, 1, valor, l.descValor);
  // The indicator exists from 4.00 and is written only if its code has a text.
  if (desde400 && !indicador.empty()) w.Str(p + "07", l.tagIndicador, 1, 1, 1, indicador, l.descIndicador);
  w.Fecha(l.grupo);
}

}  // namespace

void TNFeW::GerarGrupoPIS(int i) {
  // Optional: an item read without it gets none made up.
  if (nfe_.Leitura.ItensSemPIS.count(nfe_.Det.Items(i)->Prod.nItem)) return;
  const TPIS& pis = nfe_.Det.Items(i)->Imposto.PIS;
  Escrita w{*gerador_, Usar_tcDe4};
  // The order must be that of ValoresContribuicao: code, base, rate, tax, quantity, unit value.
  GerarContribuicao(w, kPIS, {CstPisToStr(pis.CST), pis.vBC, pis.pPIS, pis.vPIS, pis.qBCProd, pis.vAliqProd},
                    nfe_.Ide.modelo);
}

void TNFeW::GerarGrupoPISST(int i) {
  const TPISST& st = nfe_.Det.Items(i)->Imposto.PISST;
  Escrita w{*gerador_, Usar_tcDe4};
  GerarContribuicaoST(w, kPISST, st.vBc, st.pPis, st.qBCProd, st.vAliqProd, st.vPIS,
                      IndSomaPISSTToStr(st.indSomaPISST), versaoDF_ >= TdfVersaoDF::ve400);
}

void TNFeW::GerarGrupoCOFINS(int i) {
  // Looked up by the item's number and not by its index. An item read without COFINS stays without
  // it, just as for PIS.
  if (nfe_.Leitura.ItensSemCOFINS.count(nfe_.Det.Items(i)->Prod.nItem)) return;
  const TCOFINS& cofins = nfe_.Det.Items(i)->Imposto.COFINS;
  Escrita w{*gerador_, Usar_tcDe4};
  GerarContribuicao(w, kCOFINS,
                    {CstCofinsToStr(cofins.CST), cofins.vBC, cofins.pCOFINS, cofins.vCOFINS, cofins.qBCProd,
                     cofins.vAliqProd},
                    nfe_.Ide.modelo);
}

void TNFeW::GerarGrupoCOFINSST(int i) {
  const TCOFINSST& st = nfe_.Det.Items(i)->Imposto.COFINSST;
  Escrita w{*gerador_, Usar_tcDe4};
  GerarContribuicaoST(w, kCOFINSST, st.vBC, st.pCOFINS, st.qBCProd, st.vAliqProd, st.vCOFINS,
                      IndSomaCOFINSSTToStr(st.indSomaCOFINSST), versaoDF_ >= TdfVersaoDF::ve400);
}

void TNFeW::GerarGrupoISSQN(int i) {
  const TISSQN& iss = nfe_.Det.Items(i)->Imposto.ISSQN;
  // A municipality or a service code is enough to open the group, even with all amounts at zero.
  if (!AlgumPositivo({iss.vBC, iss.vAliq, iss.vISSQN}) && iss.cMunFG <= 0 && iss.cListServ.empty()) return;
  Escrita w{*gerador_, Usar_tcDe4};
  const bool desde310 = versaoDF_ >= TdfVersaoDF::ve310;
  w.Grupo("ISSQN", "U01");
  w.Val("U02", "vBC", 1, iss.vBC, "Valor da Base de Cálculo do ISSQN");
  w.Rate("U03", "vAliq", 1, iss.vAliq, "Alíquota");
  w.Val("U04", "vISSQN", 1, iss.vISSQN, "Valor do Imposto sobre Serviço de Qualquer Natureza");
  w.Int("U05", "cMunFG", 7, 7, 1, iss.cMunFG, "Código do Município FG");
  if (!frame::ValidarMunicipio(iss.cMunFG)) w.Alerta("U05", "cMunFG", "Código do Município FG", kInvalido);
  // From 3.10 the code has the form with a dot, five characters such as 14.01; before that it has
  // three or four, such as 1401. The text is not converted, so it must already suit the version.
  if (desde310)
    w.Str("U06", "cListServ", 5, 5, 1, iss.cListServ, "Lista Prestação de Serviços");
  else
    w.Str("U06", "cListServ", 3, 4, 1, iss.cListServ, "Lista Prestação de Serviços");
  // The taxation code lives only from 2.00 until before 3.00. The ID U07 is used again for
  // vDeducao from 3.10, and the two conditions cannot both hold.
  if (!antes200_ && versaoDF_ < TdfVersaoDF::ve300)
    w.Str("U07", "cSitTrib", 1, 1, 1, ISSQNcSitTribToStr(iss.cSitTrib), "Código de Tributação do ISSQN");
  if (desde310) {
    w.Val("U07", "vDeducao", 0, iss.vDeducao, "Valor da Dedução");
    w.Val("U08", "vOutro", 0, iss.vOutro, "Valor Outras Deduções");
    w.Val("U09", "vDescIncond", 0, iss.vDescIncond, "Valor Desconto Incondicionado");
    w.Val("U10", "vDescCond", 0, iss.vDescCond, "Valor Desconto Condicionado");
    w.Val("U12", "vISSRet", 0, iss.vISSRet, "Valor Retenção ISS");
    w.Str("U13", "indISS", 1, 1, 1, IndISSToStr(iss.indISS), "Indicador da Exigibilidade do ISS");
    w.Str("U14", "cServico", 1, 20, 0, iss.cServico, "Código do Serviço");
    w.Int("U15", "cMun", 1, 7, 0, iss.cMun, "Código do Município");
    w.Int("U16", "cPais", 1, 4, 0, iss.cPais, "Código do País");
    w.Str("U17", "nProcesso", 1, 30, 0, iss.nProcesso, "Número do Processo");
    w.Str("U18", "indIncentivo", 1, 1, 1, IndIncentivoToStr(iss.indIncentivo), "Indicador de Incentivo Fiscal");
  }
  w.Fecha("ISSQN");
}

void TNFeW::GerarGrupoImpostoDevol(int i) {
  const TDetCollectionItem& item = *nfe_.Det.Items(i);
  Escrita w{*gerador_, Usar_tcDe4};
  // The caller has already made sure that the percentage is above zero, so both values are written
  // as required. The inner IPI element is a different group from the one in imposto.
  w.Grupo("impostoDevol", "U50");
  w.Dec(TdfTipoCampo::tcDe2, "U51", "pDevol", 1, 5, 1, item.pDevol, "Percentual da Mercadoria Devolvida");
  w.Grupo("IPI", "U60");
  w.Val("U61", "vIPIDevol", 1, item.vIPIDevol, "Valor do IPI Devolvido");
  w.Fecha("IPI");
  w.Fecha("impostoDevol");
}

void TNFeW::GerarGrupoICMSUFDest(int i) {
  const TICMSUFDest& uf = nfe_.Det.Items(i)->Imposto.ICMSUFDest;
  Escrita w{*gerador_, Usar_tcDe4};
  w.Grupo("ICMSUFDest", "NA01");
  w.Val("NA03", "vBCUFDest", 1, uf.vBCUFDest, "Valor da BC do ICMS na UF do destinatário");
  // The FCP base came in with 4.00; in 3.10 the group goes straight from the base to the rates.
  if (versaoDF_ >= TdfVersaoDF::ve400)
    w.Val("NA04", "vBCFCPUFDest", 1, uf.vBCFCPUFDest, "Valor da BC do FCP na UF do destinatário");
  w.Rate("NA05", "pFCPUFDest", 1, uf.pFCPUFDest, "Alíquota do ICMS realtivo ao Fundo de Combate à Pobreza");
  w.Rate("NA07", "pICMSUFDest", 1, uf.pICMSUFDest, "Alíquota interna da UF do destinatário");
  // Fixed at two decimals in every layout, unlike the rates around it, so it must not be changed
  // to Rate.
  w.Dec(TdfTipoCampo::tcDe2, "NA09", "pICMSInter", 1, 5, 1, uf.pICMSInter, "Alíquota interestadual das UF envolvidas");
  w.Rate("NA11", "pICMSInterPart", 1, uf.pICMSInterPart, "Percentual provisório de partilha entre os Estados");
  w.Val("NA13", "vFCPUFDest", 1, uf.vFCPUFDest, "Valor do ICMS realtivo ao Fundo de Combate à Pobreza");
  w.Val("NA15", "vICMSUFDest", 1, uf.vICMSUFDest, "Valor do ICMS de partilha para a UF do destinatário");
  w.Val("NA17", "vICMSUFRemet", 1, uf.vICMSUFRemet, "Valor do ICMS de partilha para a UF do remetente");
  w.Fecha("ICMSUFDest");
}

// ---------------------------------------------------------------------------------------------
// Totals, transport and billing.

void TNFeW::GerarGrupoTotal() {
  // The ICMS totals are always there. The other two groups test their own amounts and may write
  // nothing.
  gerador_->wGrupo("total", "W01", true);
  GerarGrupoICMSTot();
  GerarGrupoISSQNtot();
  GerarGrupoRetTrib();
  gerador_->wGrupo("/total", "", true);
}

void TNFeW::GerarGrupoICMSTot() {
  // The totals are written as the document holds them. Nothing here adds up the items, so the
  // caller has to have them right.
  const TICMSTot& t = nfe_.Total.ICMSTot;
  Escrita w{*gerador_, Usar_tcDe4};
  const bool desde310 = versaoDF_ >= TdfVersaoDF::ve310;
  const bool desde400 = versaoDF_ >= TdfVersaoDF::ve400;
  w.Grupo("ICMSTot", "W02");
  w.Val("W03", "vBC", 1, t.vBC, "Valor da BC do ICMS");
  w.Val("W04", "vICMS", 1, t.vICMS, "Valor do ICMS");
  if (desde310) {
    w.Val("W04a", "vICMSDeson", 1, t.vICMSDeson, "Valor do ICMS Desoneração");
    // The amounts shared between the states are optional, while most totals are required and
    // appear as 0.00.
    w.Val("W04c", "vFCPUFDest", 0, t.vFCPUFDest, "Valor do ICMS");
    w.Val("W04e", "vICMSUFDest", 0, t.vICMSUFDest, "Valor do ICMS");
    w.Val("W04g", "vICMSUFRemet", 0, t.vICMSUFRemet, "Valor do ICMS");
  }
  if (desde400) w.Val("W04h", "vFCP", 1, t.vFCP, "Valor do ICMS relativo ao Fundo de Combate à Pobreza (FCP)");
  w.Val("W05", "vBCST", 1, t.vBCST, "Valor da BC do ICMS ST");
  w.Val("W06", "vST", 1, t.vST, "Valor TOTAL Icms substituição Tributária");
  if (desde400) {
    w.Val("W06a", "vFCPST", 1, t.vFCPST, "Valor do FCP retido por Substituição Tributária");
    w.Val("W06b", "vFCPSTRet", 1, t.vFCPSTRet, "Valor do FCP retido por Substituição Tributária");
  }
  w.Val("W07", "vProd", 1, t.vProd, "Valor Total Bruto dos Produtos ou Serviços");
  w.Val("W08", "vFrete", 1, t.vFrete, "Valor Total do Frete");
  w.Val("W09", "vSeg", 1, t.vSeg, "Valor Total do Seguro");
  w.Val("W10", "vDesc", 1, t.vDesc, "Valor do desconto");
  w.Val("W11", "vII", 1, t.vII, "Valor do Imposto de Importação");
  w.Val("W12", "vIPI", 1, t.vIPI, "Valor do Imposto sobre Produtos Industrializados");
  if (desde400) w.Val("W12a", "vIPIDevol", 1, t.vIPIDevol, "Valor do IPI Devolvido");
  w.Val("W13", "vPIS", 1, t.vPIS, "Valor do PIS");
  w.Val("W14", "vCOFINS", 1, t.vCOFINS, "Valor do COFINS");
  w.Val("W15", "vOutro", 1, t.vOutro, "Outras Despesas Acessórias");
  w.Val("W16", "vNF", 1, t.vNF, "Valor Total do DF-e");
  w.Val("W16a", "vTotTrib", 0, t.vTotTrib, "Valor Aproximado Total de Tributos");
  w.Fecha("ICMSTot");
}

void TNFeW::GerarGrupoISSQNtot() {
  const TISSQNtot& t = nfe_.Total.ISSQNtot;
  // Only these five amounts open the group. Deductions, discounts or a tax regime alone do not.
  if (!AlgumPositivo({t.vServ, t.vBC, t.vISS, t.vPIS, t.vCOFINS})) return;
  Escrita w{*gerador_, Usar_tcDe4};
  w.Grupo("ISSQNtot", "W17");
  w.Val("W18", "vServ", 0, t.vServ,
        "Valor total dos Serviços sob não incidência ou não Tributados pelo ICMS  / Valor do Serviço");
  w.Val("W19", "vBC", 0, t.vBC, "Valor da Base de Cálculo do ISS");
  w.Val("W20", "vISS", 0, t.vISS, "Valor do Imposto sobre Serviço");
  w.Val("W21", "vPIS", 0, t.vPIS, "Valor do PIS");
  w.Val("W22", "vCOFINS", 0, t.vCOFINS, "Valor do COFINS");
  if (versaoDF_ >= TdfVersaoDF::ve310) {
    // Required from 3.10 as soon as the group exists, so service totals need the date of the
    // service as well.
    w.Dat("W22a", "dCompet", 1, t.dCompet, "Data da Prestação do Serviço");
    w.Val("W22b", "vDeducao", 0, t.vDeducao, "Valor da Dedução");
    w.Val("W22c", "vOutro", 0, t.vOutro, "Valor Outras Deduções");
    w.Val("W22d", "vDescIncond", 0, t.vDescIncond, "Valor Desconto Incondicionado");
    w.Val("W22e", "vDescCond", 0, t.vDescCond, "Valor Desconto Condicionado");
    w.Val("W22f", "vISSRet", 0, t.vISSRet, "Valor Retenção ISS");
    if (t.cRegTrib != TdfRegTribISSQN::RTISSNenhum)
      w.Str("W22g", "cRegTrib", 1, 1, 0, RegTribISSQNToStr(t.cRegTrib), "Código do Regime Especial de Tributação");
  }
  w.Fecha("ISSQNtot");
}

void TNFeW::GerarGrupoRetTrib() {
  const TretTrib& t = nfe_.Total.retTrib;
  // Any one withheld amount or base opens the group; inside it the fields are all optional.
  if (!AlgumPositivo({t.vRetPIS, t.vRetCOFINS, t.vRetCSLL, t.vBCIRRF, t.vIRRF, t.vBCRetPrev, t.vRetPrev})) return;
  Escrita w{*gerador_, Usar_tcDe4};
  w.Grupo("retTrib", "W23");
  w.Val("W24", "vRetPIS", 0, t.vRetPIS, "Valor Retido do PIS");
  w.Val("W25", "vRetCOFINS", 0, t.vRetCOFINS, "Valor Retido do COFINS");
  w.Val("W26", "vRetCSLL", 0, t.vRetCSLL, "Valor Retido da CONTRIBUIÇÃO SOCIAL SOBRE O LUCRO LÍQUIDO");
  w.Val("W27", "vBCIRRF", 0, t.vBCIRRF, "Base de Cálculo do IRRF");
  w.Val("W28", "vIRRF", 0, t.vIRRF, "Valor do Imposto de Renda Retido na Fonte");
  w.Val("W29", "vBCRetPrev", 0, t.vBCRetPrev, "Base de Cálculo da Retenção da Previdência Social");
  w.Val("W30", "vRetPrev", 0, t.vRetPrev, "Valor da Retenção da Previdência Social");
  w.Fecha("retTrib");
}

void TNFeW::GerarGrupoTransp() {
  const TTransp& transp = nfe_.Transp;
  Escrita w{*gerador_, Usar_tcDe4};
  w.Grupo("transp", "X01");
  // The freight mode is the one required field, so the transport group is always written, even for
  // a sale without transport. The inner groups decide for themselves.
  w.Str("X02", "modFrete", 1, 1, 1, ModalidadeFreteToStr(transp.modFrete), "Modalidade do Frete");
  GerarGrupoTransporta();
  GerarGrupoRetTransp();
  GerarGrupoVeicTransp();
  GerarGrupoReboque();
  w.Str("X25a", "vagao", 1, 20, 0, transp.vagao, "Identificação do vagão");
  w.Str("X25b", "balsa", 1, 20, 0, transp.balsa, "Identificação da balsa");
  GerarGrupoVol();
  w.Fecha("transp");
}

void TNFeW::GerarGrupoTransporta() {
  const TTransporta& t = nfe_.Transp.Transporta;
  if (Blank(t.CNPJCPF) && Blank(t.xNome) && Blank(t.IE) && Blank(t.xEnder) && Blank(t.xMun) && Blank(t.UF))
    return;
  Escrita w{*gerador_, Usar_tcDe4};
  w.Grupo("transporta", "X03");
  // The number is passed as required, so it is written only if there is one; a carrier known by
  // name alone must not raise an alert.
  if (!Blank(t.CNPJCPF)) gerador_->wCampoCNPJCPF("X04", "X05", t.CNPJCPF, true, true);
  w.Str("X06", "xNome", 1, 60, 0, t.xNome, "Razão Social ou Nome");
  w.Str("X07", "IE", 2, 14, 0, IEParaXML(t.IE), "Inscrição Estadual");
  w.Str("X08", "xEnder", 1, 60, 0, t.xEnder, "Endereço Completo");
  w.Str("X09", "xMun", 1, 60, 0, t.xMun, "Nome do Município");
  if (!Blank(t.UF)) {
    w.Str("X10", "UF", 1, 2, 0, t.UF, "Sigla da UF");
    // The check trims the state first, while the field above gets the text as it stands.
    if (!frame::ValidarUF(Trim(t.UF))) w.Alerta("X10", "UF", "Sigla da UF", kInvalido);
  }
  w.Fecha("transporta");
}

void TNFeW::GerarGrupoRetTransp() {
  const TretTransp& r = nfe_.Transp.retTransp;
  // Amounts, a CFOP or a municipality each open the group, and then all its fields are required.
  if (!AlgumPositivo({r.vServ, r.vBCRet, r.pICMSRet, r.vICMSRet}) && Blank(r.CFOP) && r.cMunFG <= 0) return;
  Escrita w{*gerador_, Usar_tcDe4};
  w.Grupo("retTransp", "X11");
  w.Val("X12", "vServ", 1, r.vServ,
        "Valor total dos Serviços sob não incidência ou não Tributados pelo ICMS  / Valor do Serviço");
  w.Val("X13", "vBCRet", 1, r.vBCRet, "BC da Retenção do ICMS");
  w.Dec(TdfTipoCampo::tcDe2, "X14", "pICMSRet", 1, 5, 1, r.pICMSRet, "Alíquota da Retenção");
  w.Val("X15", "vICMSRet", 1, r.vICMSRet, "Valor do ICMS Retido");
  w.Esp("X16", "CFOP", 4, 4, 1, Digits(r.CFOP), "CFOP");
  // Sent as text, unlike the other municipality codes; the length must be exactly 7.
  w.Str("X17", "cMunFG", 7, 7, 1, std::to_string(r.cMunFG), "Código do Município FG");
  if (!frame::ValidarMunicipio(r.cMunFG)) w.Alerta("X17", "cMunFG", "Código do Município FG", kInvalido);
  w.Fecha("retTransp");
}

namespace {

// Shared by the vehicle and the trailers, which differ only in element name and IDs. The plate is
// required; state and RNTC are optional, so an empty state is not checked.
void GerarVeiculo(Escrita& w, const std::string& grupo, const char* id, const char* idPlaca, const char* idUF,
                  const char* idRNTC, const std::string& placa, const std::string& uf, const std::string& rntc) {
  w.Grupo(grupo, id);
  w.Str(idPlaca, "placa", 6, 7, 1, placa, "Placa do Veículo");
  w.Str(idUF, "UF", 2, 2, 0, uf, "Sigla da UF");
  if (!uf.empty() && !frame::ValidarUF(uf)) w.Alerta(idUF, "UF", "Sigla da UF", kInvalido);
  w.Str(idRNTC, "RNTC", 1, 20, 0, rntc, "Registro Nacional de Transportador de Carga (ANTT)");
  w.Fecha(grupo);
}

}  // namespace

void TNFeW::GerarGrupoVeicTransp() {
  const TveicTransp& v = nfe_.Transp.veicTransp;
  if (Blank(v.placa) && Blank(v.UF) && Blank(v.RNTC)) return;
  Escrita w{*gerador_, Usar_tcDe4};
  GerarVeiculo(w, "veicTransp", "X18", "X19", "X20", "X21", v.placa, v.UF, v.RNTC);
}

void TNFeW::GerarGrupoReboque() {
  const TreboqueCollection& reboques = nfe_.Transp.Reboque;
  Escrita w{*gerador_, Usar_tcDe4};
  // The alert comes before the loop, and trailers beyond the fifth are still written.
  if (reboques.Count() > 5) w.Alerta("X22", "reboque", "Reboque", std::string(kMaximo) + "5");
  for (const TreboqueCollectionItem& r : reboques)
    GerarVeiculo(w, "reboque", "X22", "X23", "X24", "X25", r.placa, r.UF, r.RNTC);
}

void TNFeW::GerarGrupoVol() {
  Escrita w{*gerador_, Usar_tcDe4};
  for (const TVolCollectionItem& vol : nfe_.Transp.Vol) {
    w.Grupo("vol", "X26");
    w.Int("X27", "qVol", 1, 15, 1, vol.qVol, "Quantidade de volumes transportados");
    w.Str("X28", "esp", 1, 60, 0, vol.esp, "Espécie dos volumes transportados");
    w.Str("X29", "marca", 1, 60, 0, vol.marca, "Marca dos volumes transportados");
    w.Str("X30", "nVol", 1, 60, 0, vol.nVol, "Numeração dos volumes transportados");
    w.Dec(TdfTipoCampo::tcDe3, "X31", "pesoL", 1, 15, 0, vol.pesoL, "Peso Líquido (em kg)");
    w.Dec(TdfTipoCampo::tcDe3, "X32", "pesoB", 1, 15, 0, vol.pesoB, "Peso Bruto (em kg)");
    // Each seal gets a lacres element of its own inside its volume, not one list for all.
    for (const TLacresCollectionItem& lacre : vol.Lacres) {
      w.Grupo("lacres", "X33");
      w.Str("X34", "nLacre", 1, 60, 1, lacre.nLacre, "Número dos Lacres");
      w.Fecha("lacres");
    }
    w.Fecha("vol");
  }
}

void TNFeW::GerarGrupoCobr() {
  const TCobr& cobr = nfe_.Cobr;
  const TFat& fat = cobr.Fat;
  // The invoice part counts as filled with a number or any amount above zero. Instalments may
  // exist without it, and then only dup elements are written.
  const bool temFat = !Blank(fat.nFat) || AlgumPositivo({fat.vOrig, fat.vDesc, fat.vLiq});
  if (!temFat && cobr.Dup.Count() == 0) return;
  Escrita w{*gerador_, Usar_tcDe4};
  const bool desde400 = versaoDF_ >= TdfVersaoDF::ve400;
  w.Grupo("cobr", "Y01");
  if (temFat) {
    // The option takes effect from 4.00 only and turns the amounts, and for a new document the
    // number too, into required fields.
    const int occ = opcoes_.CamposFatObrigatorios && desde400 ? 1 : 0;
    w.Grupo("fat", "Y02");
    // A document read without the invoice number stays without it.
    w.Str("Y03", "nFat", 1, 60, nfe_.Leitura.Lida ? 0 : occ, fat.nFat, "Número da fatura");
    w.Val("Y04", "vOrig", occ, fat.vOrig, "Valor Original da Fatura");
    w.Val("Y05", "vDesc", occ, fat.vDesc, "Valor do desconto");
    w.Val("Y06", "vLiq", occ, fat.vLiq, "Valor Líquido da Fatura");
    w.Fecha("fat");
  }
  for (const TDupCollectionItem& dup : cobr.Dup) {
    w.Grupo("dup", "Y07");
    // Number and due date of an instalment become required at 4.00; the amount always was.
    w.Str("Y08", "nDup", 1, 60, desde400 ? 1 : 0, dup.nDup, "Número da duplicata");
    w.Dat("Y09", "dVenc", desde400 ? 1 : 0, dup.dVenc, "Data de vencimento");
    w.Val("Y10", "vDup", 1, dup.vDup, "Valor da duplicata");
    w.Fecha("dup");
  }
  if (cobr.Dup.Count() > 120) w.Alerta("Y07", "dup", "Numero do item", std::string(kMaximo) + "120");
  w.Fecha("cobr");
}

// ---------------------------------------------------------------------------------------------
// Payment, additional information and closing groups.

void TNFeW::GerarGrupoPag() {
  const TpagCollection& pags = nfe_.pag;
  Escrita w{*gerador_, Usar_tcDe4};
  const bool desde400 = versaoDF_ >= TdfVersaoDF::ve400;
  // From 4.00 there is one pag around all payments, opened even if the list is empty. In the older
  // layouts each payment is a pag element of its own.
  if (desde400) w.Grupo("pag", "YA01");
  for (const TpagCollectionItem& pag : pags) {
    // The same loop serves both layouts and only the element name and ID change. The name must be
    // the same for opening and closing.
    const std::string grupo = desde400 ? "detPag" : "pag";
    w.Grupo(grupo, desde400 ? "YA01a" : "YA01");
    if (desde400)
      w.Str("YA01b", "indPag", 1, 1, 0, IndicadorPagamentoToStr(pag.indPag), "Indicador da forma de pagamento");
    w.Str("YA02", "tPag", 2, 2, 1, FormaPagamentoToStr(pag.tPag), "Forma de Pagamento");
    w.Str("YA02a", "xPag", 2, 60, 0, pag.xPag, "Descrição da forma de Pagamento");
    w.Val("YA03", "vPag", 1, pag.vPag, "Valor do Pagamento");
    const bool cartao = pag.tPag == TdfFormaPagamento::fpCartaoCredito || pag.tPag == TdfFormaPagamento::fpCartaoDebito;
    // Card data belongs to credit and debit cards only. A CNPJ or a stated kind of integration
    // opens the group; other forms of payment ignore these fields.
    if (cartao && (!pag.CNPJ.empty() || pag.tpIntegra != TtpIntegra::tiNaoInformado)) {
      w.Grupo("card", "YA04");
      w.Str("YA04a", "tpIntegra", 1, 1, 1, TpIntegraToStr(pag.tpIntegra), "Tipo de Integração para pagamento");
      // Brand and authorisation number go out only next to the CNPJ of the card company; without
      // it just the kind of integration is written.
      if (!pag.CNPJ.empty()) {
        w.Str("YA05", "CNPJ", 14, 14, 0, pag.CNPJ, "CNPJ(MF)");
        w.Str("YA06", "tBand", 2, 2, 0, BandeiraCartaoToStr(pag.tBand), "Bandeira da Operadora de Cartão");
        w.Str("YA07", "cAut", 1, 20, 0, pag.cAut, "Número da Autorização");
      }
      w.Fecha("card");
    }
    w.Fecha(grupo);
  }
  if (desde400) {
    // The change is a value of the whole list, not of one payment, so it stands after the last
    // detPag.
    w.Val("YA09", "vTroco", 0, pags.vTroco, "Valor do troco");
    w.Fecha("pag");
  }
  if (pags.Count() > 100) w.Alerta("YA01", "pag", "", std::string(kMaximo) + "100");
}

void TNFeW::GerarGrupoInfIntermed() {
  const TinfIntermed& inter = nfe_.infIntermed;
  // One of the two fields opens the group, and then both are required.
  if (Blank(inter.CNPJ) && Blank(inter.idCadIntTran)) return;
  Escrita w{*gerador_, Usar_tcDe4};
  w.Grupo("infIntermed", "YB01");
  w.Str("YB02", "CNPJ", 14, 14, 1, inter.CNPJ, "CNPJ do Intermediador da Transação");
  w.Str("YB03", "idCadIntTran", 2, 60, 1, inter.idCadIntTran,
        "Nome do usuário ou identificação do perfil do vendedor no site do intermediador");
  w.Fecha("infIntermed");
}

namespace {

// An attribute value as XML text: untrimmed, escaped, with nothing that could end the attribute.
std::string AtributoXML(std::string_view s) { return frame::TratarTextoXML(false, s, false, ";", false); }

// Counts characters and not bytes in UTF-8: bytes of the form 10xxxxxx continue a character and
// are skipped. "ção" has five bytes and gives 3.
size_t Caracteres(std::string_view s) {
  size_t n = 0;
  for (unsigned char c : s)
    if ((c & 0xC0) != 0x80) ++n;
  return n;
}

// Works for both kinds of remarks, whose lists have different types but the same fields. The field
// name is an attribute, so it is put into the tag text here and escaped by hand.
template <class TObs>
void GerarObservacoes(Escrita& w, const TObs& lista, const std::string& grupo, const char* id, const char* idTexto,
                      const char* idCampo, const char* descLimite, bool aparar) {
  if (lista.Count() > 10) w.Alerta(id, grupo, descLimite, std::string(kMaximo) + "10");
  for (const auto& obs : lista) {
    // Remarks for the taxpayer keep the blanks around the field name, those for the tax authority
    // are trimmed. A reading program that looks up a name would notice the difference.
    const std::string campo = aparar ? Trim(obs.xCampo) : obs.xCampo;
    w.g.wGrupo(grupo + " xCampo=\"" + AtributoXML(campo) + "\"", id, true);
    const std::string aparado = Trim(obs.xCampo);
    // Length and emptiness are judged on the trimmed name in both cases, so surrounding blanks
    // neither use up the 20 characters nor count as a name.
    if (Caracteres(aparado) > 20)
      w.Alerta(idCampo, "xCampo", "Identificação do Campo", "Tamanho maior que o máximo permitido");
    else if (aparado.empty())
      w.Alerta(idCampo, "xCampo", "Identificação do Campo", "Nenhum valor informado");
    w.Str(idTexto, "xTexto", 1, 60, 1, obs.xTexto, "Conteúdo do Campo");
    w.Fecha(grupo);
  }
}

}  // namespace

void TNFeW::GerarGrupoInfAdic() {
  const TInfAdic& inf = nfe_.InfAdic;
  // Lists count by their entries and texts by their content; the group is left out only if all
  // five are empty.
  if (Blank(inf.infAdFisco) && Blank(inf.infCpl) && inf.obsCont.Count() == 0 && inf.obsFisco.Count() == 0 &&
      inf.procRef.Count() == 0)
    return;
  Escrita w{*gerador_, Usar_tcDe4};
  w.Grupo("infAdic", "Z01");
  w.Str("Z02", "infAdFisco", 1, 2000, 0, inf.infAdFisco, "Informações adicionais de interesse do Fisco");
  w.Str("Z03", "infCpl", 1, 5000, 0, inf.infCpl, "Informações complementares de interesse do contribuinte");
  GerarObservacoes(w, inf.obsCont, "obsCont", "Z04", "Z06", "Z05", "Observações de interesse do contribuite", false);
  GerarObservacoes(w, inf.obsFisco, "obsFisco", "Z07", "Z09", "Z08", "Observações de interesse do fisco", true);
  for (const TprocRefCollectionItem& proc : inf.procRef) {
    w.Grupo("procRef", "Z10");
    w.Str("Z11", "nProc", 1, 60, 1, proc.nProc, "Identificador do processo ou ato concessório");
    w.Str("Z12", "indProc", 1, 1, 1, IndicadorProcessoToStr(proc.indProc), "Indicador da origem do processo");
    w.Fecha("procRef");
  }
  w.Fecha("infAdic");
}

void TNFeW::GerarGrupoExporta() {
  const TExporta& exp = nfe_.exporta;
  Escrita w{*gerador_, Usar_tcDe4};
  const char* descUF = "Sigla da UF onde ocorrerá o embarque dos produtos";
  const char* descLocal = "Local onde ocorrerá o embarque dos produtos";
  // Layout 3.10 renamed the tags and uses other fields of the document, so values filled in for
  // one generation are not seen by the other. Each branch returns before opening the group if its
  // own fields are blank.
  if (versaoDF_ < TdfVersaoDF::ve310) {
    if (Blank(exp.UFembarq) && Blank(exp.xLocEmbarq)) return;
    w.Grupo("exporta", "ZA01");
    w.Str("ZA02", "UFEmbarq", 2, 2, 1, exp.UFembarq, descUF);
    if (!frame::ValidarUF(exp.UFembarq)) w.Alerta("ZA02", "UFEmbarq", descUF, kInvalido);
    w.Str("ZA03", "xLocEmbarq", 1, 60, 1, exp.xLocEmbarq, descLocal);
  } else {
    if (Blank(exp.UFSaidaPais) && Blank(exp.xLocExporta)) return;
    w.Grupo("exporta", "ZA01");
    w.Str("ZA02", "UFSaidaPais", 2, 2, 1, exp.UFSaidaPais, descUF);
    if (!frame::ValidarUF(exp.UFSaidaPais)) w.Alerta("ZA02", "UFSaidaPais", descUF, kInvalido);
    w.Str("ZA03", "xLocExporta", 1, 60, 1, exp.xLocExporta, descLocal);
    w.Str("ZA04", "xLocDespacho", 1, 60, 0, exp.xLocDespacho, "Local de Despacho");
  }
  w.Fecha("exporta");
}

void TNFeW::GerarGrupoCompra() {
  const TCompra& c = nfe_.compra;
  if (Blank(c.xNEmp) && Blank(c.xPed) && Blank(c.xCont)) return;
  Escrita w{*gerador_, Usar_tcDe4};
  w.Grupo("compra", "ZB01");
  w.Str("ZB02", "xNEmp", 1, 22, 0, c.xNEmp, "Nota de Empenho");
  w.Str("ZB03", "xPed", 1, 60, 0, c.xPed, "Pedido");
  w.Str("ZB04", "xCont", 1, 60, 0, c.xCont, "Contrato");
  w.Fecha("compra");
}

void TNFeW::GerarGrupoCana() {
  const TCana& cana = nfe_.cana;
  // Season, month, daily supplies or deductions open the group. Totals alone do not.
  if (Blank(cana.safra) && Blank(cana.ref) && cana.fordia.Count() == 0 && cana.deduc.Count() == 0) return;
  Escrita w{*gerador_, Usar_tcDe4};
  w.Grupo("cana", "ZC01");
  w.Str("ZC02", "safra", 4, 9, 0, cana.safra, "Identificação da safra");
  w.Str("ZC03", "ref", 4, 9, 0, cana.ref, "Mês e ano de referência");
  // The daily supplies are limited to 31, one for each day of a month; surplus entries are
  // reported but still written.
  if (cana.fordia.Count() > 31)
    w.Alerta("ZC04", "forDia", "Grupo de Fornecimento diário de cana", std::string(kMaximo) + "31");
  for (const TForDiaCollectionItem& dia : cana.fordia) {
    gerador_->wGrupo("forDia dia=\"" + std::to_string(dia.dia) + "\"", "ZC04", true);
    w.Dec(TdfTipoCampo::tcDe10, "ZC06", "qtde", 11, 21, 1, dia.qtde, "Quantidade");
    w.Fecha("forDia");
  }
  // The three quantities are double values with ten decimals, required and written as given: this
  // writer does not add up the days.
  w.Real(TdfTipoCampo::tcDe10, "ZC07", "qTotMes", 1, 21, 1, cana.qTotMes, "Quantidade Total do Mês");
  w.Real(TdfTipoCampo::tcDe10, "ZC08", "qTotAnt", 1, 21, 1, cana.qTotAnt, "Quantidade Total Anterior");
  w.Real(TdfTipoCampo::tcDe10, "ZC09", "qTotGer", 1, 21, 1, cana.qTotGer, "Quantidade Total Geral");
  if (cana.deduc.Count() > 10)
    w.Alerta("ZC10", "deduc", "Grupo de Deduções – Taxas e Contribuições", std::string(kMaximo) + "10");
  for (const TDeducCollectionItem& d : cana.deduc) {
    w.Grupo("deduc", "ZC10");
    w.Str("ZC11", "xDed", 1, 60, 1, d.xDed, "Descrição da Dedução");
    w.Val("ZC12", "vDed", 1, d.vDed, "Valor da Dedução");
    w.Fecha("deduc");
  }
  w.Val("ZC13", "vFor", 1, cana.vFor, "Valor dos Fornecimentos");
  w.Val("ZC14", "vTotDed", 1, cana.vTotDed, "Valor Total da Dedução");
  w.Val("ZC15", "vLiqFor", 1, cana.vLiqFor, "Valor Líquido dos Fornecimentos");
  w.Fecha("cana");
}

void TNFeW::GerarGrupoInfRespTec() {
  const TinfRespTec& resp = nfe_.infRespTec;
  if (resp.CNPJ.empty()) return;
  Escrita w{*gerador_, Usar_tcDe4};
  w.Grupo("infRespTec", "#081");
  gerador_->wCampoCNPJ("#082", resp.CNPJ, 1058, true);
  w.Str("#083", "xContato", 2, 60, 1, resp.xContato, "Nome do Contato");
  w.Str("#084", "email", 6, 60, 1, resp.email, "Endereço de Email");
  w.Str("#085", "fone", 7, 12, 1, resp.fone, "Telefone");
  // Identifier and code are set on the writer and not in the document. Both are needed, otherwise
  // the two fields are left out together.
  if (IdCSRT != 0 && !CSRT.empty()) {
    w.Int("#086", "idCSRT", 2, 2, 1, IdCSRT, "Identificador CSRT - Código de Segurança do Responsável Técnico");
    // The hash depends on the access key, so GerarChave must have run. 28 characters is the length
    // of a 20 byte digest in Base64.
    w.Str("#087", "hashCSRT", 28, 28, 1, frame::ResumoCSRT(CSRT, ChaveNFe),
          "Hash do CSRT - Código de Segurança do Responsável Técnico");
  }
  w.Fecha("infRespTec");
}

// Decides by option and by how much of a signature the document holds. GerarXml asks once and uses
// the answer twice, for the layout of infNFe and for writing the signature.
bool TNFeW::GerarTagSignature() const {
  const frame::TSignature& assinatura = nfe_.signature;
  // Adds three true/false values, so the count runs from 0 to 3. With 1 or 2 the signature is
  // incomplete, and neither "only if signed" nor "only if not signed" gives a tag.
  const int valores = !assinatura.DigestValue.empty() + !assinatura.SignatureValue.empty() +
                      !assinatura.X509Certificate.empty();
  switch (opcoes_.GerarTagAssinatura) {
    case TdfTagAssinatura::taSempre: return true;
    case TdfTagAssinatura::taNunca: return false;
    case TdfTagAssinatura::taSomenteSeAssinada: return valores == 3;
    case TdfTagAssinatura::taSomenteParaNaoAssinada: return valores == 0;
  }
  return false;
}

// Takes the offset of NFe in the generated text. It first compares the digest on record, which
// needs no cryptography with keys, and verifies the signature itself only if the bytes differ or
// no digest was kept.
bool TNFeW::AssinaturaConfere(std::size_t inicioNFe) const {
  const std::string& xml = gerador_->ArquivoFormatoXML;
  // The same bytes as signed: nothing to check.
  const std::string& resumo = nfe_.infNFeAssinado.Resumo;
  if (!resumo.empty() && platform::dfe::SHA1(TextoInfNFe(std::string_view(xml).substr(inicioNFe))) == resumo)
    return true;
  std::string motivo;
  try {
    // Reached for equal content in other bytes too, which can still verify. The reason text is not
    // passed on; the caller gives its own alert.
    return platform::dfe::VerificarAssinaturaXML(xml.substr(inicioNFe), motivo, "infNFe");
  } catch (const std::exception&) {
    // A check that cannot be carried out counts as failed, so GerarXml removes the signature and
    // asks for a new one.
    return false;
  }
}

void TNFeW::GerarSignature() { gerador_->wTexto(TextoDaAssinatura()); }

std::string TNFeW::TextoDaAssinatura() {
  frame::TSignature& assinatura = nfe_.signature;
  // A signature read from a text is written back as it stands: its SignedInfo may be laid out or
  // prefixed otherwise than this writer would.
  const TInfNFeAssinado& assinado = nfe_.infNFeAssinado;
  // The digest ties the stored text to the current signature. After signing again the document's
  // DigestValue is another one, so the old text is not reused and the element is built from the
  // fields.
  if (!assinado.Signature.empty() && assinado.DigestValue == assinatura.DigestValue) return assinado.Signature;
  // Must match the Id attribute of infNFe, "NFe" and the key, because the reference in the
  // signature finds the signed element by it.
  assinatura.URI = "#NFe" + Digits(nfe_.infNFe.ID);
  // The signature has a generator of its own, so the indentation has to be handed over. At this
  // point GerarXml has already restored the caller's setting.
  assinatura.Gerador.Opcoes.IdentarXML = gerador_->Opcoes.IdentarXML;
  assinatura.GerarXML();
  return assinatura.Gerador.ArquivoFormatoXML;
}

namespace {

// A protocol value as element text: the reader hands these back decoded, so they are escaped again.
std::string TextoXML(std::string_view s) { return frame::TratarTextoXML(false, s, false, "\n", false); }

// Escapes the value but not the tag, which must be a fixed name. An empty value still gives the
// element, just without content.
std::string Elemento(const char* tag, std::string_view valor) {
  return std::string("<") + tag + ">" + TextoXML(valor) + "</" + tag + ">";
}

}  // namespace

// Builds the protocol as one string and hands it over as text, so it passes through none of the
// field checks and raises no alerts. It must be called after NFe is closed and before nfeProc is.
void TNFeW::GerarProtNFe() {
  const TProcNFe& proc = nfe_.procNFe;
  std::string dhRecbto = frame::DataHoraToISO(proc.dhRecbto);
  // Before 3.10 the time goes without an offset. From then on the offset that was read is kept,
  // and otherwise the rule for the issuing state gives it, as in comFuso.
  if (versaoDF_ >= TdfVersaoDF::ve310) {
    const std::string& lido = nfe_.Leitura.FusoRecbto;
    dhRecbto += lido.empty()
                    ? frame::FusoHorarioDaUF(frame::CodigoUFToUF(nfe_.Ide.cUF), proc.dhRecbto, gerador_->Opcoes.TimeZoneConf)
                    : lido;
  }
  // The Id attribute is optional and left out whole when empty, so no empty attribute appears.
  std::string texto = "<protNFe " + nfe_.infNFe.VersaoStr() + "><infProt" +
                      (proc.Id.empty() ? std::string() : " Id=\"" + TextoXML(proc.Id) + "\"") + ">";
  texto += Elemento("tpAmb", TipoAmbienteToStr(proc.tpAmb));
  texto += Elemento("verAplic", proc.verAplic);
  texto += Elemento("chNFe", proc.chNFe);
  texto += Elemento("dhRecbto", dhRecbto);
  texto += Elemento("nProt", proc.nProt);
  texto += Elemento("digVal", proc.digVal);
  texto += Elemento("cStat", std::to_string(proc.cStat));
  texto += Elemento("xMotivo", proc.xMotivo);
  // Code and message come as a pair: if either is there both are written, so a message without a
  // code shows cMsg as 0.
  if (proc.cMsg > 0 || !proc.xMsg.empty()) {
    texto += Elemento("cMsg", std::to_string(proc.cMsg));
    texto += Elemento("xMsg", proc.xMsg);
  }
  texto += "</infProt></protNFe>";
  gerador_->wTexto(texto);
}

}  // namespace edoc::nfe
