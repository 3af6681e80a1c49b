// Base of every printed fiscal document (DANFE, CF-e extract): the settings they share, the text of
// quantities and unit prices, and the tag wrapping of receipt-printer texts. It prints nothing itself.
#pragma once

#include <string>

#include "edoc/frame/dfConversao.h"

namespace edoc::frame {

// Decimals of printed numbers.
class TCasasDecimais {
 public:
  TDetFormato Formato() const { return formato_; }
  void SetFormato(TDetFormato f) { formato_ = f; }
  // Quantity decimals, clamped to 0..4.
  int qCom() const { return qCom_; }
  void SetqCom(int v) { qCom_ = v < 0 ? 0 : v > 4 ? 4 : v; }
  // Unit price decimals, clamped to 0..10.
  int vUnCom() const { return vUnCom_; }
  void SetvUnCom(int v) { vUnCom_ = v < 0 ? 0 : v > 10 ? 10 : v; }
  const std::string& MaskqCom() const { return maskqCom_; }
  void SetMaskqCom(const std::string& m) { maskqCom_ = m; }
  const std::string& MaskvUnCom() const { return maskvUnCom_; }
  void SetMaskvUnCom(const std::string& m) { maskvUnCom_ = m; }

 private:
  TDetFormato formato_ = TDetFormato::tdetInteger;
  int qCom_ = 2;
  int vUnCom_ = 2;
  std::string maskqCom_ = ",0.00";
  std::string maskvUnCom_ = ",0.00";
};

// Placement of an expanded logo.
struct TExpandeLogoMarcaConfig {
  int Altura = 0;
  int Esquerda = 0;
  int Topo = 0;
  int Largura = 0;
  bool Dimensionar = false;
  bool Esticar = true;
};

class TROReVIzReport {
 public:
  TROReVIzReport();
  virtual ~TROReVIzReport();
  TROReVIzReport(const TROReVIzReport&) = delete;
  TROReVIzReport& operator=(const TROReVIzReport&) = delete;

  const std::string& Impressora() const { return impressora_; }
  void SetImpressora(const std::string& v) { impressora_ = v; }
  const std::string& NomeDocumento() const { return nomeDocumento_; }
  // Trimmed; a folder part becomes PathPDF; ".pdf" is added to a name without extension; an empty
  // value changes nothing.
  void SetNomeDocumento(const std::string& v);
  int NumCopias() const { return numCopias_; }
  // Negative values are ignored.
  void SetNumCopias(int v) {
    if (v >= 0) numCopias_ = v;
  }
  bool MostraPreview() const { return mostraPreview_; }
  void SetMostraPreview(bool v) { mostraPreview_ = v; }
  bool MostraSetup() const { return mostraSetup_; }
  void SetMostraSetup(bool v) { mostraSetup_ = v; }
  bool MostraStatus() const { return mostraStatus_; }
  void SetMostraStatus(bool v) { mostraStatus_ = v; }
  // The folder of generated PDFs, ending in "/": the value set, else the executable's folder + "pdf/";
  // with UsaSeparadorPathPDF, through AplicarSeparadorPathPDF.
  std::string PathPDF() const;
  // Trimmed; a value with a file extension is split into folder (PathPDF) and file name
  // (NomeDocumento); an empty value changes nothing. Windows paths are mapped to this machine.
  void SetPathPDF(const std::string& v);
  const std::string& ArquivoPDF() const { return arquivoPDF_; }
  bool UsaSeparadorPathPDF() const { return usaSeparadorPathPDF_; }
  void SetUsaSeparadorPathPDF(bool v) { usaSeparadorPathPDF_ = v; }
  const std::string& Logo() const { return logo_; }
  void SetLogo(const std::string& v) { logo_ = v; }
  const std::string& Sistema() const { return sistema_; }
  void SetSistema(const std::string& v) { sistema_ = v; }
  const std::string& Usuario() const { return usuario_; }
  void SetUsuario(const std::string& v) { usuario_ = v; }
  const std::string& Fax() const { return fax_; }
  void SetFax(const std::string& v) { fax_ = v; }
  const std::string& Site() const { return site_; }
  void SetSite(const std::string& v) { site_ = v; }
  const std::string& Email() const { return email_; }
  void SetEmail(const std::string& v) { email_ = v; }
  double MargemInferior() const { return margemInferior_; }
  void SetMargemInferior(double v) { margemInferior_ = v; }
  double MargemSuperior() const { return margemSuperior_; }
  void SetMargemSuperior(double v) { margemSuperior_ = v; }
  double MargemEsquerda() const { return margemEsquerda_; }
  void SetMargemEsquerda(double v) { margemEsquerda_ = v; }
  double MargemDireita() const { return margemDireita_; }
  void SetMargemDireita(double v) { margemDireita_ = v; }
  TCasasDecimais& CasasDecimais() { return casasDecimais_; }
  const TCasasDecimais& CasasDecimais() const { return casasDecimais_; }
  bool ExpandeLogoMarca() const { return expandeLogoMarca_; }
  void SetExpandeLogoMarca(bool v) { expandeLogoMarca_ = v; }
  TExpandeLogoMarcaConfig& ExpandeLogoMarcaConfig() { return expandeLogoMarcaConfig_; }
  bool AlterarEscalaPadrao() const { return alterarEscalaPadrao_; }
  void SetAlterarEscalaPadrao(bool v) { alterarEscalaPadrao_ = v; }
  int NovaEscala() const { return novaEscala_; }
  void SetNovaEscala(int v) { novaEscala_ = v; }

  // The base returns the path unchanged; document bases add their sub-folders.
  virtual std::string AplicarSeparadorPathPDF(const std::string& path) const;
  // A whole number without ForcarDecimais prints as its shortest text (3, 1500); otherwise with
  // MaskqCom (tdetMascara) or qCom decimals, "," decimal and "." thousands separators.
  virtual std::string FormatarQuantidade(double valor, bool ForcarDecimais = true) const;
  // With MaskvUnCom (tdetMascara) or vUnCom decimals; no whole-number shortcut.
  virtual std::string FormatarValorUnitario(double valor) const;

  // Every pattern in texto wrapped in tag and its closing form ("<n>" -> "</n>").
  static std::string AplicaTag(const std::string& texto, const std::string& padrao, const std::string& tag);

 protected:
  // Renderers record the PDF they produced.
  void SetArquivoPDF(const std::string& v) { arquivoPDF_ = v; }
  bool FormularioContinuo_ = false;

 private:
  std::string impressora_;
  std::string nomeDocumento_;
  int numCopias_ = 1;
  bool mostraPreview_ = true;
  bool mostraSetup_ = false;
  bool mostraStatus_ = true;
  std::string pathPDF_;
  std::string arquivoPDF_;
  bool usaSeparadorPathPDF_ = false;
  std::string logo_;
  std::string sistema_ = "Lumivendo-e";
  std::string usuario_;
  std::string fax_, site_, email_;
  double margemInferior_ = 8;
  double margemSuperior_ = 8;
  double margemEsquerda_ = 6;
  double margemDireita_ = 5.1;
  TCasasDecimais casasDecimais_;
  bool expandeLogoMarca_ = false;
  TExpandeLogoMarcaConfig expandeLogoMarcaConfig_;
  bool alterarEscalaPadrao_ = false;
  int novaEscala_ = 96;
};

}  // namespace edoc::frame
