// The fingerprint library of the terminal: readers found by libfprint (a USB reader, or the virtual
// image reader that FP_VIRTUAL_IMAGE names), capture with status, finger and image callbacks, a
// template of the finger's minutiae with its quality, and identification of a prepared template
// against stored ones under a score threshold and a rotation tolerance.
//
// Every call returns an integer; a negative one is an error code (the constants below). The
// callbacks run from the library's events, which the screens' event loop runs (or ProcessaEventos).
// One thread only.
#pragma once

#include <functional>
#include <string>

namespace platform::fingerprint {

// Error codes.
constexpr int kFalhaInicializacao = -1;    // the library could not start
constexpr int kNaoInicializado = -2;       // a call before GrInitialize
constexpr int kParametroNulo = -5;
constexpr int kForaDosLimites = -8;        // a parameter out of its range, or a damaged template
constexpr int kChamadaForaDeHora = -107;   // e.g. GrIdentify without GrIdentifyPrepare
constexpr int kFalhaExtracao = -108;       // no minutiae found in the image
constexpr int kTamanhoImagem = -109;       // the image is too large or too small
constexpr int kResolucaoImagem = -110;     // the resolution is too low or too high
constexpr int kContextoInexistente = -112;
constexpr int kFalhaConexaoSensor = -201;
constexpr int kFalhaCaptura = -202;
constexpr int kFalhaPararCaptura = -203;
constexpr int kSensorInvalido = -204;
constexpr int kSensorSemCaptura = -205;

// Events of the status callback (reader) and of the finger callback.
constexpr int kDedoRemovido = 10, kDedoColocado = 11, kSensorDesconectado = 20, kSensorConectado = 21;
// GrExtract's results.
constexpr int kQualidadeBaixa = 0, kQualidadeMedia = 1, kQualidadeAlta = 2;
// GrIdentify's result for a stored template that matches the prepared one (anything else >= 0: none).
constexpr int kConfere = 1, kNaoConfere = 0;
// The one context of this library.
constexpr int kContextoPadrao = 0;

// The largest template GrExtract writes; the buffer it is given must hold it.
constexpr int kTamanhoMaximoTemplate = 10000;
// Images the library takes: each side from 64 to 1280 points, 250 to 1200 dots per inch.
constexpr int kLadoMinimo = 64, kLadoMaximo = 1280;
constexpr int kResolucaoMinima = 250, kResolucaoMaxima = 1200;
// Score range of GrIdentify: 200 x pairs² / (minutiae of one x minutiae of the other), 200 when
// every minutia pairs with one of the other template.
constexpr int kPontuacaoMaxima = 200;

using TStatusCallback = std::function<void(const std::string& idSensor, int evento)>;
using TFingerCallback = std::function<void(const std::string& idSensor, int evento)>;
// One byte per point (grey, 0 black), rows top down; valid only during the call.
using TImageCallback = std::function<void(const std::string& idSensor, int largura, int altura,
                                          const unsigned char* imagem, int resolucao)>;

int GrInitialize();
// Stops every capture and releases the readers.
int GrFinalize();
// Every reader present, and every one plugged later, is reported as kSensorConectado (and an
// unplugged one as kSensorDesconectado) through the callback, from the library's events.
int GrCapInitialize(TStatusCallback status);
int GrCapFinalize();
// Captures from that reader, image after image, until stopped; each image goes to imagem.
int GrCapStartCapture(const std::string& idSensor, TFingerCallback dedo, TImageCallback imagem);
int GrCapStopCapture(const std::string& idSensor);

// Threshold (10 to 200) and rotation tolerance (0 to 180 degrees) of identification and of
// verification; other values are refused with kForaDosLimites.
int GrSetIdentifyParameters(int limiar, int toleranciaRotacao, int contexto);
int GrSetVerifyParameters(int limiar, int toleranciaRotacao, int contexto);
int GrGetIdentifyParameters(int& limiar, int& toleranciaRotacao, int contexto);
int GrGetVerifyParameters(int& limiar, int& toleranciaRotacao, int contexto);

// The template of an image into tpt; tamanho holds the buffer's size on entry and the template's
// on return. Answers its quality, or an error (tamanho is then untouched).
int GrExtract(const unsigned char* imagem, int largura, int altura, int resolucao, unsigned char* tpt,
              int& tamanho, int contexto);
// Keeps a copy of the template that the following GrIdentify calls compare with.
int GrIdentifyPrepare(const unsigned char* tpt, int tamanho, int contexto);
// Compares a stored template with the prepared one: kConfere when the score reaches the
// identification threshold, else kNaoConfere; the score (0 to 200) in pontuacao.
int GrIdentify(const unsigned char* tpt, int tamanho, int& pontuacao, int contexto);

// Pictures of a capture as image files' bytes: the grey image (PGM), and the image with the
// template's minutiae marked in red (PPM).
int GrCapRawImageToHandle(const unsigned char* imagem, int largura, int altura, std::string& figura);
int GrBiometricDisplay(const unsigned char* tpt, int tamanho, const unsigned char* imagem, int largura,
                       int altura, int resolucao, std::string& figura, int contexto);

// Runs the library's pending events for up to ms milliseconds (callers without a screen loop).
void ProcessaEventos(int ms);

}  // namespace platform::fingerprint
