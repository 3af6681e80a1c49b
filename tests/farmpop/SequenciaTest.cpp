// A subsidised sale's whole sequence against the peer over HTTPS: each request's elements, each
// answer taken into the properties, the item table and the linked receipt.
#include <filesystem>

#include "tests/farmpop/FarmpopTeste.h"
#include "tests/support/Artifacts.h"
#include "tests/support/TempDir.h"

namespace farmpoptest {
namespace {

using farmpop::TStatusFarmPop;
using tools::farmpoppeer::Elemento;
using tools::farmpoppeer::MedicamentoAutorizado;
using tools::farmpoppeer::Roteiro;

// A authorised in part, B refused (0), and a medicine the sale does not have.
std::string Autorizacao(const std::string& codigo) {
  // For A 20 of the 30 requested units are authorised, with prices that differ from each other so
  // that swapped columns would show. The code is the caller's choice, which lets the same
  // medicines come with an authorising or a refusing answer.
  return "<arrMedicamentoDTO>" + MedicamentoAutorizado("7891000000017", "20", "11.1", "1.24") +
         MedicamentoAutorizado("7891000000024", "0", "0", "0") + MedicamentoAutorizado("7890000000000", "9", "1", "1") +
         "</arrMedicamentoDTO>" + Elemento("coSolicitacaoFarmacia", "000123") +
         Elemento("descMensagemErro", "Autorizado parcialmente") + Elemento("inAutorizacaoSolicitacao", codigo) +
         Elemento("nuAutorizacao", "778899");
}

class Sequencia : public FarmpopTeste {};

TEST_F(Sequencia, PreSolicitacaoEnviaOPedidoETomaAResposta) {
  Preenche();
  TresMedicamentos();
  peer->Roteiriza("executarSolicitacao", {Roteiro::Tipo::Resposta, Autorizacao("01S"), ""});

  const std::string r = fp.PreSoliticao();
  // The returned text is compared to the letter, with its two blanks after the message and none
  // before INAUTORIZA.
  EXPECT_EQ(r, "[<MENSAGEM=Autorizado parcialmente=MENSAGEM>]  [<NUAUTORIZA=778899=NUAUTORIZA>]"
               "[<INAUTORIZA=01S=INAUTORIZA>]");
  EXPECT_EQ(fp.CodRetPre, "01S");
  EXPECT_EQ(fp.NuAutorizacao, "778899");
  EXPECT_EQ(fp.MensagemRetorno, "Autorizado parcialmente");
  // A pre-request ends in stPre and does not return to idle; in these tests it is the confirmation
  // that does so.
  EXPECT_EQ(fp.Status(), TStatusFarmPop::stPre);
  EXPECT_EQ(estados, std::vector<TStatusFarmPop>{TStatusFarmPop::stPre});

  // Rows by bar code; the unknown medicine changes nothing.
  EXPECT_EQ(Linha("7891000000017"), "20 11,10 1,24");
  // B was answered with zeros and C was not answered at all, and both rows read the same
  // afterwards.
  EXPECT_EQ(Linha("7891000000024"), "0 0,00 0,00");
  EXPECT_EQ(Linha("7891000000031"), "0 0,00 0,00");
  EXPECT_EQ(fp.CdsTmpProd.RecordCount(), 3);

  const auto req = Requisicoes();
  ASSERT_EQ(req.size(), 1u);
  const auto& q = req[0];
  EXPECT_EQ(q.operacao, "executarSolicitacao");
  EXPECT_EQ(q.caminho, "/farmaciapopular/services/ServicoSolicitacaoWS");
  // The header has to be present even though its value is empty, so presence and value are checked
  // apart.
  EXPECT_TRUE(q.temSoapAction);
  EXPECT_EQ(q.soapAction, "");
  EXPECT_EQ(q.contentType, "text/xml; charset=utf-8");
  EXPECT_EQ(In0(q, "coSolicitacaoFarmacia"), "000123");
  EXPECT_EQ(In0(q, "nuCpf"), "52998224725");
  EXPECT_EQ(In0(q, "nuCnpj"), "11222333000181");
  EXPECT_EQ(In0(q, "nuCrm"), "45678");
  EXPECT_EQ(In0(q, "sgUfCrm"), "SP");
  // Eleven characters cover the date and the T; the time and any offset after them are left open.
  EXPECT_EQ(In0(q, "dtEmissaoReceita").substr(0, 11), "2026-12-20T");
  EXPECT_EQ(In0(q, "dnaEstacao").substr(0, 3), "DNA");
  // Numbers go out with a decimal point and no padding: 20.5, not 20,50. The table shows the same
  // kind of value with a comma and two decimals.
  EXPECT_EQ(Medicamentos(q, {"qtPrescrita", "qtSolicitada", "vlPrecoVenda", "dsUnidApresentacao"}),
            (std::vector<std::string>{
                "7891000000017:qtPrescrita=30,qtSolicitada=30,vlPrecoVenda=12.34,dsUnidApresentacao=30",
                "7891000000024:qtPrescrita=60,qtSolicitada=60,vlPrecoVenda=20.5,dsUnidApresentacao=30",
                "7891000000031:qtPrescrita=10,qtSolicitada=20,vlPrecoVenda=7.1,dsUnidApresentacao=10"}));
  // The credentials without the blanks around them.
  platform::dfe::XmlDocumento doc(q.envelope);
  EXPECT_EQ(doc.Raiz().Procurar("in1").Filho("usuarioFarmacia").Texto(), "farmacia01");
  EXPECT_EQ(doc.Raiz().Procurar("in1").Filho("senhaFarmacia").Texto(), kSenha);
}

// Only "00S" and "01S" authorise; any other code leaves every row as it was.
TEST_F(Sequencia, SoOsCodigosDeAutorizacaoAtualizamAsLinhas) {
  struct Caso {
    const char* codigo;
    const char* linhaA;
  };
  // The refused codes sit close to the accepted ones: 99S ends in S, 00N begins with 00, and 00s
  // differs only in case. So the whole code has to match exactly.
  for (const Caso c : {Caso{"00S", "20 11,10 1,24"}, Caso{"01S", "20 11,10 1,24"}, Caso{"00N", "0 0,00 0,00"},
                       Caso{"99S", "0 0,00 0,00"}, Caso{"", "0 0,00 0,00"}, Caso{"00s", "0 0,00 0,00"}}) {
    SCOPED_TRACE(c.codigo);
    // InserirProd adds rows, so without this the rows authorised in an earlier pass would still be
    // there and Linha could find one of them.
    fp.CdsTmpProd.EmptyDataSet();
    Preenche();
    TresMedicamentos();
    peer->Roteiriza("executarSolicitacao", {Roteiro::Tipo::Resposta, Autorizacao(c.codigo), ""});
    const std::string r = fp.PreSoliticao();
    // The code is reported in the text whether it authorises or not; only the rows depend on it.
    EXPECT_EQ(farmpop::LerTag("INAUTORIZA", r), c.codigo);
    EXPECT_EQ(Linha("7891000000017"), c.linhaA);
    EXPECT_EQ(Linha("7891000000031"), "0 0,00 0,00");
  }
}

TEST_F(Sequencia, ConfirmacoesEstornoEPesquisa) {
  Preenche();
  TresMedicamentos();
  // D has 2 units returned and none authorised, while A has 20 authorised and none returned. The
  // receipt must therefore pick A alone and the reversal D alone.
  fp.InserirProd(4, "REMEDIO D", "7891000000048", "10", "10", 5, 0, 0, "10", "T18", "0", 2);
  peer->Roteiriza("executarSolicitacao", {Roteiro::Tipo::Resposta, Autorizacao("00S"), ""});
  fp.PreSoliticao();

  // Only the authorised row goes, with its authorised figures.
  peer->Roteiriza("confirmarAutorizacao",
                  {Roteiro::Tipo::Resposta,
                   Elemento("descMensagemErro", "Confirmada") + Elemento("inAutorizacaoSolicitacao", "00S") +
                       Elemento("noPessoa", "MARIA DA SILVA") + Elemento("statusConfirmacao", "S"),
                   ""});
  EXPECT_EQ(fp.ConfirmaPreAutoriza(), "[<MENSAGEM=Confirmada=MENSAGEM>][<STATUS=S=STATUS>][<INAUTORIZA=00S=INAUTORIZA>]"
                                      "[<NOMEPACI=MARIA DA SILVA=NOMEPACI>]");
  // The patient's name is known only from this answer, since Preenche does not set it.
  EXPECT_EQ(fp.NomeSoliti, "MARIA DA SILVA");
  EXPECT_EQ(fp.StatusConfirma, "S");
  EXPECT_EQ(fp.MensagemRetorno, "Confirmada");

  peer->Roteiriza("confirmarRecebimento",
                  {Roteiro::Tipo::Resposta,
                   Elemento("codigoRetorno", "00") + Elemento("cupomVinculado", "FARMACIA POPULAR@AUTORIZACAO 778899@@FIM") +
                       Elemento("mensagemRetorno", "Recebido") + Elemento("statusRecebimento", "R"),
                   ""});
  // Has to follow ConfirmaPreAutoriza, because the receipt sends the list of medicines that the
  // confirmation kept.
  EXPECT_EQ(fp.fConfirmaRec(), "[<MENSAGEM=Recebido=MENSAGEM>]  [<CODRETORNO=00=CODRETORNO>][<STATUS=R=STATUS>]");
  const std::string vinculado = testsupport::ReadFile(dir / "vinculado.txt");
  // Each @ becomes a CR LF, so @@ leaves an empty line, and no line end is added after FIM.
  EXPECT_EQ(vinculado, "FARMACIA POPULAR\r\nAUTORIZACAO 778899\r\n\r\nFIM");
  testsupport::SaveArtifact("farmpop", "vinculado.txt", vinculado);
  // Each step writes over the result of the one before: CodRetPre goes from 00S to 00 here and to
  // E after the reversal, and StatusConfirma from S to R.
  EXPECT_EQ(fp.CodRetPre, "00");
  EXPECT_EQ(fp.StatusConfirma, "R");

  // The reversal sends the returned rows only, bar code and quantity.
  peer->Roteiriza("executarEstorno",
                  {Roteiro::Tipo::Resposta,
                   Elemento("descMensagemErro", "Estorno efetuado") + Elemento("inSituacaoEstorno", "E") +
                       Elemento("nuEstorno", "5551"),
                   ""});
  EXPECT_EQ(fp.fEstorno(), "[<MENSAGEM=Estorno efetuado=MENSAGEM>]  [<CODRETORNO=5551=CODRETORNO>][<SITUACAO=E=SITUACAO>]");
  EXPECT_EQ(fp.CodRetPre, "E");
  // The reversal's number replaces the request number 000123. A caller that still needs the old
  // one has to keep it before calling fEstorno.
  EXPECT_EQ(fp.NrSoliti, "5551");

  std::vector<std::string> caixas;
  // The callback writes to a local vector by reference, so it may only be called while this test
  // is running.
  fp.OnMensagem = [&](const std::string& t) { caixas.push_back(t); };
  fp.DataINI = "01/12/2026";
  fp.DataFIM = "26/12/2026";
  peer->Roteiriza("pesquisarAutorizacoes",
                  {Roteiro::Tipo::Resposta,
                   "<arrItemPesquisaDTO><ItemPesquisaDTO>" + Elemento("dtAutorizacao", "2026-12-20T10:11:12-03:00") +
                       Elemento("nuAutorizacao", "778899") + "</ItemPesquisaDTO></arrItemPesquisaDTO>" +
                       Elemento("codigoRetorno", "00") + Elemento("mensagemRetorno", "Pesquisa OK") +
                       Elemento("statusTransacao", "2F") + Elemento("totalTransacoesPagina", "1"),
                   ""});
  // The search returns an empty text and hands its result to OnMensagem, in four calls:
  // transaction status, return code, message and the page's total.
  EXPECT_EQ(fp.fPesquisa(), "");
  EXPECT_EQ(caixas, (std::vector<std::string>{"2F", "00", "Pesquisa OK", "1"}));

  using S = TStatusFarmPop;
  // The receipt passes through stVinculado between its own status and idle, and the search leaves
  // no trace here. Every operation that changes the status, apart from the pre-request, ends in
  // stIdle.
  EXPECT_EQ(estados, (std::vector<S>{S::stPre, S::stConfirmaAut, S::stIdle, S::stConfirmaRec, S::stVinculado, S::stIdle,
                                     S::stEstorno, S::stIdle}));
  EXPECT_EQ(fp.Status(), S::stIdle);

  const auto req = Requisicoes();
  // One request for each call, in the order of the calls, which is what the indexes below rely on.
  ASSERT_EQ(req.size(), 5u);
  EXPECT_EQ(req[1].operacao, "confirmarAutorizacao");
  EXPECT_EQ(In0(req[1], "nuCupomFiscal"), "004567");
  // This number was never set by the test: it comes from the pre-request's answer and is carried
  // into the confirmation.
  EXPECT_EQ(In0(req[1], "nuAutorizacao"), "778899");
  // Sent before the reversal replaces NrSoliti, so it is still the original number.
  EXPECT_EQ(In0(req[1], "coSolicitacaoFarmacia"), "000123");
  EXPECT_EQ(req[2].operacao, "confirmarRecebimento");
  // The quantity and both subsidised prices are those of the answer, 20, 11.1 and 1.24, while the
  // sale price 12.34 is still the one given to InserirProd.
  EXPECT_EQ(Medicamentos(req[2], {"qtAutorizada", "vlPrecoSubsidiadoMS", "vlPrecoSubsidiadoPaciente", "vlPrecoVenda"}),
            (std::vector<std::string>{
                "7891000000017:qtAutorizada=20,vlPrecoSubsidiadoMS=11.1,vlPrecoSubsidiadoPaciente=1.24,vlPrecoVenda=12.34"}));
  EXPECT_EQ(In0(req[2], "nuCupomFiscal"), "004567");
  EXPECT_EQ(req[3].operacao, "executarEstorno");
  // Only the returned quantity decides which rows go, so D is sent although its authorised
  // quantity is 0.
  EXPECT_EQ(Medicamentos(req[3], {"qtDevolvida", "qtAutorizada"}),
            (std::vector<std::string>{"7891000000048:qtDevolvida=2,qtAutorizada=0"}));
  EXPECT_EQ(In0(req[3], "nuCnpj"), "11222333000181");
  EXPECT_EQ(req[4].operacao, "pesquisarAutorizacoes");
  // 01/12/2026 is read day first, as 1 December, and goes out as midnight. The end date is
  // midnight too, at the start of the 26th.
  EXPECT_EQ(In0(req[4], "dataInicio").substr(0, 19), "2026-12-01T00:00:00");
  EXPECT_EQ(In0(req[4], "dataFim").substr(0, 19), "2026-12-26T00:00:00");
  EXPECT_EQ(In0(req[4], "nuCnpjMatriz"), "11222333000181");
  // The request itself carries 2F; the scripted answer happens to repeat it, but arrives only
  // afterwards.
  EXPECT_EQ(In0(req[4], "statusTransacao"), "2F");

  // No file under the test's folder holds a password.
  for (const auto& f : std::filesystem::recursive_directory_iterator(dir.Path())) {
    if (!f.is_regular_file() || f.is_symlink()) continue;
    const std::string c = testsupport::ReadFile(f.path());
    EXPECT_EQ(c.find(kSenha), std::string::npos) << f.path();
    EXPECT_EQ(c.find(kSenhaVendedor), std::string::npos) << f.path();
  }
}

// With nothing authorised the confirmation keeps an empty list, so the receipt sends no medicine.
TEST_F(Sequencia, SemLinhaAutorizadaORecebimentoNaoLevaMedicamento) {
  Preenche();
  TresMedicamentos();
  // The answer holds nothing but a refusing code, so no row gets an authorised quantity.
  peer->Roteiriza("executarSolicitacao", {Roteiro::Tipo::Resposta, Elemento("inAutorizacaoSolicitacao", "05N"), ""});
  fp.PreSoliticao();
  fp.ConfirmaPreAutoriza();
  fp.fConfirmaRec();
  // TresMedicamentos gives each row a returned quantity of 0, so the reversal finds nothing to
  // list either.
  fp.fEstorno();
  const auto req = Requisicoes();
  // An empty list is not refused: all four requests are still sent.
  ASSERT_EQ(req.size(), 4u);
  // Even with no elements asked for, each medicine would add its code and a colon, so an empty
  // result means there is no medicine.
  EXPECT_TRUE(Medicamentos(req[2], {}).empty());
  EXPECT_TRUE(Medicamentos(req[3], {}).empty());
  // The list element stays in the request, empty, where it might have been left out.
  EXPECT_NE(req[2].envelope.find("<arrMedicamentoDTO></arrMedicamentoDTO>"), std::string::npos);
}

}  // namespace
}  // namespace farmpoptest
