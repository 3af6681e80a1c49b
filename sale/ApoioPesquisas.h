// What the look-up screens share: their grid's look and clicks, the upper-case text fields, the
// default button that takes Enter only while it is enabled, and the message boxes of a search.
#pragma once

#include <functional>
#include <string>

#include "platform/vcl/DBGrids.h"
#include "platform/vcl/StdCtrls.h"

namespace platform::data {
class TClientDataSet;
class TDataSet;
}

namespace sale {

// Colours of the rows with an even record number (0x00BBGGRR).
inline constexpr platform::vcl::TColor kCorLinhaParAzul = 0xFFEFDF;
inline constexpr platform::vcl::TColor kCorLinhaParVerde = 0xDCDCBA;

// Rows of the grid with an even record number in ds drawn on corPar unless selected, then cor (when
// set) for each cell.
void ColoreLinhasPares(platform::vcl::TDBGrid& grade, platform::data::TDataSet& ds, platform::vcl::TColor corPar,
                       std::function<void(platform::vcl::TColumn& coluna, platform::vcl::TCanvas& canvas)> cor = {});

// The grid of a look-up over cds: its rows coloured as ColoreLinhasPares does; a click on a title
// sorts by that column; a double click and Enter press ok.
void PreparaGradePesquisa(platform::vcl::TDBGrid& grade, platform::data::TClientDataSet& cds,
                          platform::vcl::TColor corPar, platform::vcl::TButton& ok,
                          std::function<void(platform::vcl::TColumn& coluna, platform::vcl::TCanvas& canvas)> cor = {});

// Enter in a look-up's text field searches only while the default button ok is disabled (typing
// disables it); while it is enabled the button takes Enter, as it does before the field sees the key.
// True, with the key taken, when the field should search.
bool EnterBusca(platform::vcl::Word& Key, const platform::vcl::TButton& ok);

// Letters typed into the edit are shown in upper case.
void MaiusculasAoDigitar(platform::vcl::TEdit& edit);

// "Texto a ser buscado está vazio!!!" / "Busca sem resultados!!!" in the message box.
void AvisaTextoVazio();
void AvisaSemResultados();

}  // namespace sale
