/*
 * Runs fingerprint readers through libfprint, turns images into minutiae templates and scores one
 * template against another. One shared Estado holds the context, the readers, the match limits and
 * the prepared template; it has no lock, so the calls and the event loop belong on one thread. For
 * capture, GrInitialize comes first, then GrCapInitialize, then GrCapStartCapture for a reader.
 * Capture is a chain of asynchronous calls, each callback starting the next, and it advances only
 * while the default GLib context runs, as in ProcessaEventos. For matching, GrIdentifyPrepare
 * stores one template and GrIdentify scores others against it.
 */
#include "platform/fingerprint/GrFinger.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

#include <fprint.h>

#include "platform/fingerprint/Minucias.h"

namespace platform::fingerprint {

namespace {

// Minutiae kept of one image: more only come from a poor image's noise.
constexpr std::size_t kMaximoMinucias = 200;
// Handed to the image callback as the resolution of each image, whichever reader took it.
constexpr int kResolucaoVirtual = 500;

struct Parametros {
  int limiar;
  int tolerancia;
};

// Its address is the user data of libfprint callbacks and of the finger signal, so the map holds
// it by pointer and it must not move.
struct Sensor {
  FpDevice* dispositivo = nullptr;  // one reference held
  std::string id;
  // What is wanted, not what is running: ParaSensor clears it at once, while the call in flight
  // ends later and reads it to decide whether to go on or close.
  bool capturando = false;
  GCancellable* cancelamento = nullptr;
  TFingerCallback dedo;
  TImageCallback imagem;
  // 0 while the finger signal is not connected.
  gulong sinalDedo = 0;
};

struct Estado {
  FpContext* contexto = nullptr;
  bool capturaIniciada = false;
  TStatusCallback status;
  gulong sinalAdicionado = 0, sinalRemovido = 0;
  std::map<std::string, std::unique_ptr<Sensor>> sensores;
  // Asynchronous calls of libfprint still running: their callbacks reach a Sensor, which must
  // live until they end.
  int pendentes = 0;
  // limiar first, then tolerancia; 180 is the largest tolerance ParametrosValidos accepts.
  Parametros identificacao{60, 180}, verificacao{45, 180};
  std::vector<TMinucia> preparado;
  bool temPreparado = false;
};

Estado& E() {
  static Estado estado;
  return estado;
}

bool ParametrosValidos(int limiar, int tolerancia) {
  return limiar >= 10 && limiar <= 200 && tolerancia >= 0 && tolerancia <= 180;
}

void IniciaCapturaImagem(Sensor* s);

// Reports one event to the status callback later, from the event loop, as a reader would.
void AvisaStatus(const std::string& id, int evento) {
  struct Aviso {
    std::string id;
    int evento;
  };
  g_idle_add_full(
      G_PRIORITY_DEFAULT_IDLE,
      [](gpointer p) -> gboolean {
        auto* aviso = static_cast<Aviso*>(p);
        // Checked on delivery, so a notice still queued when capture has been finalized is
        // dropped. The callback is copied because it may call GrCapFinalize, which empties
        // E().status while it runs.
        if (E().capturaIniciada && E().status) {
          TStatusCallback status = E().status;
          status(aviso->id, aviso->evento);
        }
        return G_SOURCE_REMOVE;
      },
      new Aviso{id, evento}, [](gpointer p) { delete static_cast<Aviso*>(p); });
}

std::string IdDe(FpDevice* dispositivo) {
  const char* id = fp_device_get_device_id(dispositivo);
  return id != nullptr ? id : "";
}

void AoMudarDedo(FpDevice* dispositivo, GParamSpec*, gpointer dados) {
  auto* s = static_cast<Sensor*>(dados);
  if (!s->capturando || !s->dedo) return;
  // The status is a set of flags, so the one for presence is masked out instead of comparing the
  // whole value.
  const bool presente = (fp_device_get_finger_status(dispositivo) & FP_FINGER_STATUS_PRESENT) != 0;
  // Copied because the callback may call GrCapStartCapture, which replaces s->dedo while it runs.
  TFingerCallback dedo = s->dedo;
  dedo(s->id, presente ? kDedoColocado : kDedoRemovido);
}

void AdicionaSensor(FpDevice* dispositivo) {
  // Readers that cannot deliver an image are left out: they get no entry and no notice.
  if (!fp_device_has_feature(dispositivo, FP_DEVICE_FEATURE_CAPTURE)) return;
  auto s = std::make_unique<Sensor>();
  s->dispositivo = FP_DEVICE(g_object_ref(dispositivo));
  s->id = IdDe(dispositivo);
  // Copied before s is moved into the map, since the notice below still needs it.
  std::string id = s->id;
  E().sensores[id] = std::move(s);
  AvisaStatus(id, kSensorConectado);
}

void FechaDispositivo(Sensor* s) {
  if (!fp_device_is_open(s->dispositivo)) return;
  // Counted before the call and taken off in its callback, so EsperaPendentes also waits for
  // closing. The callback uses no Sensor, and a failure to close is ignored.
  ++E().pendentes;
  fp_device_close(s->dispositivo, nullptr,
                  [](GObject* origem, GAsyncResult* resultado, gpointer) {
                    fp_device_close_finish(FP_DEVICE(origem), resultado, nullptr);
                    --E().pendentes;
                  },
                  nullptr);
}

void AoCapturar(GObject* origem, GAsyncResult* resultado, gpointer dados) {
  // This call has ended; a following capture or close is counted again before this function
  // returns, so the waiting loop sees the chain as still running.
  --E().pendentes;
  auto* s = static_cast<Sensor*>(dados);
  GError* erro = nullptr;
  FpImage* imagem = fp_device_capture_finish(FP_DEVICE(origem), resultado, &erro);
  if (imagem == nullptr) {
    const bool cancelada = g_error_matches(erro, G_IO_ERROR, G_IO_ERROR_CANCELLED);
    g_error_free(erro);
    // The end of the chain after a stop: the device is closed here, not in ParaSensor, because a
    // capture was still using it then.
    if (cancelada || !s->capturando) {
      FechaDispositivo(s);
      return;
    }
    // A failed capture (a reader error, a finger lifted too soon): the next one is tried.
    IniciaCapturaImagem(s);
    return;
  }
  gsize tamanho = 0;
  const guchar* pontos = fp_image_get_data(imagem, &tamanho);
  const int largura = static_cast<int>(fp_image_get_width(imagem));
  const int altura = static_cast<int>(fp_image_get_height(imagem));
  if (s->capturando && s->imagem) {
    // The callback may replace s->imagem through GrCapStartCapture, hence the copy. The pixels
    // belong to the image released below, so a receiver that needs them later has to copy them.
    TImageCallback callback = s->imagem;
    callback(s->id, largura, altura, pontos, kResolucaoVirtual);
  }
  g_object_unref(imagem);
  // Read again because the callback may have called GrCapStopCapture.
  if (s->capturando) {
    IniciaCapturaImagem(s);
  } else {
    FechaDispositivo(s);
  }
}

void IniciaCapturaImagem(Sensor* s) {
  ++E().pendentes;
  // TRUE makes libfprint wait for a finger before it takes the image.
  fp_device_capture(s->dispositivo, TRUE, s->cancelamento, AoCapturar, s);
}

void AoAbrir(GObject* origem, GAsyncResult* resultado, gpointer dados) {
  --E().pendentes;
  auto* s = static_cast<Sensor*>(dados);
  GError* erro = nullptr;
  if (!fp_device_open_finish(FP_DEVICE(origem), resultado, &erro)) {
    g_error_free(erro);
    // With the flag cleared, a later GrCapStartCapture tries to open the device again instead of
    // returning as already capturing.
    s->capturando = false;
    return;
  }
  // The stop came while the device was opening, so it is closed without a capture.
  if (!s->capturando) {
    FechaDispositivo(s);
    return;
  }
  IniciaCapturaImagem(s);
}

void ParaSensor(Sensor* s) {
  if (!s->capturando) return;
  s->capturando = false;
  // Only asks for the end: the pending callback still runs, from the event loop, and closes the
  // device.
  if (s->cancelamento != nullptr) g_cancellable_cancel(s->cancelamento);
}

// Runs the default context until the asynchronous calls in flight have ended (or a generous limit).
void EsperaPendentes() {
  // The iterations do not block, so the limit is tested even when no event arrives.
  const auto limite = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (E().pendentes > 0 && std::chrono::steady_clock::now() < limite) g_main_context_iteration(nullptr, FALSE);
}

void LiberaSensores() {
  // The order matters: captures are cancelled and waited for, then devices still open are closed
  // and waited for, and only then are the handlers, the references and the Sensor objects released
  // that the callbacks use.
  for (auto& [id, s] : E().sensores) ParaSensor(s.get());
  EsperaPendentes();
  for (auto& [id, s] : E().sensores) {
    FechaDispositivo(s.get());
  }
  EsperaPendentes();
  for (auto& [id, s] : E().sensores) {
    if (s->sinalDedo != 0) g_signal_handler_disconnect(s->dispositivo, s->sinalDedo);
    if (s->cancelamento != nullptr) g_object_unref(s->cancelamento);
    g_object_unref(s->dispositivo);
  }
  E().sensores.clear();
}

// Minutiae of an image, found by libfprint on a context of its own so that no other event runs
// meanwhile.
bool DetectaMinucias(const unsigned char* imagem, int largura, int altura, std::vector<TMinucia>& minucias) {
  FpImage* fpImagem = fp_image_new(largura, altura);
  gsize tamanho = 0;
  auto* pontos = const_cast<guchar*>(fp_image_get_data(fpImagem, &tamanho));
  // Copies no more than the smaller of the two sizes, so neither buffer is overrun.
  std::memcpy(pontos, imagem, std::min<gsize>(tamanho, static_cast<gsize>(largura) * static_cast<gsize>(altura)));
  GMainContext* contexto = g_main_context_new();
  // Has to precede the detection: GLib delivers an asynchronous result to the context that was the
  // thread's default when the call began. espera lives on the stack, so the loop below must see
  // the callback finish before leaving.
  g_main_context_push_thread_default(contexto);
  struct Espera {
    bool terminou = false;
    bool ok = false;
  } espera;
  fp_image_detect_minutiae(
      fpImagem, nullptr,
      [](GObject* origem, GAsyncResult* resultado, gpointer dados) {
        auto* e = static_cast<Espera*>(dados);
        GError* erro = nullptr;
        e->ok = fp_image_detect_minutiae_finish(FP_IMAGE(origem), resultado, &erro);
        if (erro != nullptr) g_error_free(erro);
        e->terminou = true;
      },
      &espera);
  while (!espera.terminou) g_main_context_iteration(contexto, TRUE);
  g_main_context_pop_thread_default(contexto);
  g_main_context_unref(contexto);
  if (espera.ok) {
    GPtrArray* lista = fp_image_get_minutiae(fpImagem);
    for (guint i = 0; lista != nullptr && i < lista->len && minucias.size() < kMaximoMinucias; ++i) {
      TMinucia m;
      fp_minutia_get_coords(static_cast<FpMinutia*>(g_ptr_array_index(lista, i)), &m.x, &m.y);
      // Points outside the image are dropped and do not count towards the maximum.
      if (m.x >= 0 && m.y >= 0 && m.x < largura && m.y < altura) minucias.push_back(m);
    }
  }
  g_object_unref(fpImagem);
  return espera.ok;
}

int VerificaImagem(const unsigned char* imagem, int largura, int altura, int resolucao) {
  if (imagem == nullptr) return kParametroNulo;
  if (largura < kLadoMinimo || altura < kLadoMinimo || largura > kLadoMaximo || altura > kLadoMaximo)
    return kTamanhoImagem;
  if (resolucao < kResolucaoMinima || resolucao > kResolucaoMaxima) return kResolucaoImagem;
  return 0;
}

// Binary PGM, one grey byte per pixel after a text header: 300 x 400 gives "P5\n300 400\n255\n"
// and 120000 bytes.
std::string Pgm(const unsigned char* imagem, int largura, int altura) {
  std::string r = "P5\n" + std::to_string(largura) + " " + std::to_string(altura) + "\n255\n";
  r.append(reinterpret_cast<const char*>(imagem), static_cast<std::size_t>(largura) * static_cast<std::size_t>(altura));
  return r;
}

}  // namespace

// A repeated call keeps the context and returns 0.
int GrInitialize() {
  if (E().contexto != nullptr) return 0;
  E().contexto = fp_context_new();
  return E().contexto != nullptr ? 0 : kFalhaInicializacao;
}

int GrFinalize() {
  if (E().contexto == nullptr) return kNaoInicializado;
  // Readers and signal handlers depend on the context, so they go before it. The match limits are
  // kept for a later GrInitialize.
  GrCapFinalize();
  g_object_unref(E().contexto);
  E().contexto = nullptr;
  E().temPreparado = false;
  E().preparado.clear();
  return 0;
}

int GrCapInitialize(TStatusCallback status) {
  if (E().contexto == nullptr) return kNaoInicializado;
  // A second call keeps the first status callback.
  if (E().capturaIniciada) return 0;
  E().status = std::move(status);
  E().capturaIniciada = true;
  GPtrArray* dispositivos = fp_context_get_devices(E().contexto);
  for (guint i = 0; dispositivos != nullptr && i < dispositivos->len; ++i)
    AdicionaSensor(FP_DEVICE(g_ptr_array_index(dispositivos, i)));
  // Connected after the list has been walked, so a reader is not taken both from the list and from
  // the signal.
  E().sinalAdicionado = g_signal_connect(E().contexto, "device-added",
                                         G_CALLBACK(+[](FpContext*, FpDevice* d, gpointer) { AdicionaSensor(d); }),
                                         nullptr);
  E().sinalRemovido = g_signal_connect(E().contexto, "device-removed", G_CALLBACK(+[](FpContext*, FpDevice* d, gpointer) {
                                         auto it = E().sensores.find(IdDe(d));
                                         if (it == E().sensores.end()) return;
                                         // The entry stays in the map, because the cancelled call
                                         // still holds its pointer.
                                         ParaSensor(it->second.get());
                                         AvisaStatus(it->first, kSensorDesconectado);
                                       }),
                                       nullptr);
  return 0;
}

int GrCapFinalize() {
  if (E().contexto == nullptr) return kNaoInicializado;
  if (!E().capturaIniciada) return 0;
  g_signal_handler_disconnect(E().contexto, E().sinalAdicionado);
  g_signal_handler_disconnect(E().contexto, E().sinalRemovido);
  LiberaSensores();
  E().capturaIniciada = false;
  E().status = nullptr;
  return 0;
}

int GrCapStartCapture(const std::string& idSensor, TFingerCallback dedo, TImageCallback imagem) {
  if (E().contexto == nullptr) return kNaoInicializado;
  if (!E().capturaIniciada) return kChamadaForaDeHora;
  auto it = E().sensores.find(idSensor);
  if (it == E().sensores.end()) return kSensorInvalido;
  Sensor* s = it->second.get();
  s->dedo = std::move(dedo);
  s->imagem = std::move(imagem);
  // While a capture runs, a repeated call only exchanges the callbacks.
  if (s->capturando) return 0;
  s->capturando = true;
  // A cancelled GCancellable stays cancelled, so a restart needs a new one.
  if (s->cancelamento != nullptr) g_object_unref(s->cancelamento);
  s->cancelamento = g_cancellable_new();
  // Connected once per Sensor; a second handler would report a finger twice.
  if (s->sinalDedo == 0)
    s->sinalDedo = g_signal_connect(s->dispositivo, "notify::finger-status", G_CALLBACK(AoMudarDedo), s);
  if (fp_device_is_open(s->dispositivo)) {
    IniciaCapturaImagem(s);
  } else {
    // The same cancellable serves opening and capturing, so a stop reaches either; AoAbrir starts
    // the first capture.
    ++E().pendentes;
    fp_device_open(s->dispositivo, s->cancelamento, AoAbrir, s);
  }
  return 0;
}

int GrCapStopCapture(const std::string& idSensor) {
  if (E().contexto == nullptr) return kNaoInicializado;
  auto it = E().sensores.find(idSensor);
  if (it == E().sensores.end()) return kSensorInvalido;
  if (!it->second->capturando) return kSensorSemCaptura;
  ParaSensor(it->second.get());
  return 0;
}

namespace {
int DefineParametros(Parametros& p, int limiar, int tolerancia, int contexto) {
  if (E().contexto == nullptr) return kNaoInicializado;
  if (contexto != kContextoPadrao) return kContextoInexistente;
  if (!ParametrosValidos(limiar, tolerancia)) return kForaDosLimites;
  // Both values are stored together after the checks, so a refused call leaves the former limits.
  p = {limiar, tolerancia};
  return 0;
}
int LeParametros(const Parametros& p, int& limiar, int& tolerancia, int contexto) {
  if (E().contexto == nullptr) return kNaoInicializado;
  if (contexto != kContextoPadrao) return kContextoInexistente;
  limiar = p.limiar;
  tolerancia = p.tolerancia;
  return 0;
}
}  // namespace

int GrSetIdentifyParameters(int limiar, int toleranciaRotacao, int contexto) {
  return DefineParametros(E().identificacao, limiar, toleranciaRotacao, contexto);
}
int GrSetVerifyParameters(int limiar, int toleranciaRotacao, int contexto) {
  return DefineParametros(E().verificacao, limiar, toleranciaRotacao, contexto);
}
int GrGetIdentifyParameters(int& limiar, int& toleranciaRotacao, int contexto) {
  return LeParametros(E().identificacao, limiar, toleranciaRotacao, contexto);
}
int GrGetVerifyParameters(int& limiar, int& toleranciaRotacao, int contexto) {
  return LeParametros(E().verificacao, limiar, toleranciaRotacao, contexto);
}

int GrExtract(const unsigned char* imagem, int largura, int altura, int resolucao, unsigned char* tpt,
              int& tamanho, int contexto) {
  if (E().contexto == nullptr) return kNaoInicializado;
  if (contexto != kContextoPadrao) return kContextoInexistente;
  if (tpt == nullptr) return kParametroNulo;
  if (int erro = VerificaImagem(imagem, largura, altura, resolucao); erro != 0) return erro;
  std::vector<TMinucia> minucias;
  if (!DetectaMinucias(imagem, largura, altura, minucias) || minucias.empty()) return kFalhaExtracao;
  CalculaAngulos(imagem, largura, altura, minucias);
  const std::string bytes = CodificaTemplate(minucias);
  // tamanho enters as the room in tpt and leaves as the bytes written. When the room is too small
  // nothing is written and it keeps its value.
  if (tamanho < static_cast<int>(bytes.size())) return kForaDosLimites;
  std::memcpy(tpt, bytes.data(), bytes.size());
  tamanho = static_cast<int>(bytes.size());
  // Graded by count alone: 11 minutiae are low, 12 to 24 medium, 25 or more high.
  if (minucias.size() < 12) return kQualidadeBaixa;
  if (minucias.size() < 25) return kQualidadeMedia;
  return kQualidadeAlta;
}

int GrIdentifyPrepare(const unsigned char* tpt, int tamanho, int contexto) {
  if (E().contexto == nullptr) return kNaoInicializado;
  if (contexto != kContextoPadrao) return kContextoInexistente;
  if (tpt == nullptr) return kParametroNulo;
  std::vector<TMinucia> minucias;
  // Decoded into a local list first, so a template that cannot be read leaves the one prepared
  // before in use.
  if (!DecodificaTemplate(tpt, tamanho, minucias)) return kForaDosLimites;
  E().preparado = std::move(minucias);
  E().temPreparado = true;
  return 0;
}

int GrIdentify(const unsigned char* tpt, int tamanho, int& pontuacao, int contexto) {
  if (E().contexto == nullptr) return kNaoInicializado;
  if (contexto != kContextoPadrao) return kContextoInexistente;
  if (!E().temPreparado) return kChamadaForaDeHora;
  if (tpt == nullptr) return kParametroNulo;
  std::vector<TMinucia> minucias;
  if (!DecodificaTemplate(tpt, tamanho, minucias)) return kForaDosLimites;
  pontuacao = Compara(E().preparado, minucias, E().identificacao.tolerancia);
  // The limit itself passes: with the starting 60, a score of 60 gives kConfere and 59 gives
  // kNaoConfere.
  return pontuacao >= E().identificacao.limiar ? kConfere : kNaoConfere;
}

int GrCapRawImageToHandle(const unsigned char* imagem, int largura, int altura, std::string& figura) {
  if (int erro = VerificaImagem(imagem, largura, altura, kResolucaoVirtual); erro != 0) return erro;
  figura = Pgm(imagem, largura, altura);
  return 0;
}

int GrBiometricDisplay(const unsigned char* tpt, int tamanho, const unsigned char* imagem, int largura,
                       int altura, int resolucao, std::string& figura, int contexto) {
  // Works without GrInitialize, and takes -1 besides the default context.
  if (contexto != kContextoPadrao && contexto != -1) return kContextoInexistente;
  if (int erro = VerificaImagem(imagem, largura, altura, resolucao); erro != 0) return erro;
  std::vector<TMinucia> minucias;
  if (!DecodificaTemplate(tpt, tamanho, minucias)) return kForaDosLimites;
  const std::size_t w = static_cast<std::size_t>(largura), h = static_cast<std::size_t>(altura);
  std::string rgb(w * h * 3, '\0');
  for (std::size_t i = 0; i < w * h; ++i) rgb[3 * i] = rgb[3 * i + 1] = rgb[3 * i + 2] = static_cast<char>(imagem[i]);
  for (const TMinucia& m : minucias) {
    // Draws the four sides of a 7 x 7 square around each point: for (10, 20) they run from 7 to 13
    // across and 17 to 23 down.
    for (int d = -3; d <= 3; ++d) {
      for (auto [x, y] : {std::pair{m.x + d, m.y - 3}, {m.x + d, m.y + 3}, {m.x - 3, m.y + d}, {m.x + 3, m.y + d}}) {
        // Squares near the border are cut off there; without the test the index would leave the
        // buffer.
        if (x < 0 || y < 0 || x >= largura || y >= altura) continue;
        // Three bytes per pixel, row by row: with width 100, the pixel (10, 20) starts at 3 * 2010
        // = 6030.
        const std::size_t i = 3 * (static_cast<std::size_t>(y) * w + static_cast<std::size_t>(x));
        rgb[i] = static_cast<char>(255);
        rgb[i + 1] = rgb[i + 2] = 0;
      }
    }
  }
  figura = "P6\n" + std::to_string(largura) + " " + std::to_string(altura) + "\n255\n" + rgb;
  return 0;
}

void ProcessaEventos(int ms) {
  const auto limite = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  do {
    // Handles whatever is ready before the time is looked at, so even ms = 0 gives one pass. Slow
    // callbacks can stretch the call beyond ms.
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
    if (std::chrono::steady_clock::now() >= limite) break;
    // Microseconds: a pause of 2 ms keeps the wait from occupying the processor.
    g_usleep(2000);
  } while (true);
}

}  // namespace platform::fingerprint
