/*
 * Takes a finger from the reader to a user code. InicializaLeitor builds the shared state behind
 * Estado(), starts the library, loads the thresholds and registers AoMudarStatus; a connected
 * sensor then starts capturing, and AoCapturar turns each image into the template kept in that
 * state. IdentificaDigital later compares this template with the stored ones that TDBClass walks
 * through, row by row. The screen shows the picture and the log, and both are reached through
 * fCapturaDigital, so that pointer has to be set before the reader starts. Destroying the screen
 * ends capture and frees the state.
 */
#include "foundation/TfCapturaDigital.h"

#include <algorithm>
#include <cstring>
#include <exception>

#include "foundation/TdmCon.h"
#include "platform/fingerprint/GrFinger.h"
#include "platform/vcl/Dialogs.h"

namespace foundation {

using namespace platform::vcl;
namespace fp = platform::fingerprint;
namespace data = platform::data;

namespace {

// The raw image of the last capture, one byte per point: larger images are refused.
constexpr std::size_t kBufferImagem = 1638400;
// Identification's own codes: no database, a bad user, no template captured.
constexpr int kErroBanco = -999, kErroTemplate = -997;

// What the capture callback and the identification share: the callback has no object of its own,
// so it finds everything here. The size of imagem is also the limit for an accepted image, and
// capturado->size above 0 means there is a finger to identify.
struct TEstadoCaptura {
  std::unique_ptr<TDBClass> db;
  std::unique_ptr<TTemplate> capturado;
  std::vector<unsigned char> imagem;
  int largura = 0, altura = 0, resolucao = 0;
};

// Returns the pointer by reference so that InicializaLeitor can fill it and FinalizaLeitor can
// null it. Null means the reader is not set up, and AoCapturar and IdentificaDigital both test for
// that.
TEstadoCaptura*& Estado() {
  static TEstadoCaptura* estado = nullptr;
  return estado;
}

void Mostra(const std::string& figura) {
  if (fCapturaDigital == nullptr || figura.empty()) return;
  try {
    fCapturaDigital->image->LoadFromData(figura);
  } catch (const std::exception&) {
    // A picture that does not load leaves the last one; the template is what counts.
  }
}

void AoCapturar(const std::string&, int largura, int altura, const unsigned char* pontos, int resolucao) {
  TEstadoCaptura* e = Estado();
  if (e == nullptr) return;
  // The product is taken in size_t, after the signs are checked, so large dimensions do not
  // overflow an int. 1280 x 1280 is 1638400 points and just fits; 1280 x 1281 is refused.
  if (largura <= 0 || altura <= 0 ||
      static_cast<std::size_t>(largura) * static_cast<std::size_t>(altura) > e->imagem.size()) {
    // Size 0 drops the previous finger, so a refused image cannot be identified as the person who
    // came before.
    e->capturado->size = 0;
    LogDigital(TextoErroDigital(fp::kTamanhoImagem));
    return;
  }
  e->largura = largura;
  e->altura = altura;
  e->resolucao = resolucao;
  std::memcpy(e->imagem.data(), pontos, static_cast<std::size_t>(largura) * static_cast<std::size_t>(altura));
  std::string figura;
  if (fp::GrCapRawImageToHandle(e->imagem.data(), largura, altura, figura) >= 0) Mostra(figura);

  TTemplate& t = *e->capturado;
  // The full capacity goes into the extraction, since the last capture may have left 0 or a
  // smaller count here. Afterwards size stands for the valid bytes.
  t.size = TTemplate::kTamanho;
  const int resultado = fp::GrExtract(e->imagem.data(), largura, altura, resolucao, t.tpt.data(), t.size, 0);
  if (resultado < 0) {
    t.size = 0;
    LogDigital(TextoErroDigital(resultado));
    return;
  }
  if (resultado == fp::kQualidadeBaixa) LogDigital("Template extraído com baixa qualidade.");
  if (resultado == fp::kQualidadeMedia) LogDigital("Template extraído com média qualidade");
  if (resultado == fp::kQualidadeAlta) LogDigital("Template extraído com alta qualidade");
  // On success this second picture replaces the raw one on the screen; on failure the raw one
  // stays and the template is kept all the same.
  if (fp::GrBiometricDisplay(t.tpt.data(), t.size, e->imagem.data(), largura, altura, resolucao, figura, -1) >= 0)
    Mostra(figura);
}

// Capture runs per sensor: plugging one in starts it with AoCapturar as the receiver, unplugging
// stops it. Other events are ignored.
void AoMudarStatus(const std::string& idSensor, int evento) {
  if (evento == fp::kSensorConectado) fp::GrCapStartCapture(idSensor, {}, AoCapturar);
  if (evento == fp::kSensorDesconectado) fp::GrCapStopCapture(idSensor);
}

// Capture ends before the library, and the state goes last because AoCapturar writes into it.
// Nulling the pointer lets a later InicializaLeitor build a new state.
void FinalizaLeitor() {
  fp::GrCapFinalize();
  fp::GrFinalize();
  delete Estado();
  Estado() = nullptr;
}

}  // namespace

std::string TextoErroDigital(int codigo) {
  static const std::pair<int, const char*> kTextos[] = {
      {-999, "Unable to connect to DataBase. (Error:"},
      {-998, "Invalid ID. (Error:"},
      {-997, "Invalid Template. (Error:"},
      {-209, "The sensor raise an error. (Error:"},
      {-208, "The file type is invalid. (Error:"},
      {-207, "The filename is invalid. (Error:"},
      {-206, "The File have a unknown extension. (Error:"},
      {-205, "The sensor is not capturing. (Error:"},
      {-204, "The idSensor is invalid. (Error:"},
      {-203, "Error while stop capturing from sensor. (Error:"},
      {-202, "Error while capturing from sensor. (Error:"},
      {-201, "Error while connection to sensor. (Error:"},
      {-112, "The Context does not exist. (Error:"},
      {-111, "The Context could not be created. (Error:"},
      {-110, "Image have too low or too high resolution.  (Error:"},
      {-109, "Image is too larger or too short. (Error:"},
      {-108, "Template Extraction failed. (Error:"},
      {-107, "This function cannot be called at this time. (Error:"},
      {-8, "One or more parameters are out of bound. (Error:"},
      {-7, "Fail to create a context. Cannot allocate memory. (Error:"},
      {-6, "Fail to create a GDI object.  (Error:"},
      {-5, "The parameter have a null value. (Error:"},
      {-2, "The GrFinger Library is not initialized. (Error:"},
      {-1, "Fail to Initialize GrFinger. (Error:"},
  };
  // The texts end in an open "(Error:", which the code and the bracket complete. A code outside
  // the table, say -50, gives "Error:(-50)".
  const char* texto = "Error:(";
  for (const auto& [c, t] : kTextos)
    if (c == codigo) texto = t;
  return texto + std::to_string(codigo) + ")";
}

void LogDigital(const std::string& linha) {
  if (fCapturaDigital != nullptr) fCapturaDigital->memoLog->AddLine(linha);
}

TDBClass::TDBClass() : qryTemplates(dmCon->sqlCon) {}

// Needs GrInitialize to have succeeded, because the library's present values are read first as the
// fallback for the columns.
void TDBClass::LoadParameters() {
  data::TSQLQuery q(dmCon->sqlCon);
  q.SetSQL("select IDENTIFY_THRESHOLD, IDENTIFY_ROTATION_TOLERANCE, VERIFY_THRESHOLD, VERIFY_ROTATION_TOLERANCE "
           "from CONFIG");
  q.Open();
  int limiarI = 0, toleranciaI = 0, limiarV = 0, toleranciaV = 0;
  fp::GrGetIdentifyParameters(limiarI, toleranciaI, 0);
  fp::GrGetVerifyParameters(limiarV, toleranciaV, 0);
  if (!q.IsEmpty()) {
    // A null value would become the most permissive threshold: the library's own stays instead.
    auto le = [&q](const char* campo, int atual, int minimo, int maximo) {
      // A stored threshold of 5 becomes 10 and one of 250 becomes 200; a null column returns the
      // value passed in as atual.
      data::TField& f = q.FieldByName(campo);
      return f.IsNull() ? atual : std::clamp(f.AsInteger(), minimo, maximo);
    };
    limiarI = le("IDENTIFY_THRESHOLD", limiarI, 10, 200);
    toleranciaI = le("IDENTIFY_ROTATION_TOLERANCE", toleranciaI, 0, 180);
    limiarV = le("VERIFY_THRESHOLD", limiarV, 10, 200);
    toleranciaV = le("VERIFY_ROTATION_TOLERANCE", toleranciaV, 0, 180);
  }
  q.Close();
  fp::GrSetIdentifyParameters(limiarI, toleranciaI, 0);
  fp::GrSetVerifyParameters(limiarV, toleranciaV, 0);
}

void TDBClass::OpenQueryTemplatesUsuario() {
  qryTemplates.Close();
  qryTemplates.SetSQL("select USU_CODIGO, USU_TEMPLATE_1, USU_TEMPLATE_2, USU_TEMPLATE_3 from USUARIOS");
  qryTemplates.Open();
  qryTemplates.First();
}

// A query that is not open counts as finished, so a loop over the rows ends without touching a
// field.
bool TDBClass::Eof() const { return !qryTemplates.Active() || qryTemplates.Eof(); }

// The same tptBlob is returned each time, so the next call overwrites what an earlier reference
// shows. The id is set before the null test and is valid for empty templates too.
TTemplate& TDBClass::GetTemplate(int i) {
  data::TField& f = qryTemplates.FieldByName("USU_TEMPLATE_" + std::to_string(i));
  tptBlob.id = qryTemplates.FieldByName("USU_CODIGO").AsInteger();
  if (f.IsNull()) {
    tptBlob.size = -1;
    return tptBlob;
  }
  const std::string bytes = f.AsString();
  if (bytes.size() > tptBlob.tpt.size()) {
    tptBlob.size = 0;
    return tptBlob;
  }
  // Clears the tail that a longer template read before would otherwise leave behind the new bytes.
  std::fill(tptBlob.tpt.begin(), tptBlob.tpt.end(), 0);
  std::memcpy(tptBlob.tpt.data(), bytes.data(), bytes.size());
  tptBlob.size = static_cast<int>(bytes.size());
  return tptBlob;
}

void TDBClass::NextRecord() { qryTemplates.Next(); }

void TDBClass::CloseQuery() { qryTemplates.Close(); }

TfCapturaDigital::TfCapturaDigital(TComponent* Owner) : TForm(Owner) {
  SetName("fCapturaDigital");
  SetCaption("[ CAPTURA DIGITAL ]");
  SetBorderStyle(TFormBorderStyle::bsDialog);
  SetPosition(TPosition::poScreenCenter);
  SetBounds(0, 0, 520, 420);
  image = new TImage(this);
  image->SetName("image");
  image->SetBounds(12, 12, 240, 300);
  image->SetStretch(true);
  memoLog = new TMemo(this);
  memoLog->SetName("memoLog");
  memoLog->SetBounds(264, 12, 244, 300);
  memoLog->SetReadOnly(true);
  btnOk = new TButton(this);
  btnOk->SetName("btnOk");
  btnOk->SetCaption("&Ok");
  btnOk->SetBounds(264, 330, 110, 34);
  btnOk->SetDefault(true);
  btnOk->SetModalResult(mrOk);
  btnFechar = new TButton(this);
  btnFechar->SetName("btnFechar");
  btnFechar->SetCaption("&Fechar (esc)");
  btnFechar->SetBounds(386, 330, 122, 34);
  btnFechar->SetCancel(true);
  btnFechar->SetModalResult(mrCancel);
  // Enter in the log acts as Ok; the key is zeroed so that the memo does not handle it as well.
  memoLog->OnKeyDown = [this](TComponent*, Word& Key, TShiftState) {
    if (Key == VK_RETURN) {
      Key = 0;
      btnOk->Click();
    }
  };
  OnShow = [this](TComponent*) {
    image->Clear();
    memoLog->Clear();
    btnOk->SetFocus();
  };
  // Must come before InicializaLeitor, whose log lines go through this pointer and would be
  // dropped while it is null.
  if (fCapturaDigital == nullptr) fCapturaDigital = this;
  InicializaLeitor();
}

TfCapturaDigital::~TfCapturaDigital() {
  FinalizaLeitor();
  if (fCapturaDigital == this) fCapturaDigital = nullptr;
}

// Can be called again: the state and its image buffer are reused, while the database object and
// the captured template are made anew. Needs dmCon, which TDBClass uses on construction. An
// exception is shown in a message and returned as -999.
int TfCapturaDigital::InicializaLeitor() {
  try {
    if (Estado() == nullptr) Estado() = new TEstadoCaptura;
    TEstadoCaptura& e = *Estado();
    e.db = std::make_unique<TDBClass>();
    e.capturado = std::make_unique<TTemplate>();
    if (e.imagem.empty()) e.imagem.assign(kBufferImagem, 0);
    // The thresholds are set between the library's start and the capture's start, so they are in
    // force before a finger arrives. If the library does not start, both later steps are skipped
    // and its code is the one logged.
    int resultado = fp::GrInitialize();
    if (resultado >= 0) {
      e.db->LoadParameters();
      resultado = fp::GrCapInitialize(AoMudarStatus);
    }
    LogDigital(resultado >= 0 ? "Leitor inicializado" : TextoErroDigital(resultado));
    return resultado;
  } catch (const std::exception& erro) {
    MessageDlg(erro.what(), TMsgDlgType::mtError, mbOK);
    return kErroBanco;
  }
}

bool TfCapturaDigital::ExibeForm() {
  // The result of new is not kept here because the constructor stores the screen in
  // fCapturaDigital itself.
  if (fCapturaDigital == nullptr) new TfCapturaDigital(nullptr);
  return fCapturaDigital->ShowModal() == mrOk;
}

// One finger against many: the captured template is prepared once, then compared with up to three
// templates per user. codigo is written on a match and otherwise left as the caller had it.
bool IdentificaDigital(int& codigo) {
  TEstadoCaptura* e = Estado();
  if (e == nullptr || e->capturado == nullptr || e->capturado->size <= 0) {
    LogDigital(TextoErroDigital(kErroTemplate));
    return false;
  }
  TTemplate& capturado = *e->capturado;
  if (int r = fp::GrIdentifyPrepare(capturado.tpt.data(), capturado.size, 0); r < 0) {
    LogDigital(TextoErroDigital(r));
    return false;
  }
  TDBClass& db = *e->db;
  // Closes the query on each way out of the loop: the early return on a match, the normal end and
  // an exception.
  struct Fecha {
    TDBClass& db;
    ~Fecha() { db.CloseQuery(); }
  } fecha{db};
  for (db.OpenQueryTemplatesUsuario(); !db.Eof(); db.NextRecord()) {
    for (int i = 1; i <= 3; ++i) {
      TTemplate& t = db.GetTemplate(i);
      // Skips null columns (-1) and templates too long for the buffer (0).
      if (t.size <= 0) continue;
      int pontuacao = 0;
      const int r = fp::GrIdentify(t.tpt.data(), t.size, pontuacao, 0);
      if (r == fp::kConfere) {
        codigo = t.id;
        return true;
      }
      // One damaged template must not keep every other user from being found.
      if (r < 0) LogDigital(TextoErroDigital(r));
    }
  }
  return false;
}

}  // namespace foundation
