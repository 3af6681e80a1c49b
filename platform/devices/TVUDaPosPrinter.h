// Receipt printer: a line buffer of text carrying formatting tags, translated for the printer model
// (ESC/POS, or plain text) and sent to its port in one job per print, with copies; the cash drawer.
#pragma once

#include <string>
#include <vector>

#include "platform/devices/TVUDaDevice.h"
#include "platform/rtl/Exception.h"

namespace platform::devices {

// Printer failures: port missing or refused, paper out or cover open (models that report it), a tag the
// model cannot honour where printing without it would be wrong, a QR code too big.
class EVUDaPosPrinterException : public platform::rtl::Exception {
 public:
  using Exception::Exception;
};

// Models, in the order of the settings combo (its index is stored). All but ppTexto and ppExterno speak
// ESC/POS and differ in what the hardware offers.
enum class TVUDaPosPrinterModelo {
  ppTexto,                // plain text: tags become text layout only
  ppEscPos,               // every tag
  ppEscPosSemModoPagina,  // no page mode
  ppEscPosSemGuilhotina,  // no cutter: cuts become line feeds
  ppEscPosSemGaveta,      // no drawer output
  ppEscPosSemLogo,        // no logo stored in the printer
  ppEscPosSemCondensado,  // one font only
  ppEscPosSemCode128C,    // CODE-128 without subset C commands
  ppEscPosQRImagem,       // QR codes sent as raster pictures
  ppEscPosBarrasImagem,   // QR and bar codes sent as raster pictures
  ppEscPosCompacta,       // no page mode, no subset C, codes as pictures
  ppEscPosSemStatus,      // never asked for paper status
  ppExterno               // translated by an outside driver: not available on this system
};
const std::vector<std::string>& NomesModelosPosPrinter();

enum class TVUDaPosPaginaCodigo { pcNone, pc437, pc850, pc852, pc860, pcUTF8, pc1252 };
const std::vector<std::string>& NomesPaginasCodigoPosPrinter();

struct TVUDaConfigQRCode {
  int Tipo = 2;           // QR model 1 or 2
  int LarguraModulo = 4;  // dots per module, 1..16
  int ErrorLevel = 0;     // 0 L, 1 M, 2 Q, 3 H
};

struct TVUDaConfigLogo {
  bool IgnorarLogo = false;
  int KeyCode1 = 32;  // key of the picture stored in the printer
  int KeyCode2 = 32;
  int FatorX = 1;
  int FatorY = 1;
};

struct TVUDaConfigGaveta {
  int TempoON = 50;    // pulse, milliseconds
  int TempoOFF = 200;
};

struct TVUDaConfigBarras {
  bool MostrarCodigo = true;  // human-readable text under the bars
  int LarguraLinha = 2;       // dots per module, 1..6
  int Altura = 80;            // dots
};

class TVUDaPosPrinter;

// Told when a printer is destroyed, so that whoever holds it can forget it.
class TAvisoRemocaoPosPrinter {
 public:
  virtual ~TAvisoRemocaoPosPrinter() = default;
  virtual void PosPrinterRemovida(const TVUDaPosPrinter* impressora) = 0;
};

class TVUDaPosPrinter {
 public:
  TVUDaPosPrinter();
  ~TVUDaPosPrinter();
  TVUDaPosPrinter(const TVUDaPosPrinter&) = delete;
  TVUDaPosPrinter& operator=(const TVUDaPosPrinter&) = delete;

  // The settings below raise EVUDaPosPrinterException while the printer is active, where the Parts
  // deactivate first.
  TVUDaPosPrinterModelo Modelo() const { return modelo_; }
  void SetModelo(TVUDaPosPrinterModelo m);
  // Index of the settings combo; raises on an index outside the list.
  void SetModelo(int indice);
  TVUDaPosPaginaCodigo PaginaDeCodigo() const { return pagina_; }
  void SetPaginaDeCodigo(TVUDaPosPaginaCodigo p) { pagina_ = p; }
  void SetPaginaDeCodigo(int indice);
  const std::string& Porta() const { return device_.Porta(); }
  void SetPorta(const std::string& porta);
  // Serial parameters, time-out.
  TVUDaDevice& Device() { return device_; }
  // True: the port is opened for each print and closed after it, so that other programs can share it.
  bool ControlePorta() const { return controlePorta_; }
  void SetControlePorta(bool v) { controlePorta_ = v; }

  int ColunasFonteNormal() const { return colunas_; }
  void SetColunasFonteNormal(int colunas);
  int Colunas() const { return colunas_; }
  void SetColunas(int colunas) { SetColunasFonteNormal(colunas); }
  int ColunasFonteCondensada() const;
  int ColunasFonteExpandida() const { return colunas_ / 2; }
  // Width of the paper's print area in dots (203 dpi), from the normal font's 12-dot cells.
  int LarguraPontos() const { return colunas_ * 12; }

  int LinhasEntreCupons() const { return linhasEntreCupons_; }
  void SetLinhasEntreCupons(int v) { linhasEntreCupons_ = v < 0 ? 0 : v > 255 ? 255 : v; }
  // Dots between the base lines of text; 0 keeps the printer's own.
  int EspacoEntreLinhas() const { return espacoEntreLinhas_; }
  void SetEspacoEntreLinhas(int v) { espacoEntreLinhas_ = v < 0 ? 0 : v > 255 ? 255 : v; }
  // True: tags are removed without effect.
  bool IgnorarTags() const { return ignorarTags_; }
  void SetIgnorarTags(bool v) { ignorarTags_ = v; }
  // False: the cut tags only feed the paper.
  bool CortaPapel() const { return cortaPapel_; }
  void SetCortaPapel(bool v) { cortaPapel_ = v; }
  // How long a model that reports its paper gets to answer, in milliseconds.
  int TempoLimiteStatus() const { return tempoLimiteStatus_; }
  void SetTempoLimiteStatus(int ms) { tempoLimiteStatus_ = ms; }

  TVUDaConfigQRCode& ConfigQRCode() { return configQRCode_; }
  TVUDaConfigLogo& ConfigLogo() { return configLogo_; }
  const TVUDaConfigQRCode& ConfigQRCode() const { return configQRCode_; }
  const TVUDaConfigLogo& ConfigLogo() const { return configLogo_; }
  TVUDaConfigGaveta& ConfigGaveta() { return configGaveta_; }
  TVUDaConfigBarras& ConfigBarras() { return configBarras_; }

  // Lines waiting for Imprimir(""); emptied when printed.
  std::vector<std::string>& Buffer() { return buffer_; }
  // Tags the model cannot print (as written in texts, lower case); they are dropped when met.
  std::vector<std::string> TagsNaoSuportadas() const;

  bool Ativo() const { return ativo_; }
  // Opens the port (or, with ControlePorta, checks that it opens). Raises on a missing port, a port
  // that refuses, or ppExterno.
  void Ativar();
  void Desativar();

  // Prints texto, or the buffer's lines (each ending in a line feed) when texto is empty, copias times
  // in one job. An inactive printer is activated for the job and deactivated after it. Raises when
  // anything was not written; the buffer is emptied in any case.
  void Imprimir(const std::string& texto = "", bool pulaLinha = false, bool decodificarTags = true,
                bool codificarPagina = true, int copias = 1);
  void ImprimirLinha(const std::string& linha);
  // Pulses drawer 1 or 2; raises on models without a drawer output.
  void AbrirGaveta(int gaveta = 1);
  void CortarPapel(bool parcial = false);

  // Height in dots of a number of text lines, and of the QR code of a text (error level M).
  // CalcularAlturaQRCodeAlfaNumM raises "QRCode muito grande" from 600 characters on.
  int CalcularAlturaTexto(int linhas) const;
  int CalcularAlturaQRCodeAlfaNumM(const std::string& texto) const;
  // Height in dots of the QR symbol this printer draws for texto at an error level (0 L .. 3 H), with
  // ConfigQRCode's module width and one module of margin above and below. Raises when it does not fit.
  int CalcularAlturaQRCode(const std::string& texto, int nivelErro) const;
  // Tag text selecting the page-mode region that the text after it fills.
  std::string ConfigurarRegiaoModoPagina(int esquerda, int topo, int altura, int largura) const;

  // The bytes one copy of texto becomes for this model (what Imprimir sends, without status checks).
  std::string Codificar(const std::string& texto, bool decodificarTags = true, bool codificarPagina = true) const;

  // Text from data (names, addresses, messages) made safe to put among tags: its "<" can never open a
  // tag and prints as "<".
  static std::string EscaparTags(const std::string& dados);
  // Plain text: every "<...>" removed and escaped "<" restored.
  static std::string RemoverTags(const std::string& texto);

  // aviso is told when this printer is destroyed (once, however often it was added).
  void FreeNotification(TAvisoRemocaoPosPrinter* aviso);
  void RemoveFreeNotification(TAvisoRemocaoPosPrinter* aviso);

 private:
  void VerificarStatus();
  void Enviar(const std::string& bytes);

  TVUDaDevice device_;
  TVUDaPosPrinterModelo modelo_ = TVUDaPosPrinterModelo::ppTexto;
  TVUDaPosPaginaCodigo pagina_ = TVUDaPosPaginaCodigo::pc850;
  bool controlePorta_ = false;
  int colunas_ = 48;
  int linhasEntreCupons_ = 21;
  int espacoEntreLinhas_ = 0;
  bool ignorarTags_ = false;
  bool cortaPapel_ = true;
  int tempoLimiteStatus_ = 300;
  TVUDaConfigQRCode configQRCode_;
  TVUDaConfigLogo configLogo_;
  TVUDaConfigGaveta configGaveta_;
  TVUDaConfigBarras configBarras_;
  std::vector<std::string> buffer_;
  bool ativo_ = false;
  std::vector<TAvisoRemocaoPosPrinter*> avisos_;
};

}  // namespace platform::devices
