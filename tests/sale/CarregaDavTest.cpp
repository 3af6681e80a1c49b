// Loading a DAV on the sale screen: "07*" by number, F7 from the list by the store's profile 118, F10
// by the attendance card, "25*"; the checks before the block and the sale in hand afterwards.
#include <gtest/gtest.h>

#include "foundation/Tdmp.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/Testing.h"
#include "sale/EstadoVenda.h"
#include "sale/PesquisaVendas.h"
#include "sale/TfPesquisaDavs.h"
#include "tests/sale/TelaTeste.h"

namespace saletest {
namespace {

namespace uf = foundation::uFuncoes;
using namespace platform::vcl;

// Each case writes its DAVs as rows of VENDAS and ITENSVEN, queues the answer to a prompt or list,
// then sends the command or key that opens it. The answer has to be queued first, since the dialog
// runs inside that call. An open v_->cdsSaia with a row is the sale in hand, so cases close it
// before they load again.
class CarregaDavTest : public TelaTeste {
 protected:
  // The defaults are profile 118 at "2" with a window of 0 days, so F7 lists only today's DAVs in
  // situation 2 until a case sets something else.
  void SetUp() override {
    TelaTeste::SetUp();
    Produto(std::string("C39P").c_str());
    a_->loj_perfil118 = "2";
    a_->loj_perfil118Valor = 0;
    a_->loj_perfil161 = "N";
    tela_->edtDe->SetDate(uf::dDataServidor);
    tela_->edtAte->SetDate(uf::dDataServidor);
  }
  // A DAV of one item, in the state and store given, dated days ago.
  static int NovoDav(int situacao, int loja = 1, int dias = 0, const std::string& extra = "") {
    // One generated number serves as both VEN_NUMERO and VEN_NUMDAV, so what a case types at the
    // prompt is also the key it reads back with.
    int numero = static_cast<int>(con_->sqlCon.GenId("GEN_NUMEROVEN"));
    std::string n = std::to_string(numero);
    Executa("insert into VENDAS (VEN_NUMERO, VEN_NUMDAV, CLI_CODIGO, SIT_CODIGO, LOJ_CODIGO, USU_CODIGO, VEN_DATA, "
            "VEN_STATUS) values (" + n + ", " + n + ", 1, " + std::to_string(situacao) + ", " + std::to_string(loja) +
            ", 1, current_date - " + std::to_string(dias) + ", 'I')");
    // The item is 2 x 10 = 20 and carries the header's store; a case that needs goods from another
    // store has to change the row afterwards.
    Executa("insert into ITENSVEN (VEN_NUMERO, IVD_NUMERO, IVD_ITEM, PRO_CODIGO, IVD_QTDE, IVD_PRECO, IVD_TOTAL, "
            "IVD_LIQUIDO, IVD_OPERACAO, IVD_TIPO, LOJ_CODIGO, IVD_CANCELADO) values (" + n +
            ", gen_id(GEN_NUMEROIVD, 1), 1, 'C39P', 2, 10, 20, 20, 'V', 'F', " + std::to_string(loja) + ", 'N')");
    // The extra text goes unquoted into the SET clause after the inserts, so it can override a
    // header value given above, such as VEN_STATUS.
    if (!extra.empty()) Executa("update VENDAS set " + extra + " where VEN_NUMERO = " + n);
    return numero;
  }
  // Gives the number of the sale linked to the DAV as text. A null link reads as "0", so "0" means
  // not loaded.
  static std::string Ligada(int dav) {
    return Valor("select coalesce(SDA_NUMERO, 0) from VENDAS where VEN_NUMERO = " + std::to_string(dav));
  }
  // The DAVs the list showed (its numbers in order), the list left with Esc.
  static void LeLista(std::vector<int>& numeros) {
    // This only queues the handler: the vector fills when the next modal opens, so it must still
    // be alive then. Numbers are appended, so pass an empty vector for each list.
    test::AnswerNextModal([&numeros](TForm& form) {
      EXPECT_EQ(form.Caption(), "DAVs Pendentes de Impressão");
      auto& l = foundation::dmp->cdsPesqDavs;
      for (l.First(); !l.Eof(); l.Next()) numeros.push_back(l.FieldByName("VEN_NUMERO").AsInteger());
      test::PressKey(form, VK_ESCAPE);
    });
  }
};

TEST_F(CarregaDavTest, ByNumberTheDavBecomesTheSaleInHandOnce) {
  int dav = NovoDav(2);
  RespondeEntrada(std::to_string(dav).c_str());
  Digita("07*");
  ASSERT_TRUE(v_->cdsSaia.Active() && !v_->cdsSaia.IsEmpty());
  EXPECT_EQ(Linha(), "Documento Carregado com sucesso.");
  EXPECT_EQ(sale::estadoSimuladoEcf, sale::tpsVenda);
  int sda = v_->cdsSaia.FieldByName("SDA_NUMERO").AsInteger();
  // The link is checked from both ends: the DAV's row must hold the number of the sale now on the
  // screen.
  EXPECT_EQ(Ligada(dav), std::to_string(sda));
  EXPECT_EQ(v_->cdsSaia.FieldByName("SDA_OPERACAO").AsString(), "D");
  EXPECT_EQ(v_->cdsSaia.FieldByName("SDA_ESPECIE").AsString(), "0");
  EXPECT_EQ(v_->cdsSaia.FieldByName("SDA_NUMEROSESSAO").AsInteger(), uf::iNumeroSessao);
  EXPECT_EQ(v_->cdsItsa.RecordCount(), 1);

  // While the sale is in hand nothing loads; once the screen is free, the DAV is refused.
  int outro = NovoDav(2);
  Digita("07*");
  EXPECT_EQ(Ligada(outro), "0");
  // Closing the data set frees the screen but does not touch VENDAS, so the DAV still has its link
  // when it is asked for again.
  v_->cdsSaia.Close();
  RespondeEntrada(std::to_string(dav).c_str());
  Digita("07*");
  EXPECT_EQ(Linha(), "Doc. deste DAV já foi emitido!");
  EXPECT_EQ(sale::estadoSimuladoEcf, sale::tpsLivre);
}

TEST_F(CarregaDavTest, RefusalsBeforeTheBlock) {
  // A DAV of store 2 whose goods come from store 1.
  int outraLoja = NovoDav(2, 2);
  Executa("update ITENSVEN set LOJ_CODIGO = 1 where VEN_NUMERO = " + std::to_string(outraLoja));
  int emitido = NovoDav(2, 1, 0, "VEN_STATUS = 'E'");
  int semItens = NovoDav(2);
  // NovoDav inserts an item every time, so a DAV without items is made by deleting it.
  Executa("delete from ITENSVEN where VEN_NUMERO = " + std::to_string(semItens));
  Loga(2);
  Direito(a_->cdsLogin, 2, 202, 'S');
  struct Caso {
    std::string numero;
    const char* linha;
  } casos[] = {{"abc", "DAV não localizado"},
               {"999999999", "DAV não localizado"},
               {std::to_string(emitido), "Doc. deste DAV já foi emitido!"},
               {std::to_string(semItens), "DAV sem item a emitir!"},
               {std::to_string(outraLoja), "DAV não pertence a sua loja!"}};
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.numero);
    // Closed on each turn, so that a DAV loaded by mistake in one case cannot hold up the next.
    v_->cdsSaia.Close();
    RespondeEntrada(c.numero.c_str());
    Digita("07*");
    EXPECT_EQ(Linha(), c.linha);
    EXPECT_FALSE(v_->cdsSaia.Active() && !v_->cdsSaia.IsEmpty());
  }
  EXPECT_EQ(Ligada(outraLoja), "0");
  // An empty USU_LIVRE is held to the own store too; any other value loads another store's DAV.
  a_->cdsLogin.Edit();
  a_->cdsLogin.FieldByName("USU_LIVRE").Clear();
  a_->cdsLogin.Post();
  RespondeEntrada(std::to_string(outraLoja).c_str());
  Digita("07*");
  EXPECT_EQ(Linha(), "DAV não pertence a sua loja!");
  a_->cdsLogin.Edit();
  // "X" is neither "S" nor "N", which shows that the check lets through values other than those it
  // holds back, not one particular letter.
  a_->cdsLogin.FieldByName("USU_LIVRE").SetAsString("X");
  a_->cdsLogin.Post();
  v_->cdsSaia.Close();
  RespondeEntrada(std::to_string(outraLoja).c_str());
  Digita("07*");
  EXPECT_NE(Ligada(outraLoja), "0");
  Loga(1);

  // Without right 202 nothing is asked.
  v_->cdsSaia.Close();
  Direito(a_->cdsLogin, 1, 202, 'N');
  Digita("07*");
  EXPECT_EQ(Linha(), "USUÁRIO sem acesso");
  // The command and the key word their refusal differently, "USUÁRIO" against "Usuário", and the
  // comparison is exact.
  Tecla(VK_F10);
  EXPECT_EQ(Linha(), "Usuário sem acesso");
}

// Profile "1" lists situation 1, "2" lists situation 2 and "3" lists these and situation 4. The
// days are an inclusive window: with 30, the DAV of 30 days ago is listed and the one of 31 is
// not.
TEST_F(CarregaDavTest, F7ListsByTheStoresProfile118) {
  int pendente = NovoDav(1);
  int impresso = NovoDav(2);
  int orcamento = NovoDav(4);
  int antigo = NovoDav(2, 1, 30);
  int velho = NovoDav(2, 1, 31);
  // In situation 2 and dated today, this DAV would be listed under "2" and "3"; only its link to a
  // sale keeps it out.
  int carregado = NovoDav(2, 1, 0, "SDA_NUMERO = 1");
  // Only membership is checked, so a DAV that a case names in neither vector, such as antigo under
  // profile "1", cannot fail it.
  auto contem = [](const std::vector<int>& v, int n) { return std::find(v.begin(), v.end(), n) != v.end(); };
  struct Caso {
    const char* perfil;
    int dias;
    std::vector<int> dentro, fora;
  } casos[] = {
      {"1", 0, {pendente}, {impresso, orcamento, carregado}},
      {"2", 0, {impresso}, {pendente, orcamento, antigo, carregado}},
      {"3", 0, {pendente, impresso, orcamento}, {antigo, carregado}},
      {"2", 30, {impresso, antigo}, {velho, carregado}},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(std::string(c.perfil) + " / " + std::to_string(c.dias));
    v_->cdsSaia.Close();
    a_->loj_perfil118 = c.perfil;
    a_->loj_perfil118Valor = c.dias;
    std::vector<int> lista;
    LeLista(lista);
    Tecla(VK_F7);
    for (int n : c.dentro) EXPECT_TRUE(contem(lista, n)) << n;
    for (int n : c.fora) EXPECT_FALSE(contem(lista, n)) << n;
  }
  // Profile "9" asks for the number; the list's choice loads the DAV.
  a_->loj_perfil118 = "9";
  RespondeEntrada(nullptr);
  Tecla(VK_F7);
  a_->loj_perfil118 = "2";
  a_->loj_perfil118Valor = 0;
  test::AnswerNextModal([impresso](TForm& form) {
    auto& l = foundation::dmp->cdsPesqDavs;
    // A failed ASSERT leaves only this lambda, not the test, and Return is then not pressed.
    // Locate makes the wanted DAV the current row, which Return in the grid then chooses.
    ASSERT_TRUE(l.Locate("VEN_NUMERO", platform::data::Variant(int64_t{impresso})));
    auto& lista = dynamic_cast<sale::TfPesquisaDavs&>(form);
    lista.dbgDavs->SetFocus();
    test::PressKey(form, VK_RETURN);
  });
  Tecla(VK_F7);
  EXPECT_NE(Ligada(impresso), "0");
}

TEST_F(CarregaDavTest, TheStoreOfTheListsFollowsTheUsersFreedom) {
  int daqui = NovoDav(1);
  int dali = NovoDav(1, 2);
  a_->loj_perfil118 = "1";
  sale::AbaPesquisaVendas()->edtCodigo1->SetText("2");
  // "25*" holds "S" and empty to the own store, any other value takes the store typed; F7 holds only "N"
  // to the own store.
  struct Caso {
    const char* livre;
    std::vector<int> pendentes, f7;
  } casos[] = {{"S", {daqui}, {dali}}, {"", {daqui}, {dali}}, {"N", {dali}, {daqui}}};
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.livre);
    a_->cdsLogin.Edit();
    a_->cdsLogin.FieldByName("USU_LIVRE").SetAsString(c.livre);
    a_->cdsLogin.Post();
    std::vector<int> pendentes, f7;
    LeLista(pendentes);
    Digita("25*");
    // Compared whole, unlike the profile cases: one extra DAV from the other store fails it.
    EXPECT_EQ(pendentes, c.pendentes);
    LeLista(f7);
    Tecla(VK_F7);
    EXPECT_EQ(f7, c.f7);
  }
}

TEST_F(CarregaDavTest, AttendanceCardLoadsAndSettlesThePendingDav) {
  int dav = NovoDav(1, 1, 0, "VEN_NUMCONT = 3977");
  int impresso = NovoDav(2, 1, 0, "VEN_NUMCONT = 3978");
  // This changes the stored profile row, not the field in a_ that the other cases set. Under "3"
  // F7 would list situation 2 as well, yet the card of such a DAV is still refused below.
  Executa("update CONFIG_PERFIL_LOJAS set CPL_PERFIL = '3' where LOJ_CODIGO = 1 and PFL_CODIGO = 118");
  // The first card belongs to a DAV already in situation 2, the second to none created here, and
  // the third is not a number; all three get the same message.
  for (const char* cartao : {"3978", "123456", "x"}) {
    SCOPED_TRACE(cartao);
    RespondeEntrada(cartao);
    Tecla(VK_F10);
    EXPECT_EQ(Linha(), "Número do Cartão não Encontrado");
  }
  EXPECT_EQ(Ligada(impresso), "0");
  a_->loj_perfil161 = "10";
  RespondeEntrada("3977");
  Tecla(VK_F10);
  EXPECT_NE(Ligada(dav), "0");
  // Loading by card also moves the DAV from situation 1 to 2.
  EXPECT_EQ(Valor("select SIT_CODIGO from VENDAS where VEN_NUMERO = " + std::to_string(dav)), "2");
}

TEST_F(CarregaDavTest, PendingAttendancesOfTheDayAreOnlyShown) {
  // With no DAV pending the command ends in a message, so no answer to a list is queued.
  Digita("25*");
  EXPECT_EQ(Linha(), "Nenhum Atendimento Pendente");
  int dav = NovoDav(1);
  std::vector<int> lista;
  LeLista(lista);
  Digita("25*");
  EXPECT_EQ(lista, std::vector<int>{dav});
  EXPECT_EQ(Ligada(dav), "0");
}

TEST_F(CarregaDavTest, TheListsSearchFindsOnlyPrintedDavsNotYetLoaded) {
  int pendente = NovoDav(1);
  int impresso = NovoDav(2);
  int carregado = NovoDav(2, 1, 0, "SDA_NUMERO = 1");
  a_->loj_perfil118 = "1";
  std::vector<int> antes, depois;
  test::AnswerNextModal([&antes, &depois](TForm& form) {
    auto& lista = dynamic_cast<sale::TfPesquisaDavs&>(form);
    auto& l = foundation::dmp->cdsPesqDavs;
    for (l.First(); !l.Eof(); l.Next()) antes.push_back(l.FieldByName("VEN_NUMERO").AsInteger());
    // The search refills the same data set without regard to profile "1", so the list changes from
    // the pending DAV to the printed one. Both walks must happen in this one handler, while the
    // form is open.
    lista.btnPesqDataClick();
    for (l.First(); !l.Eof(); l.Next()) depois.push_back(l.FieldByName("VEN_NUMERO").AsInteger());
    test::PressKey(form, VK_ESCAPE);
  });
  Tecla(VK_F7);
  EXPECT_EQ(antes, std::vector<int>{pendente});
  EXPECT_EQ(depois, std::vector<int>{impresso});
  // The link set by hand is unchanged, and leaving with Esc returns 0, no DAV chosen.
  EXPECT_EQ(Ligada(carregado), "1");
  EXPECT_EQ(uf::iRetorno, 0);
}

}  // namespace
}  // namespace saletest
