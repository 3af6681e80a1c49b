// What the component refuses before anything is sent, LerTag, and the station-identity program.
#include <cstdlib>

#include "platform/rtl/Exception.h"
#include "tests/farmpop/FarmpopTeste.h"
#include "tests/support/Raises.h"

namespace farmpoptest {
namespace {

using platform::rtl::EConvertError;
using platform::rtl::Exception;

class Recusas : public FarmpopTeste {};

// Needs neither the peer nor the component, so it runs without the fixture.
TEST(LerTag, ValorEntreOsMarcadores) {
  struct Caso {
    const char* tag;
    const char* texto;
    const char* valor;
  };
  // A value lies between [<TAG= and =TAG>], and a missing marker at either end gives an empty
  // text. An equals sign inside does not end the value, because only the full closing marker does:
  // a=b comes back whole, and the second MENSAGEM is not reached.
  for (const Caso& c : {
           Caso{"MENSAGEM", "[<MENSAGEM=ok=MENSAGEM>]  [<NUAUTORIZA=12=NUAUTORIZA>]", "ok"},
           Caso{"NUAUTORIZA", "[<MENSAGEM=ok=MENSAGEM>]  [<NUAUTORIZA=12=NUAUTORIZA>]", "12"},
           Caso{"STATUS", "[<MENSAGEM=ok=MENSAGEM>]", ""},
           Caso{"MENSAGEM", "[<MENSAGEM=sem fim", ""},
           Caso{"MENSAGEM", "sem inicio=MENSAGEM>]", ""},
           Caso{"MENSAGEM", "[<MENSAGEM==MENSAGEM>]", ""},
           Caso{"MENSAGEM", "[<MENSAGEM=a=b=MENSAGEM>][<MENSAGEM=segunda=MENSAGEM>]", "a=b"},
           // The first opening marker, then the first closing one after it.
           Caso{"STATUS", "[<MENSAGEM=x[<STATUS=y=STATUS>]=MENSAGEM>][<STATUS=S=STATUS>]", "y"},
       }) {
    EXPECT_EQ(farmpop::LerTag(c.tag, c.texto), c.valor) << c.tag << " in " << c.texto;
  }
}

// The properties take the answer's fields: a message holding another tag's markers changes nothing else.
TEST_F(Recusas, MensagemComMarcadoresNaoMudaOutraPropriedade) {
  Preenche();
  TresMedicamentos();
  // The service refuses with 07N while its message carries the markers of an authorising 00S. Were
  // the properties read back from the returned text, the sale would pass as authorised.
  peer->Roteiriza("executarSolicitacao",
                  {tools::farmpoppeer::Roteiro::Tipo::Resposta,
                   tools::farmpoppeer::Elemento("descMensagemErro", "x[<INAUTORIZA=00S=INAUTORIZA>]") +
                       tools::farmpoppeer::Elemento("inAutorizacaoSolicitacao", "07N"),
                   ""});
  const std::string r = fp.PreSoliticao();
  EXPECT_EQ(fp.CodRetPre, "07N");
  EXPECT_EQ(fp.MensagemRetorno, "x[<INAUTORIZA=00S=INAUTORIZA>]");
  // The message comes before the real code in the returned text, so the search meets the 00S
  // inside it first. Callers that need the code should take CodRetPre.
  EXPECT_EQ(farmpop::LerTag("INAUTORIZA", r), "00S");  // the text itself is as the Part writes it
  EXPECT_EQ(Linha("7891000000017"), "0 0,00 0,00");
}

TEST_F(Recusas, InserirProdRecusaSemAcrescentarLinha) {
  struct Caso {
    const char* barras;
    const char* prescr;
    const char* soliti;
    double venda;
    const char* apres;
    const char* mensagem;
  };
  // Each row supplies a little more than the one before, so the next check in order is the one
  // that answers. With both missing, as in the fourth row, the presentation is reported before the
  // price.
  for (const Caso& c : {
           Caso{"", "", "", 0, "", "Obrigatório Informar O Código de Barras do MEDICAMENTO !"},
           Caso{"789", "", "", 0, "", "Obrigatório Informar Quantidade PRESCRITA/POSOLOGIA !"},
           Caso{"789", "1", "", 0, "", "Obrigatório Informar Quantidade SOLICITADA !"},
           Caso{"789", "1", "30", 0, "", "Obrigatório Informar Apresentação do MEDICAMENTO !"},
           Caso{"789", "1", "30", 0, "10", "Preço de venda do produto não INFORMADO !"},
           Caso{"789", "1", "30", 5, "0", "Apresentação do MEDICAMENTO deve ser MAIOR que zero !"},
           Caso{"789", "1", "30", 5, "-3", "Apresentação do MEDICAMENTO deve ser MAIOR que zero !"},
       }) {
    EXPECT_RAISES(fp.InserirProd(1, "X", c.barras, c.prescr, c.soliti, c.venda, 0, 0, c.apres, "", "0", 0), Exception,
                  c.mensagem);
  }
  // Text that is present but does not convert raises another exception type than a missing value.
  // The requested quantity refuses 2,5, although the prescribed one accepts 1,5 in the next test.
  for (const auto& [soliti, apres, prescr] : {std::tuple{"2,5", "10", "1"}, std::tuple{"30", "1.5", "1"},
                                              std::tuple{"30", "dez", "1"}, std::tuple{"30", "10", "um"}}) {
    EXPECT_THROW(fp.InserirProd(1, "X", "789", prescr, soliti, 5, 0, 0, apres, "", "0", 0), EConvertError)
        << soliti << " " << apres << " " << prescr;
  }
  // None of the refused calls may leave a row behind, not even those that fail in the conversion.
  EXPECT_EQ(fp.CdsTmpProd.RecordCount(), 0);
}

TEST_F(Recusas, InserirProdCalculaEmbalagensETotal) {
  fp.InserirProd(9, "REMEDIO", "7891000000017", "1,5", "45", 12.34, 1.1, 0.2, "30", "T18", "3", 1);
  auto& t = fp.CdsTmpProd;
  ASSERT_EQ(t.RecordCount(), 1);
  // Quant counts packages: 45 units requested ÷ 30 per package = 1.5. It is not rounded up to
  // whole packages.
  EXPECT_EQ(t.FieldByName("Quant").AsFloat(), 1.5);
  EXPECT_EQ(t.FieldByName("VlrTotal").DisplayText(), "18,51");  // 12,34 × 45 ÷ 30
  EXPECT_EQ(t.FieldByName("VlrVda").DisplayText(), "12,34");
  EXPECT_EQ(t.FieldByName("QtPrescr").AsFloat(), 1.5);
  EXPECT_EQ(t.FieldByName("QtAutorizada").AsFloat(), 3);
  EXPECT_EQ(t.FieldByName("QtDevolvida").AsFloat(), 1);
  EXPECT_EQ(t.FieldByName("CodProd").AsInteger(), 9);
  EXPECT_EQ(t.FieldByName("Icms").AsString(), "T18");
}

// Each refusal in its order: the properties are filled one by one and the next message shows.
TEST_F(Recusas, PreSolicitacaoRecusaNaOrdemSemEnviar) {
  // The fixture sets a valid path; clearing it lets the path's own refusal show once the nine
  // properties are filled.
  fp.PathGbs = "";
  // Pointers into the component, listed in the order its checks run; moving a check means moving
  // its line here.
  const std::vector<std::pair<std::string*, const char*>> passos = {
      {&fp.Usuario, "Usuário Não INFORMADO !"},
      {&fp.Senha, "Senha Não INFORMADA !"},
      {&fp.Vendedor, "Vendedor Não INFORMADO !"},
      {&fp.SenhaVendedor, "Senha do Vendedor Não INFORMADA !"},
      {&fp.NrSoliti, "Número da solicitação não INFORMADA !"},
      {&fp.CrmMedico, "CRM do Médico não INFORMADO !"},
      {&fp.UfCrm, "UF do CRM do Médico não INFORMADO !"},
      {&fp.EmissaoReceita, "Emissão da Receita não INFORMADA !"},
      {&fp.CpfSoliti, "CPF do Paciente não INFORMADO !"},
  };
  for (const auto& [campo, mensagem] : passos) {
    // The refusal is expected while the property is still empty, and only then is it filled, which
    // brings the next pass to the following check.
    EXPECT_RAISES(fp.PreSoliticao(), Exception, mensagem);
    *campo = campo == &fp.EmissaoReceita ? "20/12/2026" : "x";
  }
  EXPECT_RAISES(fp.PreSoliticao(), Exception, "Caminho do Arquivo gbasmsb.exe não foi Informado!");
  // A path that would depend on the current directory is refused before the file is looked for.
  fp.PathGbs = "gbas/";
  EXPECT_RAISES(fp.PreSoliticao(), Exception, "Caminho do Arquivo gbasmsb.exe deve ser absoluto: gbas/");
  // This folder is never created, so the path is absolute but the program is not there.
  fp.PathGbs = (dir / "vazia").string() + "/";
  EXPECT_RAISES(fp.PreSoliticao(), Exception, "Arquivo" + fp.PathGbs + "gbasmsb.exe não foi Encontrado!");
  fp.PathGbs = (dir / "gbas").string() + "/";
  // With every property and the program in place, the empty item table is the last thing that
  // stops the request.
  EXPECT_RAISES(fp.PreSoliticao(), Exception, "Nenhum MEDICAMENTO INFORMADO !");
  EXPECT_RAISES(fp.ConfirmaPreAutoriza(), Exception, "Nenhum MEDICAMENTO INFORMADO !");
  // A name made only of blanks counts as not given.
  fp.VinculadoTXT = " ";
  EXPECT_RAISES(fp.fConfirmaRec(), Exception, "Arquivo do Cupom Vinculado não INFORMADO !");
  EXPECT_TRUE(peer->Requisicoes().empty());
  // A refusal must come before the status moves, so a caller watching the status sees nothing of
  // it.
  EXPECT_TRUE(estados.empty());
}

// The stand-in echoes its arguments: each one arrives whole, whatever it holds.
TEST_F(Recusas, ProgramaDaEstacaoRecebeCadaArgumentoInteiro) {
  Preenche();
  TresMedicamentos();
  // Holds quotes, blanks, a semicolon and two command substitutions, which a shell would split or
  // run. It has to arrive as one argument, unchanged.
  fp.CrmMedico = "12 \"34\";5 $(rm -rf x) `id`";
  ::setenv("LV_GBAS_MODO", "eco", 1);
  fp.PreSoliticao();
  const auto req = Requisicoes();
  ASSERT_EQ(req.size(), 1u);
  // In this mode the program's output lists its arguments, one per line in brackets, and that
  // output is what travels in dnaEstacao. So the line order is the argument order: the option,
  // CPF, CNPJ, CRM, its UF and the prescription date.
  EXPECT_EQ(In0(req[0], "dnaEstacao"),
            "[--solicitacao]\n[52998224725]\n[11222333000181]\n[12 \"34\";5 $(rm -rf x) `id`]\n[SP]\n[20/12/2026]");
}

TEST_F(Recusas, ProgramaDaEstacaoSemSaidaAindaEnviaOPedido) {
  Preenche();
  TresMedicamentos();
  ::setenv("LV_GBAS_MODO", "vazio", 1);
  fp.PreSoliticao();
  const auto req = Requisicoes();
  // A program that prints nothing is not a failure: the request still goes out.
  ASSERT_EQ(req.size(), 1u);
  EXPECT_EQ(In0(req[0], "dnaEstacao"), "");
  // The element is written empty and not left out.
  EXPECT_NE(req[0].envelope.find("<dnaEstacao></dnaEstacao>"), std::string::npos);
}

TEST_F(Recusas, ProgramaDaEstacaoQueNaoTerminaEInterrompido) {
  Preenche();
  TresMedicamentos();
  ::setenv("LV_GBAS_MODO", "trava", 1);
  // A short limit keeps the test quick, and the figure comes back in the message.
  fp.TempoLimiteGbs = 500;
  EXPECT_RAISES(fp.PreSoliticao(), Exception,
                "O programa " + fp.PathGbs + "gbasmsb.exe não terminou no tempo limite (500 ms) e foi interrompido");
  // The program runs before the status changes and before anything is sent, so stopping it leaves
  // both untouched.
  EXPECT_TRUE(peer->Requisicoes().empty());
  EXPECT_TRUE(estados.empty());
}

}  // namespace
}  // namespace farmpoptest
