// The rights-gated screen opener: nobody logged in, a right missing, a right granted, user 1.
#include <gtest/gtest.h>

#include <string>

#include "foundation/Tdma.h"
#include "foundation/uFuncoes.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/Testing.h"

namespace {

using namespace platform::vcl;
namespace data = platform::data;

// Counts its constructions and destructions, so the test can tell a refusal that builds no screen
// from one that builds and frees it.
class TfTela : public TForm {
 public:
  explicit TfTela(TComponent* Owner) : TForm(Owner) {
    SetName("fTela");
    ++criadas;
  }
  ~TfTela() override { ++liberadas; }
  static inline int criadas = 0, liberadas = 0;
};

class AbreFormulario : public ::testing::Test {
 protected:
  void SetUp() override {
    // The counters are static and outlive the fixture, so they start again from zero here.
    TfTela::criadas = TfTela::liberadas = 0;
    dma_ = new foundation::Tdma();
    foundation::dma = dma_;
  }
  void TearDown() override {
    foundation::dma = nullptr;
    delete dma_;
  }
  void Login(int codigo, const std::string& perfis) {
    // The dataset is closed, stripped of its fields and rebuilt, so a test can log in a second
    // user over the first.
    data::TClientDataSet& cds = dma_->cdsLogin;
    cds.Close();
    cds.ClearFields();
    cds.AddFieldDef({.name = "USU_CODIGO", .type = data::TFieldType::ftInteger});
    cds.AddFieldDef({.name = "USU_PERFIS", .type = data::TFieldType::ftString, .size = 400});
    cds.CreateDataSet();
    cds.Append();
    cds.FieldByName("USU_CODIGO").SetAsInteger(codigo);
    cds.FieldByName("USU_PERFIS").SetAsString(perfis);
    cds.Post();
  }
  // Opens the screen through the opener; the text of a refusal, or "aberta" when it opened.
  std::string Abre(int posicao) {
    std::string result;
    test::AnswerNextModal([&](TForm& form) {
      // The refusal box is recognised by its LTexto label, which TfTela lacks.
      if (auto* texto = dynamic_cast<TLabel*>(form.FindComponent("LTexto"))) {
        result = texto->Caption();
      } else {
        result = "aberta";
      }
      test::PressKey(form, VK_RETURN);
      // The key press may not close TfTela, so the modal result is set as well to end the modal
      // loop.
      form.SetModalResult(mrOk);
    });
    TfTela* fTela = nullptr;
    foundation::uFuncoes::AbreFormulario(fTela, "USU_PERFIS", posicao);
    EXPECT_EQ(fTela, nullptr);
    return result;
  }
  foundation::Tdma* dma_ = nullptr;
};

TEST_F(AbreFormulario, RefusesWithoutLoginOrRightAndOpensAndFreesOtherwise) {
  EXPECT_EQ(Abre(3), "Nenhum usuário logado!");
  // Positions count from 1: 3 falls on the S, 2 and 4 on an N, 199 lies past the four characters
  // and 0 before the first.
  std::string perfis = "NNSN";
  Login(7, perfis);
  struct Case {
    int posicao;
    const char* expected;
  } cases[] = {{3, "aberta"}, {2, "Usuário sem permissão p/ executar esta ação!"},
               {4, "Usuário sem permissão p/ executar esta ação!"},
               {199, "Usuário sem permissão p/ executar esta ação!"}, {0, "Usuário sem permissão p/ executar esta ação!"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.posicao);
    EXPECT_EQ(Abre(c.posicao), c.expected);
  }
  // Six calls so far and one screen built, so the five refusals were decided before construction.
  EXPECT_EQ(TfTela::criadas, 1);
  EXPECT_EQ(TfTela::liberadas, 1);
  // User code 1 opens position 199 even with an empty rights string.
  Login(1, "");
  EXPECT_EQ(Abre(199), "aberta");
  dma_->cdsLogin.Close();
  EXPECT_EQ(Abre(3), "Nenhum usuário logado!");
  EXPECT_EQ(TfTela::liberadas, TfTela::criadas);
}

}  // namespace
