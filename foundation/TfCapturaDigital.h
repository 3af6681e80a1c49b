// Fingerprint capture and identification: the capture screen showing the finger and the library's
// log, the reader started with the matching thresholds of the database, and the search of the users'
// stored templates for the finger captured last.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/data/Query.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"

namespace foundation {

// One template in memory: a zero-filled buffer of 10,000 bytes; size is the number of valid bytes
// (0 when empty or when extraction failed, -1 for a null column), id the user it belongs to.
class TTemplate {
 public:
  TTemplate() : tpt(kTamanho, 0) {}
  static constexpr int kTamanho = 10000;
  std::vector<unsigned char> tpt;
  int size = 0;
  int id = 0;
};

// The users' templates and the matching thresholds, read on the main connection.
class TDBClass {
 public:
  TDBClass();
  TDBClass(const TDBClass&) = delete;
  TDBClass& operator=(const TDBClass&) = delete;

  // The four thresholds of CONFIG's first row, brought into 10..200 (thresholds) and 0..180
  // (rotation tolerances), handed to the library. A missing row or a null column keeps the
  // library's own value. Database errors go to the caller.
  void LoadParameters();
  // Every row of USUARIOS (code and the three templates), in the database's order, on the first.
  void OpenQueryTemplatesUsuario();
  bool Eof() const;
  // Template i (1 to 3) of the current row in tptBlob: size -1 when null, 0 when longer than the
  // buffer; id the row's USU_CODIGO.
  TTemplate& GetTemplate(int i);
  void NextRecord();
  void CloseQuery();

  platform::data::TSQLQuery qryTemplates;
  TTemplate tptBlob;
};

class TfCapturaDigital : public platform::vcl::TForm {
 public:
  // Starts the reader (InicializaLeitor); destroying the screen shuts the reader and the library
  // down.
  explicit TfCapturaDigital(platform::vcl::TComponent* Owner);
  ~TfCapturaDigital() override;

  platform::vcl::TImage* image;
  platform::vcl::TMemo* memoLog;
  platform::vcl::TButton* btnOk;
  platform::vcl::TButton* btnFechar;

  // Makes the screen on first use (kept in fCapturaDigital), clears its picture and log and shows
  // it; true when it was closed with Ok.
  static bool ExibeForm();
  // The library, the thresholds and capture; the start's result (negative: an error code, logged).
  int InicializaLeitor();
};

inline TfCapturaDigital* fCapturaDigital = nullptr;

// True and the user's code when a stored template of some user matches the finger captured last
// (the first in the query's order wins). Failures are logged on the capture screen.
bool IdentificaDigital(int& codigo);
// The log text of a library or identification error: "Invalid Template. (Error:-997)".
std::string TextoErroDigital(int codigo);
// A line in the capture screen's log; dropped when the screen does not exist.
void LogDigital(const std::string& linha);

}  // namespace foundation
