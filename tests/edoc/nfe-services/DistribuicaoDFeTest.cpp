// The distribution of documents over HTTPS from the loopback authority: the three queries, each
// request valid against the official schema, the NSU refused before the call when the layout
// cannot take it, the packed documents unpacked, read, named and saved in the download folders
// (valid against their own schemas), and the answers that cannot be read.
#include "edoc/nfe-services/NFeDistribuicaoDFe.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "edoc/frame/EROReVIzException.h"
#include "edoc/nfe-services/NFeEventosWebServices.h"
#include "platform/dfe/DFeUtil.h"
#include "platform/rtl/GZip.h"
#include "tests/edoc/nfe-services/ConsultasTestSupport.h"
#include "tests/support/Artifacts.h"
#include "tests/support/Raises.h"

namespace edoc::nfe_services {
namespace {

namespace fs = std::filesystem;
using edoc::frame::EROReVIzException;
using eventostest::ErrosDeSchema;
using tools::sefazpeer::DocumentoDistribuido;

const char* kSuite = "edoc_nfe_services_distribuicao";

// Both arguments go into the XML unescaped and unchecked, so the text passed must already be valid
// XML content. That also lets a test plant a malformed key. The fixed fields are what the tests
// expect back: vNF 150.00 has to be read as Currency(150).
std::string ResNFe(const std::string& chave, const std::string& xNome) {
  return "<resNFe versao=\"1.01\" xmlns=\"http://www.portalfiscal.inf.br/nfe\"><chNFe>" + chave +
         "</chNFe><CNPJ>11222333000181</CNPJ><xNome>" + xNome +
         "</xNome><IE>111072115110</IE><dhEmi>2026-12-20T10:00:00-03:00</dhEmi><tpNF>1</tpNF><vNF>150.00</vNF>"
         "<digVal>q1w2e3r4t5y6u7i8o9p0a1s2d3E=</digVal><dhRecbto>2026-12-20T10:00:05-03:00</dhRecbto>"
         "<nProt>135260000000001</nProt><cSitNFe>1</cSitNFe></resNFe>";
}

// The fixed type 110111 and sequence 1 decide the saved name: the type, then the key, then the
// sequence as two digits, 01. Changing either here changes the names the tests expect.
std::string ResEvento(const std::string& chave) {
  return "<resEvento versao=\"1.01\" xmlns=\"http://www.portalfiscal.inf.br/nfe\"><cOrgao>35</cOrgao>"
         "<CNPJ>11222333000181</CNPJ><chNFe>" + chave +
         "</chNFe><dhEvento>2026-12-21T09:00:00-03:00</dhEvento><tpEvento>110111</tpEvento><nSeqEvento>1</nSeqEvento>"
         "<xEvento>Cancelamento</xEvento><dhRecbto>2026-12-21T09:00:03-03:00</dhRecbto><nProt>135260000000002</nProt>"
         "</resEvento>";
}

// A test first loads the peer's next answer into book_ with SetDistribuicao, then takes the
// service from Servico(), sets its query fields and calls Executar. The request is checked from
// what book_ recorded, the answer from retDistDFeInt() and the files below dir_ / "docs".
class DistribuicaoDFe : public consultastest::ConsultasFixture {
 protected:
  // Hands out the component's own service by reference, so query fields left by an earlier case
  // would still be there. They are cleared here, which means a test must call this before it sets
  // ultNSU, NSU or chNFe, not after.
  TDistribuicaoDFe& Servico() {
    TDistribuicaoDFe& s = c_.WebServices().DistribuicaoDFe();
    s.cUFAutor = 35;
    s.CNPJCPF = "11222333000181";
    s.ultNSU.clear();
    s.NSU.clear();
    s.chNFe.clear();
    return s;
  }

  // An NFC-e authorised and cancelled at the peer: its nfeProc (the protocol then says 101, as
  // a cancelled document's does) and the processed cancellation.
  void NotaCancelada(std::string& nfeProc, std::string& procEvento, std::string& chave) {
    // The order matters: the sale is authorised, its XML is copied out, and then it is cancelled,
    // since the cancellation refers to the loaded document. The switch to the NF-e model comes
    // last so that the NFC-e requests are sent before it. Results go out through references
    // because ASSERT macros need a function returning void.
    NotaFiscal* n = c_.NotasFiscais().Add();
    nfeservicostest::VendaNFCe(n->NFe(), 201);
    ASSERT_TRUE(c_.Enviar("1", false, true));
    chave = n->NumID();
    nfeProc = n->XMLOriginal();
    // The search starts at infProt so that the status replaced is the protocol's. If either text
    // is missing the result is npos and the next line stops the helper. The old status element is
    // 18 characters long (7 + 3 + 8), the length given to replace. The edit touches the copy in
    // nfeProc, not the component's document.
    const std::size_t p = nfeProc.find("<cStat>100</cStat>", nfeProc.find("<infProt"));
    ASSERT_NE(p, std::string::npos);
    nfeProc.replace(p, 18, "<cStat>101</cStat>");
    // Neither the protocol number nor the author is set: the component takes both from the loaded
    // document when it sends the event.
    TInfEvento& ev = c_.EventoNFe().Evento.New()->InfEvento;
    ev.chNFe = chave;
    ev.dhEvento = platform::rtl::Now();
    ev.tpEvento = frame::TdfTpEvento::teCancelamento;
    ev.nSeqEvento = 1;
    ev.detEvento.xJust = "Venda cancelada a pedido do cliente";
    ASSERT_TRUE(c_.EnviarEvento(7));
    // Read after sending, because XML holds the processed event, which a refused event does not
    // have.
    procEvento = c_.EventoNFe().Evento.Items(0)->XML;
    // The distribution is the national environment's: an NF-e setting.
    c_.Configuracoes().Geral().SetModeloDF(nfe::TdfModeloDF::moNFe);
  }

  // A 138 answer with a summary of an NF-e and of its cancellation, a processed NFC-e and its
  // processed cancellation. chaves: the summaries' key, then the processed documents'.
  void QuatroDocumentos(std::string& chaveResumo, std::string& chaveProc) {
    std::string nfeProc, procEvento;
    NotaCancelada(nfeProc, procEvento, chaveProc);
    chaveResumo = eventostest::Chave(35, "11222333000181", 55, 1, 300);
    // The tests index docZip by this order: 0 is the summary, 1 the event summary, 2 the processed
    // document, 3 the processed event. The two summaries share chaveResumo, while the processed
    // pair belongs to the NFC-e really sent to the peer.
    book_->SetDistribuicao(138,
                           {DocumentoDistribuido{"000000000000001", "resNFe_v1.01.xsd", ResNFe(chaveResumo, "AÇÚCAR LTDA")},
                            DocumentoDistribuido{"000000000000002", "resEvento_v1.01.xsd", ResEvento(chaveResumo)},
                            DocumentoDistribuido{"000000000000003", "procNFe_v4.00.xsd", nfeProc},
                            DocumentoDistribuido{"000000000000004", "procEventoNFe_v1.00.xsd", procEvento}},
                           "000000000000004", "000000000000004");
  }
};

TEST_F(DistribuicaoDFe, FourDocumentsAreUnpackedNamedAndSaved) {
  std::string k1, k2;
  QuatroDocumentos(k1, k2);
  // Needed for items 1 and 3 to be written. With false they are unpacked and listed but get no
  // file, as the next test shows.
  c_.Configuracoes().Arquivos().SetSalvarEvento(true);
  TDistribuicaoDFe& s = Servico();
  s.ultNSU = "000003000000000";
  ASSERT_TRUE(s.Executar()) << s.Msg();

  const auto pedido = book_->Ultimo("NFeDistribuicaoDFe");
  EXPECT_EQ(pedido.erros, "");
  EXPECT_EQ(pedido.bodyElement, "nfeDistDFeInteresse");
  // With NSU and chNFe left empty by Servico(), the query is by last NSU. The fifteen digits must
  // arrive unchanged, leading zeros included.
  EXPECT_NE(pedido.data.find("<distNSU><ultNSU>000003000000000</ultNSU></distNSU>"), std::string::npos) << pedido.data;
  EXPECT_NE(pedido.data.find("<cUFAutor>35</cUFAutor><CNPJ>11222333000181</CNPJ>"), std::string::npos);
  EXPECT_EQ(s.SoapAction(), "http://www.portalfiscal.inf.br/nfe/wsdl/NFeDistribuicaoDFe/nfeDistDFeInteresse");
  EXPECT_EQ(s.EnvelopeSoap().find("Header"), std::string::npos);

  // The expected names in answer order. An event's name joins type, key and sequence, so sequence
  // 1 of type 110111 starts with 110111 and ends with 01 before the suffix. Summaries and
  // processed events differ by that suffix.
  const std::vector<std::string> nomes = {k1 + "-resNFe.xml", "110111" + k1 + "01-resEventoNFe.xml", k2 + "-nfe.xml",
                                          "110111" + k2 + "01-procEventoNFe.xml"};
  EXPECT_EQ(s.ListaArqs(), nomes);
  // After several documents NomeArq() keeps the name of the last one, here index 3.
  EXPECT_EQ(s.NomeArq(), nomes[3]);
  const TRetDistDFeInt& ret = s.retDistDFeInt();
  EXPECT_EQ(ret.cStat, 138);
  EXPECT_EQ(ret.ultNSU, "000000000000004");
  // Fatal on purpose: the loop below dereferences Items(i) for four items.
  ASSERT_EQ(ret.docZip.Count(), 4);
  const char* schemas[] = {"resNFe_v1.01.xsd", "resEvento_v1.01.xsd", "procNFe_v4.00.xsd", "procEventoNFe_v1.00.xsd"};
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(nomes[i]);
    const TdocZipCollectionItem& item = *ret.docZip.Items(i);
    EXPECT_EQ(fs::path(item.NomeArq).filename().string(), nomes[i]);
    ASSERT_TRUE(fs::exists(item.NomeArq));
    // The saved file and the unpacked text are the document, valid against its own schema.
    const std::string arquivo = testsupport::ReadFile(item.NomeArq);
    EXPECT_EQ(arquivo, item.XML);
    EXPECT_EQ(ErrosDeSchema(arquivo, schemas[i]), "");
    // rfind with position 0 tries a match at the start alone, so this checks that the path begins
    // with the download folder.
    EXPECT_TRUE(fs::path(item.NomeArq).string().rfind((dir_ / "docs").string(), 0) == 0) << item.NomeArq;
    testsupport::SaveArtifact(kSuite, nomes[i], arquivo);
  }
  const TdocZipCollectionItem& resumo = *ret.docZip.Items(0);
  EXPECT_EQ(resumo.schema, TSchemaDFe::schresNFe);
  // The accented letters must survive packing, Base64 and unpacking; the saved file is checked for
  // the same text further down.
  EXPECT_EQ(resumo.resDFe.xNome, "AÇÚCAR LTDA");
  EXPECT_EQ(resumo.resDFe.chDFe, k1);
  EXPECT_EQ(resumo.resDFe.vNF, platform::rtl::Currency(150));
  EXPECT_NE(testsupport::ReadFile(resumo.NomeArq).find("<xNome>AÇÚCAR LTDA</xNome>"), std::string::npos);
  const TdocZipCollectionItem& evento = *ret.docZip.Items(1);
  EXPECT_EQ(evento.resEvento.tpEvento, frame::TdfTpEvento::teCancelamento);
  EXPECT_EQ(evento.resEvento.nSeqEvento, 1);
  const TdocZipCollectionItem& nota = *ret.docZip.Items(2);
  EXPECT_EQ(nota.resDFe.chDFe, k2);
  // The 101 that NotaCancelada wrote into the protocol is read back as a cancelled state. Name and
  // value are the sale's, 10 rather than the summary's 150.
  EXPECT_EQ(nota.resDFe.cSitDFe, TSituacaoDFe::snCancelado);
  EXPECT_EQ(nota.resDFe.xNome, "PADARIA SAO JOSE LTDA");
  EXPECT_EQ(nota.resDFe.vNF, platform::rtl::Currency(10));
  const TprocEvento& proc = ret.docZip.Items(3)->procEvento;
  // The Id is the letters ID followed by type, key and two-digit sequence, the same parts that
  // form the file name.
  EXPECT_EQ(proc.Id, "ID110111" + k2 + "01");
  EXPECT_EQ(proc.chDFe, k2);
  EXPECT_EQ(proc.detEvento.xJust, "Venda cancelada a pedido do cliente");
  EXPECT_EQ(proc.RetinfEvento.cStat, 135);
  // Summaries in the download folder, events in the event folders below it.
  EXPECT_NE(resumo.NomeArq, "");
  EXPECT_NE(fs::path(evento.NomeArq).parent_path(), fs::path(resumo.NomeArq).parent_path());
}

TEST_F(DistribuicaoDFe, WithoutSalvarEventoOnlyTheDocumentsAreWrittenButAllAreListed) {
  std::string k1, k2;
  QuatroDocumentos(k1, k2);
  c_.Configuracoes().Arquivos().SetSalvarEvento(false);
  // Taken after QuatroDocumentos, because the sale and its cancellation may leave files of their
  // own in this folder. An earlier snapshot would count those as new.
  const std::vector<fs::path> antes = consultastest::Arquivos(dir_ / "docs");
  TDistribuicaoDFe& s = Servico();
  ASSERT_TRUE(s.Executar()) << s.Msg();
  // An empty last NSU asks from the start.
  EXPECT_NE(book_->Ultimo("NFeDistribuicaoDFe").data.find("<ultNSU>000000000000000</ultNSU>"), std::string::npos);
  // The list holds names for all four documents although two are written, so it does not prove
  // that a file exists. An item's own NomeArq does: it is empty when nothing was saved.
  EXPECT_EQ(s.ListaArqs().size(), 4u);
  const TdocZipCollection& docs = s.retDistDFeInt().docZip;
  EXPECT_TRUE(fs::exists(docs.Items(0)->NomeArq));
  EXPECT_TRUE(fs::exists(docs.Items(2)->NomeArq));
  EXPECT_EQ(docs.Items(1)->NomeArq, "");
  EXPECT_EQ(docs.Items(3)->NomeArq, "");
  // The exchange's own files aside, only the two documents are new.
  std::vector<std::string> novos;
  for (const fs::path& p : consultastest::Arquivos(dir_ / "docs"))
    if (std::find(antes.begin(), antes.end(), p) == antes.end() && p.string().find("dist-dfe") == std::string::npos)
      novos.push_back(p.filename().string());
  // Sorted so that the comparison does not depend on the order in which the folder was listed.
  std::sort(novos.begin(), novos.end());
  EXPECT_EQ(novos, (std::vector<std::string>{k1 + "-resNFe.xml", k2 + "-nfe.xml"}));
}

TEST_F(DistribuicaoDFe, QueriesByNsuAndKeyAndNumbersTheLayoutCannotTake) {
  c_.Configuracoes().Geral().SetModeloDF(nfe::TdfModeloDF::moNFe);
  // Status 137 with no documents is a successful call: Executar returns true and both lists stay
  // empty.
  book_->SetDistribuicao(137, {});
  const std::string chave = eventostest::Chave(35, "11222333000181", 55, 1, 300);
  // An empty consulta stands for the query by key. Its text depends on chave, so the loop builds
  // it.
  struct Caso {
    const char* nome;
    const char* ultNSU;
    const char* NSU;
    std::string chNFe;
    const char* consulta;
  } casos[] = {
      {"one NSU, before key and last NSU", "5", " 123 ", chave, "<consNSU><NSU>000000000000123</NSU></consNSU>"},
      {"a key", "5", "", chave, ""},
      {"fifteen digits as they are", "000003000000000", "", "", "<ultNSU>000003000000000</ultNSU>"},
  };
  // The first case fills all three fields and shows the precedence: NSU wins over the key, and in
  // the second case the key wins over the last NSU. The value " 123 " is trimmed and padded to
  // fifteen digits, giving 000000000000123.
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.nome);
    TDistribuicaoDFe& s = Servico();
    s.ultNSU = caso.ultNSU;
    s.NSU = caso.NSU;
    s.chNFe = caso.chNFe;
    ASSERT_TRUE(s.Executar()) << s.Msg();
    const auto pedido = book_->Ultimo("NFeDistribuicaoDFe");
    EXPECT_EQ(pedido.erros, "");
    const std::string consulta =
        *caso.consulta ? std::string(caso.consulta) : "<consChNFe><chNFe>" + chave + "</chNFe></consChNFe>";
    EXPECT_NE(pedido.data.find(consulta), std::string::npos) << pedido.data;
    EXPECT_EQ(s.retDistDFeInt().cStat, 137);
    EXPECT_TRUE(s.ListaArqs().empty());
    EXPECT_EQ(s.retDistDFeInt().docZip.Count(), 0);
  }
  // The count so far. It must be the same after the refusals, which proves that none of them
  // reached the peer.
  const int pedidos = book_->Pedidos("NFeDistribuicaoDFe");

  // Refused before the call: read as a number they would restart the query from zero.
  struct Recusa {
    const char* ultNSU;
    const char* NSU;
    const char* mensagem;
  } recusas[] = {
      {"12a", "", "ultNSU inválido: \"12a\" (até 15 dígitos)"},
      {"1234567890123456", "", "ultNSU inválido: \"1234567890123456\" (até 15 dígitos)"},
      {"", "99999999999999999999", "NSU inválido: \"99999999999999999999\" (até 15 dígitos)"},
      {"", "1 2", "NSU inválido: \"1 2\" (até 15 dígitos)"},
  };
  // The cases cover a letter, sixteen digits, twenty digits and an inner space. Trimming applies
  // to the ends alone: " 123 " passed above, but "1 2" is refused. The message names the field at
  // fault and quotes its value.
  for (const auto& r : recusas) {
    SCOPED_TRACE(r.mensagem);
    TDistribuicaoDFe& s = Servico();
    s.ultNSU = r.ultNSU;
    s.NSU = r.NSU;
    EXPECT_RAISES(s.Executar(), EROReVIzException, r.mensagem);
  }
  EXPECT_EQ(book_->Pedidos("NFeDistribuicaoDFe"), pedidos);

  // An NFC-e setting asks for a national NFC-e section, which the list does not hold.
  c_.Configuracoes().Geral().SetModeloDF(nfe::TdfModeloDF::moNFCe);
  EXPECT_RAISES(Servico().Executar(), EROReVIzException,
                "Sessão \"NFCe_AN_H\", não encontrada no arquivo \"" + std::string("DUZaZIvServicos") + "\"");
  EXPECT_EQ(book_->Pedidos("NFeDistribuicaoDFe"), pedidos);
}

TEST_F(DistribuicaoDFe, AnswersThatCannotBeReadOrNamed) {
  c_.Configuracoes().Geral().SetModeloDF(nfe::TdfModeloDF::moNFe);
  c_.Configuracoes().Arquivos().SetSalvarEvento(true);
  const std::string chave = eventostest::Chave(35, "11222333000181", 55, 1, 300);
  // 10485761 spaces, one byte over the limit before the surrounding tags are added. Such a run
  // packs very small, so the limit has to be applied to the unpacked size.
  const std::string grande = std::string(10u * 1024u * 1024u + 1u, ' ');
  // A fourth field in documento is sent as the packed content itself, which is how content that is
  // not gzip or not Base64 gets into the answer. In the slash cases substr(6) drops six characters
  // and six others replace them, so the key keeps its length and just its characters are wrong.
  struct Caso {
    const char* nome;
    DocumentoDistribuido documento;
    const char* mensagem;  // contained in the failure; empty: the call succeeds
  } casos[] = {
      {"unknown schema", {"1", "resFoo_v1.00.xsd", ResNFe(chave, "X")}, "\"schresFoo\" não é um valor TSchemaDFe válido."},
      {"not gzip", {"1", "resNFe_v1.01.xsd", "", platform::dfe::EncodeBase64("não é gzip")}, "Erro ao descompactar"},
      {"not Base64", {"1", "resNFe_v1.01.xsd", "", "@@@@"}, "Base64"},
      {"beyond 10 MiB", {"1", "resNFe_v1.01.xsd", "<resNFe>" + grande + "</resNFe>"}, "mais de 10485760 bytes"},
      {"a key holding a slash", {"1", "resNFe_v1.01.xsd", ResNFe("../../" + chave.substr(6), "X")}, ""},
      {"an event of such a key", {"1", "resEvento_v1.01.xsd", ResEvento("3526/1" + chave.substr(6))}, ""},
  };
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.nome);
    book_->SetDistribuicao(138, {caso.documento});
    TDistribuicaoDFe& s = Servico();
    if (*caso.mensagem) {
      try {
        s.Executar();
        ADD_FAILURE() << "no failure";
      } catch (const EROReVIzException& e) {
        EXPECT_NE(std::string(e.what()).find(caso.mensagem), std::string::npos) << e.what();
        // An answer that arrived but cannot be read must not be reported with the word Inativo.
        EXPECT_EQ(std::string(e.what()).find("Inativo"), std::string::npos) << e.what();
      }
    } else {
      EXPECT_TRUE(s.Executar()) << s.Msg();
      EXPECT_TRUE(s.ListaArqs().empty());
      // The document with the unusable key stays in the answer, but it has no file name, no entry
      // in the list and no file.
      EXPECT_EQ(s.retDistDFeInt().docZip.Items(0)->NomeArq, "");
    }
  }
  // The walk covers the whole temporary folder rather than docs, because a key starting with
  // "../../" used as a name would put the file above the download folder.
  for (const fs::path& p : consultastest::Arquivos(dir_.Path()))
    EXPECT_EQ(p.filename().string().find("resNFe.xml"), std::string::npos) << p;
  for (const fs::path& p : consultastest::Arquivos(dir_.Path()))
    EXPECT_EQ(p.filename().string().find("resEventoNFe.xml"), std::string::npos) << p;
}

TEST(DescompactaDados, GzipAndZipAreRecognisedWithinTheLimit) {
  const std::string texto = "<resNFe>AÇÚCAR</resNFe>";
  const std::string gz = platform::rtl::CompactaGZip(texto);
  EXPECT_EQ(platform::rtl::DescompactaDados(gz, 1024), texto);
  // A zip entry stored as it is: local header, name "a.xml", the bytes.
  std::string zip = std::string("PK\x03\x04", 4) + std::string(4, '\0') + std::string(2, '\0') + std::string(8, '\0');
  // Zip headers store numbers with the lowest byte first, whatever the machine's own order. A size
  // of 25 becomes the bytes 19 00 00 00 in hexadecimal.
  const auto le32 = [](uint32_t v) {
    return std::string{static_cast<char>(v & 0xff), static_cast<char>((v >> 8) & 0xff),
                       static_cast<char>((v >> 16) & 0xff), static_cast<char>((v >> 24) & 0xff)};
  };
  // Compressed size, then uncompressed size. They are equal because method 0 stores the bytes
  // unpacked.
  zip += le32(static_cast<uint32_t>(texto.size())) + le32(static_cast<uint32_t>(texto.size()));
  // Name length 5 and extra length 0 complete the 30-byte header, then come the name and the data.
  // No central directory follows, so the text has to be found from the local header alone.
  zip += std::string("\x05\x00\x00\x00", 4) + "a.xml" + texto;
  EXPECT_EQ(platform::rtl::DescompactaDados(zip, 1024), texto);
  // A limit one byte too small must raise an exception, not return shortened text. The same holds
  // for a stream cut in half.
  EXPECT_THROW(platform::rtl::DescompactaDados(gz, texto.size() - 1), platform::rtl::Exception);
  EXPECT_THROW(platform::rtl::DescompactaDados(gz.substr(0, gz.size() / 2), 1024), platform::rtl::Exception);
}

}  // namespace
}  // namespace edoc::nfe_services
