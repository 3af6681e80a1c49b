/*
 * Turns each binding into a pair of functions, one that loads a control from the INI file and one
 * that stores it, and runs the pairs in the order they were added. The typed methods all end in
 * Outro, so Ler and Gravar need no knowledge of control types. The functions keep plain pointers
 * to the control, section and key, which must therefore outlive the last Ler or Gravar.
 */
#include "foundation/CamposIni.h"

#include "foundation/TfPrincipal.h"
#include "platform/rtl/StrUtils.h"
#include "platform/rtl/SysUtils.h"

namespace foundation {

namespace rtl = platform::rtl;
using namespace platform::vcl;

void TCamposIni::Texto(const char* secao, const char* chave, TControl* c, const std::string& padrao) {
  Outro([=](rtl::TIniFile& ini) { c->SetText(ini.ReadString(secao, chave, padrao)); },
        [=](rtl::TIniFile& ini) { ini.WriteString(secao, chave, c->Text()); });
}

// A missing key reaches LeSegredo as empty text, so a secret has no default of its own.
void TCamposIni::Segredo(const char* secao, const char* chave, TEdit* c) {
  Outro([=](rtl::TIniFile& ini) { c->SetText(TfPrincipal::LeSegredo(ini.ReadString(secao, chave, ""))); },
        [=](rtl::TIniFile& ini) { ini.WriteString(secao, chave, TfPrincipal::ProtegeSegredo(c->Text())); });
}

void TCamposIni::Booleano(const char* secao, const char* chave, TCheckBox* c, bool padrao) {
  Outro([=](rtl::TIniFile& ini) { c->SetChecked(ini.ReadBool(secao, chave, padrao)); },
        [=](rtl::TIniFile& ini) { ini.WriteBool(secao, chave, c->Checked()); });
}

void TCamposIni::Inteiro(const char* secao, const char* chave, TSpinEdit* c, int padrao) {
  Outro([=](rtl::TIniFile& ini) { c->SetValue(ini.ReadInteger(secao, chave, padrao)); },
        [=](rtl::TIniFile& ini) { ini.WriteInteger(secao, chave, c->Value()); });
}

// Uses its own copy of the format settings, so the file reads the same whatever the regional
// separators are.
void TCamposIni::Decimal(const char* secao, const char* chave, TFloatSpinEdit* c, double padrao) {
  rtl::TFormatSettings ponto = rtl::FormatSettings;
  ponto.DecimalSeparator = '.';
  ponto.ThousandSeparator = '\0';
  Outro(
      [=](rtl::TIniFile& ini) {
        // A comma becomes a point before parsing: "1,5" is read as 1.5. A text with both, such as
        // "1.234,5", turns into "1.234.5", which is no number and gives the default.
        const std::string texto = rtl::ReplaceStr(rtl::Trim(ini.ReadString(secao, chave, "")), ",", ".");
        c->SetValue(texto.empty() ? padrao : rtl::StrToFloatDef(texto, padrao, ponto));
      },
      [=](rtl::TIniFile& ini) { ini.WriteString(secao, chave, rtl::FloatToStr(c->Value(), ponto)); });
}

// The range is checked when reading, so the items must be in the list before Ler runs. With three
// items, a stored 3 selects nothing.
void TCamposIni::Indice(const char* secao, const char* chave, TComboBox* c, int padrao) {
  Outro(
      [=](rtl::TIniFile& ini) {
        const int i = ini.ReadInteger(secao, chave, padrao);
        c->SetItemIndex(i >= 0 && i < c->ItemCount() ? i : -1);
      },
      [=](rtl::TIniFile& ini) { ini.WriteInteger(secao, chave, c->ItemIndex()); });
}

// Unlike the combo box, the stored position is handed to the group without a range check.
void TCamposIni::Indice(const char* secao, const char* chave, TRadioGroup* c, int padrao) {
  Outro([=](rtl::TIniFile& ini) { c->SetItemIndex(ini.ReadInteger(secao, chave, padrao)); },
        [=](rtl::TIniFile& ini) { ini.WriteInteger(secao, chave, c->ItemIndex()); });
}

// Position in the list matters when a step depends on an earlier one, such as filling a list
// before its index is read.
void TCamposIni::Outro(TLeitura ler, TLeitura gravar) { campos_.emplace_back(std::move(ler), std::move(gravar)); }

void TCamposIni::Ler(rtl::TIniFile& ini) const {
  for (const auto& campo : campos_)
    if (campo.first) campo.first(ini);
}

// When two bindings write the same key, the later one stands.
void TCamposIni::Gravar(rtl::TIniFile& ini) const {
  ini.BeginUpdate();
  for (const auto& campo : campos_)
    if (campo.second) campo.second(ini);
  ini.EndUpdate();
}

}  // namespace foundation
