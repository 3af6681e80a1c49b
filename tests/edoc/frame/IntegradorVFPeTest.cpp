// Payment-validator messages: the commands they become, the answers they read, and the four
// operations against the tools/ Integrador.
#include <gtest/gtest.h>

#include <functional>

#include "edoc/frame/IntegradorVFPe.h"
#include "tests/edoc/frame/IntegradorPeer.h"
#include "tests/support/Artifacts.h"
#include "tests/support/TempDir.h"

namespace {

using namespace edoc::frame;
using platform::rtl::Currency;
namespace fs = std::filesystem;

Currency Valor(double v) { return Currency::FromDouble(v); }

// An empty value is written as the self-closing <Valor/>, because the commands are compared
// character by character and <Valor></Valor> would not match. Nothing is escaped here, so a caller
// passes text already in its XML form, such as "Joao &amp; Filhos".
std::string P(const std::string& nome, const std::string& valor) {
  return "<Parametro><Nome>" + nome + "</Nome>" + (valor.empty() ? "<Valor/>" : "<Valor>" + valor + "</Valor>") +
         "</Parametro>";
}

// The validator key goes in the Construtor block, apart from the method's own parameters. The
// parametros argument is a ready-made run of P() results, and their order counts because the whole
// command is compared as one string.
std::string Comando(int id, const std::string& metodo, const std::string& chave, const std::string& parametros) {
  return "<Integrador><Identificador><Valor>" + std::to_string(id) +
         "</Valor></Identificador><Componente Nome=\"VFP-e\"><Metodo Nome=\"" + metodo +
         "\"><Construtor><Parametros>" + P("chaveAcessoValidador", chave) + "</Parametros></Construtor><Parametros>" +
         parametros + "</Parametros></Metodo></Componente></Integrador>";
}

// A complete payment request shared by several tests. EmitirCupomNFCE and
// HabilitarControleAntiFraude are left at their defaults, which the expected commands show as
// "false". A test that needs another value changes its own copy.
TEnviarPagamento Pagamento() {
  TEnviarPagamento p;
  p.Identificador = 7;
  p.ChaveAcessoValidador = "26359854-5698-1365-9856-965478231456";
  p.ChaveRequisicao = "26359854-5698-1365-9856-965478231457";
  p.Estabelecimento = "10";
  p.SerialPOS = "POS-1";
  p.CNPJ = "30146465000116";
  p.IcmsBase = Valor(25.3);
  p.ValorTotalVenda = Valor(25.3);
  p.HabilitarMultiplosPagamentos = true;
  p.CodigoMoeda = "BRL";
  p.OrigemPagamento = "Mesa 1234";
  return p;
}

// Only the total and the receipt flag vary between cases. IcmsBase stays "25.30" even when the
// total is sent as text, so the text form is pinned to ValorTotalVenda alone.
std::string ParametrosPagamento(const std::string& valorTotal, const std::string& emitir) {
  return P("ChaveRequisicao", "26359854-5698-1365-9856-965478231457") + P("Estabelecimento", "10") +
         P("SerialPos", "POS-1") + P("Cnpj", "30146465000116") + P("IcmsBase", "25.30") +
         P("ValorTotalVenda", valorTotal) + P("HabilitarMultiplosPagamentos", "true") +
         P("HabilitarControleAntiFraude", "false") + P("CodigoMoeda", "BRL") + P("EmitirCupomNFCE", emitir) +
         P("OrigemPagamento", "Mesa 1234");
}

// Each case holds a function rather than a finished string, so the command is generated inside the
// loop. That matters for the cases that change the process-wide text key: they set it and reset it
// while no other case is running.
TEST(IntegradorVFPeComando, RequestsBecomeCommands) {
  const std::string chave = "26359854-5698-1365-9856-965478231456";
  const struct {
    const char* nome;
    std::function<std::string()> gerar;
    std::string esperado;
  } casos[] = {
      {"payment: total as a decimal", [] { return Pagamento().AsXMLString(); },
       Comando(7, "EnviarPagamento", chave, ParametrosPagamento("25.30", "false"))},
      {"payment: total as text for the configured key",
       [&] {
         // The total switches to text when this shared setting equals the request's own validator
         // key. The command is built before the setting is cleared, and clearing it is required:
         // the later receipt-flag case uses the same key and expects "25.30" again. In text form
         // 25.3 becomes "25,3", with a comma and no padding zero.
         ChaveValidadorValorTexto() = chave;
         const std::string r = Pagamento().AsXMLString();
         ChaveValidadorValorTexto().clear();
         return r;
       },
       Comando(7, "EnviarPagamento", chave, ParametrosPagamento("25,3", "false"))},
      {"payment: whole total as text",
       [&] {
         ChaveValidadorValorTexto() = chave;
         TEnviarPagamento p = Pagamento();
         // A whole amount in text form has neither separator nor decimals: 100 gives "100", not
         // "100,00".
         p.ValorTotalVenda = Currency(100);
         const std::string r = p.AsXMLString();
         ChaveValidadorValorTexto().clear();
         return r;
       },
       Comando(7, "EnviarPagamento", chave, ParametrosPagamento("100", "false"))},
      {"payment: receipt flag in lower case",
       [] {
         TEnviarPagamento p = Pagamento();
         p.EmitirCupomNFCE = true;
         return p.AsXMLString();
       },
       Comando(7, "EnviarPagamento", chave, ParametrosPagamento("25.30", "true"))},
      {"payment status",
       [] {
         TStatusPagamento s;
         s.Identificador = 8;
         s.ChaveAcessoValidador = "K";
         s.CodigoAutorizacao = "0000";
         s.Bin = "411111";
         // The ampersand must reach the command as &amp;, or the XML would be malformed.
         s.DonoCartao = "Joao & Filhos";
         s.DataExpiracao = "01/01";
         s.InstituicaoFinanceira = "Rede";
         s.Parcelas = 3;
         s.CodigoPagamento = "NSU1";
         // The third decimal tests rounding: 45.005 is expected as "45.01".
         s.ValorPagamento = Valor(45.005);
         s.IDFila = 123;
         // The accent is dropped on the way out, so "Crédito" is expected as "Credito".
         s.Tipo = "Crédito";
         s.UltimosQuatroDigitos = 1234;
         return s.AsXMLString();
       },
       Comando(8, "EnviarStatusPagamento", "K",
               P("CodigoAutorizacao", "0000") + P("Bin", "411111") + P("DonoCartao", "Joao &amp; Filhos") +
                   P("DataExpiracao", "01/01") + P("InstituicaoFinanceira", "Rede") + P("Parcelas", "3") +
                   P("CodigoPagamento", "NSU1") + P("ValorPagamento", "45.01") + P("idFila", "123") +
                   P("Tipo", "Credito") + P("UltimosQuatroDigitos", "1234"))},
      {"validator status",
       [] {
         // Parameter names differ in case from command to command: the tax number is "cnpj" here,
         // "Cnpj" in the payment and "CNPJ" in the fiscal answer. The exact comparison keeps each
         // spelling fixed.
         TVerificarStatusValidador v;
         v.Identificador = 9;
         v.ChaveAcessoValidador = "K";
         v.IDFila = 55;
         v.CNPJ = "30146465000116";
         return v.AsXMLString();
       },
       Comando(9, "VerificarStatusValidador", "K", P("idFila", "55") + P("cnpj", "30146465000116"))},
      {"fiscal answer, empty print field",
       [] {
         // ImpressaoFiscal is not set, yet its parameter is still expected, with an empty value,
         // between CNPJ and NumeroDocumento.
         TRespostaFiscal r;
         r.Identificador = 10;
         r.ChaveAcessoValidador = "K";
         r.IDFila = 55;
         r.ChaveAcesso = "23191230146465000116590000123450000012345671";
         r.Nsu = "NSU1";
         r.NumerodeAprovacao = "A1";
         r.Bandeira = "VISA";
         r.Adquirente = "Rede";
         r.CNPJ = "30146465000116";
         r.NumeroDocumento = "123";
         return r.AsXMLString();
       },
       Comando(10, "RespostaFiscal", "K",
               P("idFila", "55") + P("ChaveAcesso", "23191230146465000116590000123450000012345671") +
                   P("Nsu", "NSU1") + P("NumerodeAprovacao", "A1") + P("Bandeira", "VISA") + P("Adquirente", "Rede") +
                   P("CNPJ", "30146465000116") + P("ImpressaoFiscal", "") + P("NumeroDocumento", "123"))},
  };
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.nome);
    EXPECT_EQ(caso.gerar(), caso.esperado);
  }
}

TEST(IntegradorVFPeComando, MissingRequiredFieldsRaiseAlertsButTheCommandIsBuilt) {
  // Nothing is filled in, so generation reports false and lists alerts. The XML is still produced,
  // so a caller has to look at the result or the alerts and cannot take the presence of text as
  // success.
  TVerificarStatusValidador v;
  TVerificarStatusValidadorW w(v);
  EXPECT_FALSE(w.GerarXml());
  EXPECT_FALSE(w.Gerador.ListaDeAlertas.empty());
  EXPECT_NE(w.Gerador.ArquivoFormatoXML.find("<Metodo Nome=\"VerificarStatusValidador\">"), std::string::npos);

  TEnviarPagamento p = Pagamento();
  TEnviarPagamentoW ok(p);
  // The first alert is printed on failure; the empty check avoids indexing an empty list if
  // generation fails without leaving one.
  EXPECT_TRUE(ok.GerarXml()) << (ok.Gerador.ListaDeAlertas.empty() ? "" : ok.Gerador.ListaDeAlertas[0]);
}

TEST(IntegradorVFPeComando, ClearKeepsThePaymentSettings) {
  TEnviarPagamento p = Pagamento();
  // Set to true because the default is false: only a kept value, not a reset one, can pass the
  // check after Clear().
  p.EmitirCupomNFCE = true;
  p.Clear();
  EXPECT_EQ(p.Identificador, 0);
  EXPECT_EQ(p.ChaveAcessoValidador, "");
  EXPECT_EQ(p.SerialPOS, "");
  EXPECT_EQ(p.ValorTotalVenda, Currency());
  EXPECT_TRUE(p.HabilitarMultiplosPagamentos);
  EXPECT_EQ(p.CodigoMoeda, "BRL");
  EXPECT_TRUE(p.EmitirCupomNFCE);
  EXPECT_EQ(p.OrigemPagamento, "Mesa 1234");

  // The root element's name does not matter to the reader, and amounts are accepted with either
  // decimal mark: "10,5" reads as 10.5 and "20.25" as 20.25.
  p.SetAsXMLString(
      "<x><identificador>12</identificador><chaveAcessoValidador>K</chaveAcessoValidador><CNPJ>1</CNPJ>"
      "<SerialPOS>S</SerialPOS><IcmsBase>10,5</IcmsBase><ValorTotalVenda>20.25</ValorTotalVenda></x>");
  EXPECT_EQ(p.Identificador, 12);
  EXPECT_EQ(p.ChaveAcessoValidador, "K");
  EXPECT_EQ(p.SerialPOS, "S");
  EXPECT_EQ(p.IcmsBase, Valor(10.5));
  EXPECT_EQ(p.ValorTotalVenda, Valor(20.25));
}

// Leaves the Integrador element open. Each user appends a Resposta block and the closing tag.
const std::string kCabecalho =
    "<Integrador><Identificador><Valor>31</Valor></Identificador><IntegradorResposta><Codigo>AP</Codigo>"
    "<Valor>Arquivo processado</Valor></IntegradorResposta>";

TEST(IntegradorVFPeResposta, AnswersAreRead) {
  {
    SCOPED_TRACE("payment");
    TRespostaPagamento r;
    r.SetXML(kCabecalho + "<Resposta><IDPagamento>918</IDPagamento><Mensagem>Ok &amp; pronto</Mensagem>"
                          "<StatusPagamento>Aguardando</StatusPagamento></Resposta></Integrador>");
    EXPECT_EQ(r.IDPagamento, 918);
    EXPECT_EQ(r.Mensagem, "Ok & pronto");
    EXPECT_EQ(r.StatusPagamento, "Aguardando");
    // The number 31 stands in the document beside IntegradorResposta, not inside it, but is
    // exposed through that member together with the code.
    EXPECT_EQ(r.IntegradorResposta.Identificador, 31);
    EXPECT_EQ(r.IntegradorResposta.Codigo, "AP");
    // A second answer leaves nothing of the first.
    r.SetXML("<Integrador><Resposta><idpagamento>12a3</idpagamento></Resposta></Integrador>");
    // "12a3" must give 0, neither a partial 12 nor the 918 left from the first answer.
    EXPECT_EQ(r.IDPagamento, 0);
    EXPECT_EQ(r.Mensagem, "");
    EXPECT_EQ(r.IntegradorResposta.Codigo, "");
  }
  {
    SCOPED_TRACE("validator status");
    TRespostaVerificarStatusValidador r;
    r.SetXML(kCabecalho +
             "<Resposta><CodigoAutorizacao>A1</CodigoAutorizacao><Bin>411111</Bin><DonoCartao>JOAO</DonoCartao>"
             "<DataExpiracao>12/30</DataExpiracao><InstituicaoFinanceira>Rede</InstituicaoFinanceira>"
             "<Parcelas>2</Parcelas><UltimosQuatroDigitos>0042</UltimosQuatroDigitos><CodigoPagamento>N1"
             "</CodigoPagamento><ValorPagamento>50,00</ValorPagamento><idFila>77</idFila><Tipo>CREDITO</Tipo>"
             "</Resposta></Integrador>");
    EXPECT_EQ(r.CodigoAutorizacao, "A1");
    EXPECT_EQ(r.Bin, "411111");
    EXPECT_EQ(r.DonoCartao, "JOAO");
    EXPECT_EQ(r.DataExpiracao, "12/30");
    EXPECT_EQ(r.InstituicaoFinanceira, "Rede");
    EXPECT_EQ(r.Parcelas, 2);
    // The digits are held as a number, so the leading zeros of "0042" are lost and 42 remains.
    EXPECT_EQ(r.UltimosQuatroDigitos, 42);
    EXPECT_EQ(r.CodigoPagamento, "N1");
    EXPECT_EQ(r.ValorPagamento, Currency(50));
    EXPECT_EQ(r.IDFila, 77);
    EXPECT_EQ(r.Tipo, "CREDITO");
  }
  // The same texts go through two answer types that keep the returned value under different names.
  // Input that is not XML becomes the value as a whole, with an empty code; an answer without a
  // Resposta block gives an empty value but still yields its code.
  const struct {
    const char* nome;
    std::string xml;
    std::string retorno;
    std::string codigo;
  } textos[] = {
      {"plain text", "Payment not complete", "Payment not complete", ""},
      {"retorno", kCabecalho + "<Resposta><retorno>4711</retorno></Resposta></Integrador>", "4711", "AP"},
      {"error answer",
       "<Integrador><IntegradorResposta><Codigo>EE</Codigo><Valor>Erro</Valor></IntegradorResposta></Integrador>",
       "", "EE"},
  };
  for (const auto& caso : textos) {
    SCOPED_TRACE(caso.nome);
    TRespostaStatusPagamento s;
    s.SetXML(caso.xml);
    EXPECT_EQ(s.Retorno, caso.retorno);
    EXPECT_EQ(s.IntegradorResposta.Codigo, caso.codigo);
    // The received text is kept unchanged, even when it is not XML.
    EXPECT_EQ(s.XML(), caso.xml);
    TRetornoRespostaFiscal f;
    f.SetXML(caso.xml);
    EXPECT_EQ(f.IdRespostaFiscal, caso.retorno);
    EXPECT_EQ(f.IntegradorResposta.Codigo, caso.codigo);
  }
}

class IntegradorVFPeTroca : public ::testing::Test {
 protected:
  IntegradorVFPeTroca() {
    fs::create_directories(dir_ / "in");
    fs::create_directories(dir_ / "out");
    cliente_.SetPastaInput((dir_ / "in").string());
    cliente_.SetPastaOutput((dir_ / "out").string());
    cliente_.SetPastaBackup((dir_ / "Backup").string());
    cliente_.ArqLOG = (dir_ / "integrador.log").string();
    cliente_.SetTimeout(0);
    cliente_.ComandoIntegrador().Tempos.EsperaMinimaMs = 5000;
    cliente_.ComandoIntegrador().Tempos.IntervaloMs = 10;
    cliente_.ComandoIntegrador().Tempos.PausaListagemMs = 0;
  }

  // The order of these members matters: the peer's paths are built from dir_, so dir_ must be
  // declared first. Destruction runs in reverse, so the folder outlives both the peer and the
  // client.
  testsupport::TempDir dir_;
  // The --guardar folder receives the commands the peer got, which the round trip later reads back
  // to see what was really sent.
  testsupport::IntegradorPeer peer_{dir_ / "in", dir_ / "out", {"--guardar", (dir_ / "Recebidos").string()}};
  TVUZuDezerarezi cliente_;
};

TEST_F(IntegradorVFPeTroca, PaymentRoundTrip) {
  TEnviarPagamento pagamento = Pagamento();
  auto resposta = cliente_.EnviarPagamento(pagamento);
  ASSERT_TRUE(resposta);
  // The call writes the session number into the caller's request, replacing the 7 set by
  // Pagamento().
  EXPECT_EQ(pagamento.Identificador, cliente_.NumeroSessao());
  EXPECT_EQ(resposta->IntegradorResposta.Identificador, cliente_.NumeroSessao());
  EXPECT_EQ(resposta->IntegradorResposta.Codigo, "AP");
  EXPECT_EQ(resposta->Mensagem, "Pagamento registrado");
  const int id = resposta->IDPagamento;
  EXPECT_GT(id, 0);
  testsupport::SaveArtifact("integrador-vfpe", "enviar-pagamento-resposta.xml", resposta->XML());

  // The same request again travels under a new session number.
  const int primeira = pagamento.Identificador;
  auto outra = cliente_.EnviarPagamento(pagamento);
  EXPECT_NE(pagamento.Identificador, primeira);
  EXPECT_EQ(outra->IntegradorResposta.Identificador, pagamento.Identificador);

  TVerificarStatusValidador verificar;
  verificar.ChaveAcessoValidador = pagamento.ChaveAcessoValidador;
  // The payment number from the first answer is the queue number that ties the following three
  // operations to that payment.
  verificar.IDFila = id;
  verificar.CNPJ = pagamento.CNPJ;
  auto pos = cliente_.VerificarStatusValidador(verificar);
  EXPECT_EQ(pos->IDFila, id);
  EXPECT_EQ(pos->ValorPagamento, Valor(25.3));
  EXPECT_EQ(pos->UltimosQuatroDigitos, 1234);
  EXPECT_EQ(pos->DonoCartao, "CLIENTE TESTE");

  TStatusPagamento status;
  status.ChaveAcessoValidador = pagamento.ChaveAcessoValidador;
  // The card data from the validator's answer is copied into the next command, so it travels in
  // both directions and the checks on stored files below cover answers as well as commands.
  status.CodigoAutorizacao = pos->CodigoAutorizacao;
  status.Bin = pos->Bin;
  status.DonoCartao = pos->DonoCartao;
  status.DataExpiracao = pos->DataExpiracao;
  status.InstituicaoFinanceira = pos->InstituicaoFinanceira;
  status.Parcelas = pos->Parcelas;
  status.CodigoPagamento = pos->CodigoPagamento;
  status.ValorPagamento = pos->ValorPagamento;
  status.IDFila = id;
  status.Tipo = pos->Tipo;
  status.UltimosQuatroDigitos = pos->UltimosQuatroDigitos;
  auto aceito = cliente_.EnviarStatusPagamento(status);
  EXPECT_EQ(aceito->Retorno, "Status registrado para o pagamento " + std::to_string(id));

  TRespostaFiscal fiscal;
  fiscal.ChaveAcessoValidador = pagamento.ChaveAcessoValidador;
  fiscal.IDFila = id;
  auto ligado = cliente_.RespostaFiscal(fiscal);
  EXPECT_EQ(ligado->IdRespostaFiscal, "1");

  // A payment the validator does not know is reported with the failure marker.
  verificar.IDFila = id + 1000;
  // An unknown payment still yields an answer object; the failure is text inside
  // CodigoAutorizacao, so callers must inspect that field.
  EXPECT_NE(cliente_.VerificarStatusValidador(verificar)->CodigoAutorizacao.find("not complete"), std::string::npos);

  // The Integrador got the key and the card data; the log and the backups never hold them.
  std::string recebido;
  // rfind with position 0 matches only at the start of the name, so it picks out the status
  // command among the kept ones.
  for (const auto& e : fs::directory_iterator(dir_ / "Recebidos"))
    if (e.path().filename().string().rfind("enviarstatuspagamento-", 0) == 0) recebido = testsupport::ReadFile(e.path());
  // Without this check the search for leaked data below could pass simply because the card data
  // was never sent.
  ASSERT_NE(recebido.find("CLIENTE TESTE"), std::string::npos);
  testsupport::SaveArtifact("integrador-vfpe", "enviar-status-pagamento-comando.xml", recebido);
  std::vector<fs::path> guardados = {dir_ / "integrador.log"};
  for (const auto& e : fs::recursive_directory_iterator(dir_ / "Backup"))
    if (e.is_regular_file()) guardados.push_back(e.path());
  // Six exchanges took place: two payments, two validator queries, one status and one fiscal
  // answer. A command and an answer for each make 12 files, plus the log makes 13. The minimum
  // also stops the loop from passing with nothing to examine.
  EXPECT_GE(guardados.size(), 13u);
  for (const auto& arquivo : guardados) {
    SCOPED_TRACE(arquivo.string());
    const std::string texto = testsupport::ReadFile(arquivo);
    // The last four digits are searched for with their surrounding tags, once as a command writes
    // them and once as an answer does. A bare "1234" would also match the payment's origin, "Mesa
    // 1234".
    for (const char* segredo : {"26359854-5698-1365-9856-965478231456", "CLIENTE TESTE", "411111", "12/30",
                                "UltimosQuatroDigitos</Nome><Valor>1234", "<UltimosQuatroDigitos>1234"})
      EXPECT_EQ(texto.find(segredo), std::string::npos) << segredo;
  }
}

TEST_F(IntegradorVFPeTroca, RefusalIsReturnedForTheCallerToInspect) {
  TRespostaFiscal fiscal;  // no validator key: the Integrador refuses
  // A refusal arrives as a normal answer with code "EE" and an empty value, not as an exception or
  // a null pointer.
  auto r = cliente_.RespostaFiscal(fiscal);
  EXPECT_EQ(r->IntegradorResposta.Codigo, "EE");
  EXPECT_EQ(r->IdRespostaFiscal, "");
}

}  // namespace
