// What the total discount and the total surcharge screens share: the header's fields (of the sale,
// Tdmv.cdsSaia, or of the DAV, Tdmv.cdsDavs) bound in their frames, the decimal comma typed as a point,
// the pole display, and the keys that leave (Esc, F6; Alt+F4 is swallowed).
#pragma once

#include <string>

#include "platform/data/ClientDataSet.h"
#include "platform/data/DataSource.h"
#include "platform/rtl/Currency.h"
#include "platform/vcl/DBCtrls.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"

namespace sale {

class TfAjusteTotalVenda : public platform::vcl::TForm {
 public:
  platform::data::TDataSource dsCabecalho;
  // The net value; Enter on it applies.
  platform::vcl::TDBEdit* edtTotalLiquido = nullptr;

 protected:
  TfAjusteTotalVenda(platform::vcl::TComponent* Owner, platform::data::TClientDataSet& cabecalho);

  // A field of the header with its label, in a frame named `moldura`, on row `linha` of the screen. An
  // entry field takes a typed point as the decimal comma; any other is read-only and no tab stop, but
  // for the net value (`parada`), where Enter applies while the header is edited.
  platform::vcl::TDBEdit* CampoCabecalho(const char* nome, const char* campo, const char* rotulo, const char* moldura,
                                    int linha, bool entrada, bool parada = false);
  // The bottom panel's text.
  void Rodape(const char* texto);
  // Whether the operator may type into the field: entry or read-only.
  static void Entrada(platform::vcl::TDBEdit* campo, bool entrada);

  // A money value of the header, and as the screens show it ("###,##0.00").
  platform::rtl::Currency V(const char* campo) const;
  std::string Valor(const char* campo) const;
  // The header is in edit or insert; its edit and pending changes dropped.
  bool EmEdicao() const;
  void DesfazEdicao();
  // A value that cannot be applied: the pole display, the message box, and the entry field again.
  void Recusa(const char* display, const char* caixa);
  // The percentage and amount fields of the pair; the store's profile value that chooses between them
  // ("2" the percentage is typed, any other the amount).
  void Par(platform::vcl::TDBEdit* percentual, platform::vcl::TDBEdit* valor) {
    percentual_ = percentual;
    valor_ = valor;
  }
  virtual std::string Perfil() const = 0;
  // The field the operator types into.
  platform::vcl::TDBEdit* CampoEntrada() const { return Perfil() == "2" ? percentual_ : valor_; }
  // On show: the header in edit with both values at 0 (the net value follows), the entry field chosen by
  // the profile and focused, the other read-only.
  void Inicia();
  // Enter on the net value while the header is edited.
  virtual void Aplica() = 0;

 private:
  platform::data::TClientDataSet& cabecalho_;
  platform::vcl::TDBEdit* percentual_ = nullptr;
  platform::vcl::TDBEdit* valor_ = nullptr;

  // Esc (after Cancela when editing) and F6 (when editing).
  virtual void Cancela() = 0;
  virtual void TeclaF6() = 0;
};

}  // namespace sale
