// Devices data module: the terminal's bar-code reader, customer pole display, calculator, SAT
// component and Integrador client, set up from DROVALEX.INI, SELVINT.INI and TALVORI.INI when the module is made.
#pragma once

#include <functional>
#include <string>

#include "edoc/frame/TVUZuDezerarezi.h"
#include "edoc/sat/TVUDaSAT.h"
#include "farmpop/UFarmpop.h"
#include "platform/devices/TVUDaCalculadora.h"
#include "platform/devices/TVUDaDIS.h"
#include "platform/devices/TVUDaLCB.h"

namespace foundation {

class TfSh {
 public:
  // Runs DataModuleCreate; readings of the serial reader reach OnLeituraLeitor on the screen thread.
  TfSh();
  ~TfSh();
  TfSh(const TfSh&) = delete;
  TfSh& operator=(const TfSh&) = delete;

  platform::devices::TVUDaLCB VUDaLCB1;
  platform::devices::TVUDaDIS VUDaDIS1;
  platform::devices::TVUDaCalculadora VUDaCalculadora1;
  edoc::frame::TVUZuDezerarezi VUZuDezerarezi1;
  // Checks that every answer carries its command's session; CF-e files prefixed "AD", "ADC".
  edoc::sat::TVUDaSAT VUDaSAT1;
  // The Farmácia Popular component: search period "07/07/2009", production, the station-identity
  // program's folder; the service's hosts, port, namespace and CA file and the program's folder and
  // name from section [FARMPOP] of DROVALEX.INI. Its search shows its boxes with MostraMensagem. No screen calls it.
  farmpop::TFarmpop FPop;

  // The SAT component's requests: the activation code, the software house's signature, the session
  // number (the program's iNumeroSessao when a sale set one, else the drawn number stays).
  void VUDaSAT1GetcodigoDeAtivacao(std::string& Chave);
  void VUDaSAT1GetsignAC(std::string& Chave);
  void VUDaSAT1GetNumeroSessao(int& NumeroSessao);
  // A log line on the main screen's mLog, the last answer's session and return code in its
  // StatusBar1; never handled, so the component writes its log file too.
  void VUDaSAT1GravarLog(const std::string& ALogLine, bool& Tratado);

  // Reads the three settings files beside the executable, starts the reader when its model is
  // exactly "SERIAL" and prepares the display. Never raises: a reader that cannot start (port
  // missing, BAUD or DATA not a number) shows "Leitor Serial Não Inicializado" and stays off; a
  // display that fails shows "Nenhum Teclado de Display Ativado" on itself and stays off.
  void DataModuleCreate();
  // "D" stops the reader; any other mode (re)configures it from the reader variables and starts it.
  void AtivaLeitor(const std::string& modo);
  void ConfiguraDisplay();
  // With a display configured (sModeloDisplay neither empty nor "DISNENHUM" in upper case) and
  // active: cleared, line 1 left-aligned on row 1 and, when not empty, line 2 on row 2. A display
  // that fails is switched off; the failure never reaches the caller's operation.
  void MensagemDisplay(const std::string& linha1, const std::string& linha2);
  // The same for one text centred on row 1 ("Aguardando itens").
  void MensagemDisplayCentro(const std::string& texto);
  // True when sModeloDisplay names a display (the test every screen makes before writing to it).
  static bool DisplayConfigurado();

  // Where a complete reading goes (the sale screen sets it); it is also VUDaLCB1.UltimaLeitura().
  std::function<void(const std::string& codigo)> OnLeituraLeitor;

 private:
  // Clears the display and writes; a display that fails is switched off.
  void EscreveDisplay(const std::function<void()>& escreve);
};

inline TfSh* fSh = nullptr;

}  // namespace foundation
