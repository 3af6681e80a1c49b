// The fingerprint library on synthetic fingers: templates of one finger placed again match and other
// fingers do not, under the threshold and the rotation tolerance; errors of every call; capture
// through libfprint's virtual image reader.
#include "platform/fingerprint/GrFinger.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "tests/support/TempDir.h"
#include "tools/fingerprint/DedoSintetico.h"
#include "tools/fingerprint/LeitorVirtual.h"

namespace {

namespace fp = platform::fingerprint;
using tools::fingerprint::GeraDedo;
using tools::fingerprint::TPose;

// The size is repeated as plain numbers in the error table and in the image headers expected
// below, so a change here must be made there too.
constexpr int kLargura = 320, kAltura = 400;

// Returns the template cut to its real size, or an empty string when the extraction fails, which
// callers must check. tamanho goes in as the room in the buffer and comes back as the bytes used.
std::string Template(const std::vector<unsigned char>& imagem, int largura = kLargura, int altura = kAltura,
                     int* qualidade = nullptr) {
  std::string tpt(fp::kTamanhoMaximoTemplate, '\0');
  int tamanho = fp::kTamanhoMaximoTemplate;
  int q = fp::GrExtract(imagem.data(), largura, altura, 500, reinterpret_cast<unsigned char*>(tpt.data()), tamanho,
                        fp::kContextoPadrao);
  // A result from zero up is the quality and a negative one is an error code; the caller receives
  // either.
  if (qualidade != nullptr) *qualidade = q;
  if (q < 0) return "";
  tpt.resize(static_cast<std::size_t>(tamanho));
  return tpt;
}

const unsigned char* Bytes(const std::string& s) { return reinterpret_cast<const unsigned char*>(s.data()); }

// Score and answer of the stored template against the prepared one.
std::pair<int, int> Identifica(const std::string& preparado, const std::string& guardado) {
  // The prepared template is state inside the library: GrIdentify compares against the last one
  // prepared, so this call has to come first.
  EXPECT_EQ(fp::GrIdentifyPrepare(Bytes(preparado), static_cast<int>(preparado.size()), 0), 0);
  // Starts outside the range of scores, so a score that was never written shows up in the checks.
  int pontuacao = -1;
  int r = fp::GrIdentify(Bytes(guardado), static_cast<int>(guardado.size()), pontuacao, 0);
  return {r, pontuacao};
}

class GrFingerTest : public ::testing::Test {
 protected:
  // Runs once, before the first SetUp, so the variable is already set when GrInitialize is called.
  static void SetUpTestSuite() {
    dir_ = new testsupport::TempDir();
    socket_ = (dir_->Path() / "leitor.sock").string();
    // libfprint finds the virtual reader when it makes its context.
    setenv("FP_VIRTUAL_IMAGE", socket_.c_str(), 1);
  }
  static void TearDownTestSuite() { delete dir_; }
  void SetUp() override { ASSERT_EQ(fp::GrInitialize(), 0); }
  // Also runs after ErrorsOfTheCalls, which has already finalized the library by itself.
  void TearDown() override { fp::GrFinalize(); }

  static inline testsupport::TempDir* dir_ = nullptr;
  static inline std::string socket_;
};

TEST_F(GrFingerTest, OneFingerPlacedAgainMatchesAndOthersDoNot) {
  int qualidade = -1;
  const std::string cadastrado = Template(GeraDedo(7, kLargura, kAltura), kLargura, kAltura, &qualidade);
  ASSERT_FALSE(cadastrado.empty());
  EXPECT_EQ(qualidade, fp::kQualidadeAlta);
  // With 180 degrees of tolerance no rotation is excluded, so in this test the score against the
  // threshold of 60 decides alone.
  ASSERT_EQ(fp::GrSetIdentifyParameters(60, 180, 0), 0);

  struct Caso {
    const char* nome;
    // The seed makes the finger and the pose says how it was placed: degrees turned, two shifts,
    // and a number that varies the noise. Equal seeds are the same finger, whatever the pose.
    unsigned semente;
    TPose pose;
    bool confere;
  } casos[] = {
      {"the same placement, other noise", 7, {0, 0, 0, 2}, true},
      {"shifted", 7, {0, 18, -12, 3}, true},
      {"turned 10 degrees", 7, {10, 0, 0, 4}, true},
      {"turned back and shifted", 7, {-8, -15, 10, 5}, true},
      {"another finger", 8, {0, 0, 0, 1}, false},
      {"a third finger", 21, {5, 4, 4, 1}, false},
      {"a fourth finger", 1234, {0, 0, 0, 1}, false},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    const std::string lido = Template(GeraDedo(c.semente, kLargura, kAltura, c.pose));
    ASSERT_FALSE(lido.empty());
    auto [r, pontuacao] = Identifica(lido, cadastrado);
    EXPECT_EQ(r, c.confere ? fp::kConfere : fp::kNaoConfere) << "score " << pontuacao;
    if (c.confere) {
      // The bounds of 100 and 40 stand well away from the threshold of 60, so scores drifting
      // towards it fail here before any answer changes.
      EXPECT_GE(pontuacao, 100);
    } else {
      EXPECT_LT(pontuacao, 40);
    }
  }
  // The template itself scores the whole range.
  EXPECT_EQ(Identifica(cadastrado, cadastrado), std::make_pair(fp::kConfere, fp::kPontuacaoMaxima));
}

TEST_F(GrFingerTest, ThresholdAndRotationToleranceDecide) {
  const std::string cadastrado = Template(GeraDedo(11, kLargura, kAltura));
  // Turned 35 degrees, which lies outside the first tolerance of 20 and inside the second of 45;
  // the threshold is 60 both times, so only the tolerance changes the answer.
  const std::string girado = Template(GeraDedo(11, kLargura, kAltura, {35, 0, 0, 2}));
  ASSERT_EQ(fp::GrSetIdentifyParameters(60, 20, 0), 0);
  EXPECT_EQ(Identifica(girado, cadastrado).first, fp::kNaoConfere);  // turned beyond the tolerance
  ASSERT_EQ(fp::GrSetIdentifyParameters(60, 45, 0), 0);
  auto [r, pontuacao] = Identifica(girado, cadastrado);
  EXPECT_EQ(r, fp::kConfere);
  // A score of 90, for example, gives a threshold of 91, which the same pair no longer reaches.
  // The cap is there because 200 is the highest threshold accepted.
  ASSERT_EQ(fp::GrSetIdentifyParameters(std::min(200, pontuacao + 1), 45, 0), 0);
  EXPECT_EQ(Identifica(girado, cadastrado).first, fp::kNaoConfere);  // just above its score

  int limiar = 0, tolerancia = 0;
  // Each pair breaks one limit by one: thresholds run from 10 to 200 and tolerances from 0 to 180.
  for (auto [l, t] : {std::pair{9, 10}, {201, 10}, {60, -1}, {60, 181}})
    EXPECT_EQ(fp::GrSetIdentifyParameters(l, t, 0), fp::kForaDosLimites) << l << " " << t;
  EXPECT_EQ(fp::GrSetVerifyParameters(10, 0, 0), 0);
  EXPECT_EQ(fp::GrGetVerifyParameters(limiar, tolerancia, 0), 0);
  EXPECT_EQ(std::make_pair(limiar, tolerancia), std::make_pair(10, 0));
  // The identify parameters are still the last ones accepted: neither the refused pairs nor the
  // verify parameters, which are kept apart, have touched them.
  EXPECT_EQ(fp::GrGetIdentifyParameters(limiar, tolerancia, 0), 0);
  EXPECT_EQ(std::make_pair(limiar, tolerancia), std::make_pair(std::min(200, pontuacao + 1), 45));
  EXPECT_EQ(fp::GrSetIdentifyParameters(60, 45, 1), fp::kContextoInexistente);
}

TEST_F(GrFingerTest, ErrorsOfTheCalls) {
  const auto dedo = GeraDedo(3, kLargura, kAltura);
  unsigned char tpt[fp::kTamanhoMaximoTemplate];
  int tamanho = sizeof tpt;
  // Each row spoils one argument and keeps the others acceptable, so the code returned can be
  // traced to that argument.
  struct Caso {
    const char* nome;
    int largura, altura, resolucao, tamanho, contexto;
    int esperado;
  } casos[] = {
      {"too narrow", 63, 400, 500, fp::kTamanhoMaximoTemplate, 0, fp::kTamanhoImagem},
      {"too tall", 320, 1281, 500, fp::kTamanhoMaximoTemplate, 0, fp::kTamanhoImagem},
      {"resolution too low", 320, 400, 249, fp::kTamanhoMaximoTemplate, 0, fp::kResolucaoImagem},
      {"resolution too high", 320, 400, 1201, fp::kTamanhoMaximoTemplate, 0, fp::kResolucaoImagem},
      {"buffer too small", 320, 400, 500, 20, 0, fp::kForaDosLimites},
      {"unknown context", 320, 400, 500, fp::kTamanhoMaximoTemplate, 2, fp::kContextoInexistente},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    tamanho = c.tamanho;
    // The buffer has the size the row declares, so the pointer covers all the points even for the
    // sizes that are refused.
    std::vector<unsigned char> imagem(static_cast<std::size_t>(c.largura) * static_cast<std::size_t>(c.altura), 128);
    // Rows with the normal size use a real finger, so a blank image cannot be what makes them
    // fail.
    const unsigned char* pontos = c.largura == kLargura && c.altura == kAltura ? dedo.data() : imagem.data();
    EXPECT_EQ(fp::GrExtract(pontos, c.largura, c.altura, c.resolucao, tpt, tamanho, c.contexto), c.esperado);
    EXPECT_EQ(tamanho, c.tamanho);  // untouched on an error
  }
  const std::vector<unsigned char> branca(kLargura * kAltura, 255);
  // The rows above left their own sizes here, the last but one only 20, so the full room is stated
  // again.
  tamanho = sizeof tpt;
  // The arguments are all acceptable here; a white image simply has no ridges to extract from.
  EXPECT_EQ(fp::GrExtract(branca.data(), kLargura, kAltura, 500, tpt, tamanho, 0), fp::kFalhaExtracao);
  EXPECT_EQ(fp::GrExtract(nullptr, kLargura, kAltura, 500, tpt, tamanho, 0), fp::kParametroNulo);

  int pontuacao = 0;
  const std::string bom = Template(dedo);
  // Must stay ahead of the first successful GrIdentifyPrepare of this test: the error is that
  // nothing has been prepared yet.
  EXPECT_EQ(fp::GrIdentify(Bytes(bom), static_cast<int>(bom.size()), pontuacao, 0), fp::kChamadaForaDeHora);
  std::string estragado = bom;
  // Two bytes short, the template no longer has the length its content calls for.
  estragado.resize(estragado.size() - 2);
  EXPECT_EQ(fp::GrIdentifyPrepare(Bytes(estragado), static_cast<int>(estragado.size()), 0), fp::kForaDosLimites);
  // Prepares a good template, so the next refusal is due to the damaged first byte and not to a
  // missing preparation.
  EXPECT_EQ(fp::GrIdentifyPrepare(Bytes(bom), static_cast<int>(bom.size()), 0), 0);
  estragado = bom;
  estragado[0] = 'X';
  EXPECT_EQ(fp::GrIdentify(Bytes(estragado), static_cast<int>(estragado.size()), pontuacao, 0), fp::kForaDosLimites);

  std::string figura;
  EXPECT_EQ(fp::GrCapRawImageToHandle(dedo.data(), kLargura, kAltura, figura), 0);
  // The image is a binary PGM: a 15-byte header and one byte per point, 15 + 320 * 400 = 128015
  // bytes.
  EXPECT_EQ(figura.size(), std::string("P5\n320 400\n255\n").size() + dedo.size());
  EXPECT_EQ(fp::GrBiometricDisplay(Bytes(bom), static_cast<int>(bom.size()), dedo.data(), kLargura, kAltura, 500,
                                   figura, -1),
            0);
  // P6 is the colour form, needed to draw marks over the grey finger.
  EXPECT_EQ(figura.rfind("P6\n320 400\n255\n", 0), 0u);

  fp::GrFinalize();
  tamanho = sizeof tpt;
  EXPECT_EQ(fp::GrExtract(dedo.data(), kLargura, kAltura, 500, tpt, tamanho, 0), fp::kNaoInicializado);
  EXPECT_EQ(fp::GrCapInitialize({}), fp::kNaoInicializado);
}

TEST_F(GrFingerTest, CaptureThroughTheVirtualReader) {
  std::vector<std::pair<std::string, int>> eventos;
  // Captures can start only after GrCapInitialize; before it, even the identifier does not matter.
  ASSERT_EQ(fp::GrCapStartCapture("0", {}, {}), fp::kChamadaForaDeHora);
  ASSERT_EQ(fp::GrCapInitialize([&](const std::string& id, int evento) { eventos.emplace_back(id, evento); }), 0);
  // Keeps the library's events moving until the condition holds or 20 seconds pass. The condition
  // is read once more at the end, so a change made by the last round still counts.
  auto espera = [](auto condicao) {
    auto limite = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!condicao() && std::chrono::steady_clock::now() < limite) fp::ProcessaEventos(10);
    return condicao();
  };
  ASSERT_TRUE(espera([&] { return !eventos.empty(); }));
  ASSERT_EQ(eventos.size(), 1u);
  const std::string id = eventos[0].first;
  EXPECT_EQ(eventos[0].second, fp::kSensorConectado);

  std::vector<std::vector<unsigned char>> imagens;
  int largura = 0, altura = 0, resolucao = 0;
  // With the capture side initialized, an unknown identifier gets its own error instead of the
  // call-order one.
  EXPECT_EQ(fp::GrCapStartCapture("nenhum", {}, {}), fp::kSensorInvalido);
  ASSERT_EQ(fp::GrCapStartCapture(id, {},
                                  [&](const std::string& sensor, int w, int h, const unsigned char* pontos, int res) {
                                    EXPECT_EQ(sensor, id);
                                    largura = w;
                                    altura = h;
                                    resolucao = res;
                                    // Copies the points, so the test does not depend on the
                                    // reader's buffer after the callback returns.
                                    imagens.emplace_back(pontos, pontos + static_cast<std::size_t>(w) * h);
                                  }),
            0);
  // The socket file appears once the reader is open, and the finger's side needs it to connect.
  ASSERT_TRUE(espera([] { return std::filesystem::exists(socket_); }));
  const auto dedo = GeraDedo(5, kLargura, kAltura, {4, 6, -3, 9});
  // The finger is sent from another thread because this one has to go on processing events for the
  // image to arrive.
  std::thread dono([&dedo] {
    tools::fingerprint::TDedoVirtual virtual_(socket_, 10000);
    virtual_.Envia(dedo, kLargura, kAltura);
    // Keeps virtual_ alive for half a second after sending, so it is not destroyed while the
    // reader may still be taking the image.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
  });
  // The result is kept and asserted only after the join: an ASSERT returns from the test, and
  // destroying a thread still joinable would end the program.
  const bool chegou = espera([&] { return !imagens.empty(); });
  dono.join();
  ASSERT_TRUE(chegou);
  EXPECT_EQ(largura, kLargura);
  EXPECT_EQ(altura, kAltura);
  EXPECT_EQ(resolucao, 500);
  // The points arrive exactly as sent, neither inverted nor scaled.
  EXPECT_EQ(imagens[0], dedo);
  // What the reader captured is the enrolled finger.
  ASSERT_EQ(fp::GrSetIdentifyParameters(60, 180, 0), 0);
  // The captured finger was turned and shifted, while the enrolled one has the default pose, so
  // this covers the path from reader to match.
  EXPECT_EQ(Identifica(Template(imagens[0]), Template(GeraDedo(5, kLargura, kAltura))).first, fp::kConfere);

  EXPECT_EQ(fp::GrCapStopCapture(id), 0);
  // The first stop ended the capture, so a second one reports that there is none and does not
  // succeed silently.
  EXPECT_EQ(fp::GrCapStopCapture(id), fp::kSensorSemCaptura);
  EXPECT_EQ(fp::GrCapFinalize(), 0);
}

}  // namespace
