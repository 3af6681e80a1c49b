// The total discount ("15*") and surcharge ("40*") of the DAV screen: the value typed by the store's
// profile, the operator's limit and the supervisor's release, the audit line written with the header
// or not at all, and the refusals.
#include <gtest/gtest.h>

#include "foundation/TFCaixaMensagem.h"
#include "platform/vcl/Testing.h"
#include "tests/sale/DavTeste.h"

namespace saletest {
namespace {

namespace uf = foundation::uFuncoes;
using namespace platform::vcl;
using platform::rtl::Currency;

Currency C(double v) { return Currency::FromDouble(v); }

class DescDavsTest : public DavTeste {
 protected:
  void SetUp() override {
    DavTeste::SetUp();
    Produto("E39A", "", "PRO_PRECO1=100");
  }
  int DavDeCem() {
    int dav = NovoDav();
    DigitaDav("E39A");
    return dav;
  }
  void Limite(double percentual) {
    a_->cdsLogin.Edit();
    a_->cdsLogin.FieldByName("USU_PERCDESCPDV").SetAsCurrency(C(percentual));
    a_->cdsLogin.Post();
  }
  // Answers the dialog: the value typed into the field that has the focus, Enter until the amount
  // confirms it.
  static void RespondeAjuste(const std::string& valor, const char* confirma) {
    test::AnswerNextModal([valor, confirma](TForm& form) {
      test::Activate(form);
      test::TypeText(form, valor);
      for (int i = 0; i < 3 && form.ModalResult() == mrNone; ++i) {
        bool ultimo = form.ActiveControl() != nullptr && form.ActiveControl()->Name() == confirma;
        test::PressKey(form, VK_RETURN);
        if (ultimo) break;
      }
      if (form.ModalResult() == mrNone) test::PressKey(form, VK_F6);
    });
  }
  std::string Logs(int dav) {
    return Valor("select list(USU_CODIGO || '/' || USU_CODIGL || '/' || LOG_DESCRICAO || '/' || LOG_VALOR || '/' || "
                 "LOG_OPERACAO) from LOGS where LOG_NOREGISTRO = " + std::to_string(dav) +
                 " and LOG_DESCRICAO starting with 'DAV-'");
  }
  std::string Cabecalho(int dav) {
    return Dav(dav, "VEN_TOTALDESC || '/' || VEN_PERCDESC || '/' || VEN_TOTALLIQUIDO");
  }
};

TEST_F(DescDavsTest, ADiscountWithinTheLimitIsLoggedUnderTheOperatorAboveItUnderTheSupervisor) {
  a_->loj_perfil61 = "2";
  Loga(2);
  Direito(a_->cdsLogin, 2, 202, 'S');
  Limite(5);
  int dav = DavDeCem();
  std::string aviso;
  RespondeAjuste("5", "edtDesconto");
  RespondeMensagem(&aviso);
  DigitaDav("15*");
  EXPECT_EQ(aviso, "Desconto efetuado com sucesso");
  EXPECT_EQ(Cabecalho(dav), "5.0000/5.0000/95.0000");
  std::string d = "DAV-" + std::to_string(dav) + " LIB. % DESCONTO: ";
  EXPECT_EQ(Logs(dav), "2/2/" + d + "5,00/100.0000/3");

  // 5.01 % needs a supervisor whose own limit covers it; the line names the supervisor.
  Executa("delete from LOGS where LOG_NOREGISTRO = " + std::to_string(dav));
  RespondeAjuste("5,01", "edtDesconto");
  RespondeSenha("1");
  RespondeMensagem();
  DigitaDav("15*");
  EXPECT_EQ(a_->nDesconto, C(5.01));
  EXPECT_EQ(Cabecalho(dav), "5.0100/5.0100/94.9900");
  EXPECT_EQ(Logs(dav), "1/2/" + d + "5,01/100.0000/3");

  // A refused release leaves the DAV as it was, without a line.
  Executa("delete from LOGS where LOG_NOREGISTRO = " + std::to_string(dav));
  RespondeAjuste("8", "edtDesconto");
  RespondeSenha("");
  DigitaDav("15*");
  EXPECT_EQ(Cabecalho(dav), "5.0100/5.0100/94.9900");
  EXPECT_EQ(Logs(dav), "");
}

TEST_F(DescDavsTest, AFailedWriteRollsBackTheHeaderAndTheAuditLineTogether) {
  a_->loj_perfil61 = "1";
  int dav = DavDeCem();
  Executa("create exception E_TESTE_DAV 'DAV recusado pelo teste'");
  Executa("create trigger T_TESTE_DAV for VENDAS before update as begin "
          "if (new.VEN_TOTALDESC = 3) then exception E_TESTE_DAV; end");
  std::string aviso;
  RespondeAjuste("3", "edtDesconto");
  RespondeMensagem(&aviso);
  DigitaDav("15*");
  Executa("drop trigger T_TESTE_DAV");
  EXPECT_EQ(aviso, "ATENÇÃO: Transações não efetivadas no banco de dados");
  EXPECT_EQ(Cabecalho(dav), "0.0000/0.0000/100.0000");
  EXPECT_EQ(Logs(dav), "");
  EXPECT_EQ(v_->cdsDavs.FieldByName("VEN_TOTALDESC").AsCurrency(), C(0));
}

TEST_F(DescDavsTest, Refusals) {
  a_->loj_perfil61 = "1";
  int dav = DavDeCem();
  // The whole commercial value or more is refused and the dialog stays; F6 leaves the DAV as it was.
  std::string aviso;
  test::AnswerNextModal([&aviso](TForm& form) {
    test::Activate(form);
    test::TypeText(form, "100");
    test::AnswerNextModal([&aviso](TForm& caixa) {
      aviso = dynamic_cast<foundation::TFCaixaMensagem&>(caixa).LTexto->Caption();
      test::PressKey(caixa, VK_RETURN);
    });
    test::PressKey(form, VK_RETURN);
    EXPECT_EQ(form.ModalResult(), mrNone);
    test::PressKey(form, VK_F6);
  });
  DigitaDav("15*");
  EXPECT_EQ(aviso, "Percentual de Desconto Inválido.");
  EXPECT_EQ(Cabecalho(dav), "0.0000/0.0000/100.0000");

  // Items that carry a discount or surcharge of their own refuse both; a DAV of promotional items only
  // has nothing to discount.
  DigitaDav("-V1");
  DigitaDav("E39A");
  DigitaDav("15*");
  EXPECT_EQ(LinhaDav(), "DAV já possui descontos nos itens!");
  DigitaDav("40*");
  EXPECT_EQ(LinhaDav(), "Venda já possui descontos nos itens!");
  int promo = NovoDav();
  DigitaDav("E39A");
  Executa("update ITENSVEN set IVD_PROMOCIONAL = IVD_TOTAL where VEN_NUMERO = " + std::to_string(promo));
  sale::TfDavs::ReabreDav(promo);
  DigitaDav("15*");
  EXPECT_EQ(LinhaDav(), "Nenhum valor disponível p/ desconto");
}

TEST_F(DescDavsTest, SurchargeByAmountOrPercentage) {
  a_->loj_perfil61 = "1";
  int dav = DavDeCem();
  RespondeAjuste("3", "edtAcrescimo");
  DigitaDav("40*");
  EXPECT_EQ(Dav(dav, "VEN_TOTALACRESC || '/' || VEN_PERCACRESC || '/' || VEN_TOTALLIQUIDO"), "3.0000/3.0000/103.0000");
  a_->loj_perfil61 = "2";
  RespondeAjuste("10", "edtAcrescimo");
  DigitaDav("40*");
  EXPECT_EQ(Dav(dav, "VEN_TOTALACRESC || '/' || VEN_PERCACRESC || '/' || VEN_TOTALLIQUIDO"), "10.0000/10.0000/110.0000");
}

TEST_F(DescDavsTest, AHeaderDiscountOrSurchargeStaysAtItsPercentageWhenItemsChange) {
  a_->loj_perfil61 = "2";
  int dav = DavDeCem();
  RespondeAjuste("5", "edtDesconto");
  RespondeMensagem();
  DigitaDav("15*");
  DigitaDav("E39A");
  EXPECT_EQ(Cabecalho(dav), "10.0000/5.0000/190.0000");
  RespondeEntrada("2");
  DigitaDav("13*");
  EXPECT_EQ(Cabecalho(dav), "5.0000/5.0000/95.0000");

  int outro = DavDeCem();
  RespondeAjuste("10", "edtAcrescimo");
  DigitaDav("40*");
  DigitaDav("E39A");
  EXPECT_EQ(Dav(outro, "VEN_TOTALACRESC || '/' || VEN_PERCACRESC || '/' || VEN_TOTALLIQUIDO"), "20.0000/10.0000/220.0000");
}

}  // namespace
}  // namespace saletest
