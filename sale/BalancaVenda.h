// The checkout scale of the sale screen: switched on at start and around the DAV screen, read into the
// quantity field by the End key.
#pragma once

#include <functional>
#include <string>

#include "platform/devices/TVUDaBAL.h"

namespace sale {

// The scale component of the sale screen.
platform::devices::TVUDaBAL& VUDaBAL1();
// The model of a scale settings name ("TOLEDO" ...); balNenhum for any other.
platform::devices::TVUDaBALModelo ModeloBalanca(const std::string& nome);

// The scale set up from the scale settings and switched on, its weights handed to leitura; false when
// it cannot be.
bool LigaBalanca(std::function<void(double Peso, const std::string& Resposta)> leitura);
// "D" switches the scale off; any other mode sets it up from the scale settings and switches it on
// ("BALANÇA não Inicializada" when it cannot).
void AtivaBalanca(const std::string& modo);
// The End key: asks the scale for a weight (wait 2000 ms) unless the model setting is "NAO".
void LePesoBalanca();
// The weight read: above 0 into the quantity field ("##0.000"); otherwise the quantity "1".
void VUDaBAL1LePeso(double Peso, const std::string& Resposta);

}  // namespace sale
