// The controls of a settings page bound to the keys of its INI file: one list serves the reading
// (a missing key gives the binding's default) and the writing, so that every key a page writes is
// one it reads back.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/rtl/IniFiles.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Spin.h"
#include "platform/vcl/StdCtrls.h"

namespace foundation {

class TCamposIni {
 public:
  using TLeitura = std::function<void(platform::rtl::TIniFile& ini)>;

  // The control's text as it stands (a label's caption too).
  void Texto(const char* secao, const char* chave, platform::vcl::TControl* c, const std::string& padrao);
  // A secret: stored protected, read from the protected form or from the clear text of an older
  // file (a protected value that was altered raises when read).
  void Segredo(const char* secao, const char* chave, platform::vcl::TEdit* c);
  void Booleano(const char* secao, const char* chave, platform::vcl::TCheckBox* c, bool padrao);
  void Inteiro(const char* secao, const char* chave, platform::vcl::TSpinEdit* c, int padrao);
  // A decimal written with a point and read with a point or a comma.
  void Decimal(const char* secao, const char* chave, platform::vcl::TFloatSpinEdit* c, double padrao);
  // The chosen item's position; a stored position outside the list chooses none.
  void Indice(const char* secao, const char* chave, platform::vcl::TComboBox* c, int padrao);
  void Indice(const char* secao, const char* chave, platform::vcl::TRadioGroup* c, int padrao);
  // Any other step, in its place in the list; either side may be empty.
  void Outro(TLeitura ler, TLeitura gravar);

  // In the order bound.
  void Ler(platform::rtl::TIniFile& ini) const;
  // Every key in one save of the file (nothing written when a key is refused or the save fails).
  void Gravar(platform::rtl::TIniFile& ini) const;

 private:
  std::vector<std::pair<TLeitura, TLeitura>> campos_;
};

}  // namespace foundation
