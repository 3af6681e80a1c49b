// What the sale CF-e and the cancellation CF-e share: the emission date-time seen as a date and a
// time, and the document's XML as the device returned it (XMLOriginal), its file and the writer
// options. Texts are UTF-8.
#pragma once

#include <cmath>
#include <memory>
#include <string>

#include "edoc/frame/TTextosLidos.h"
#include "platform/rtl/SysUtils.h"

namespace edoc::frame {
class TGerador;
}

namespace edoc::sat {

using platform::rtl::TDateTime;

// One stored date-time read and written as two views: dEmi is its whole-day part, hEmi its
// fraction. Writing dEmi keeps the time, writing hEmi keeps the day.
class TDataHoraEmissao {
 public:
  TDateTime dEmi() const { return std::trunc(dataHora_); }
  TDateTime hEmi() const { return dataHora_ - std::trunc(dataHora_); }
  void SetdEmi(TDateTime v) { dataHora_ = std::trunc(v) + hEmi(); }
  void SethEmi(TDateTime v) { dataHora_ = dEmi() + (v - std::trunc(v)); }
  TDateTime DataHoraEmissao() const { return dataHora_; }
  void SetDataHoraEmissao(TDateTime v) { dataHora_ = v; }

  friend bool operator==(const TDataHoraEmissao&, const TDataHoraEmissao&) = default;

 private:
  TDateTime dataHora_ = 0;
};

// The identification both CF-e documents carry: the fixed part (state, model, SAT serial,
// software house, terminal) and the per-document part (codes, number, emission, check digit,
// QR code signature).
struct TIdentificacaoCFe : TDataHoraEmissao {
  int cUF = 0;
  int cNF = 0;
  int modelo = 0;     // 59 for a CF-e
  int nserieSAT = 0;  // the SAT's serial number
  int nCFe = 0;       // coupon number
  int cDV = 0;        // key check digit
  std::string CNPJ;   // the software house's
  std::string signAC; // the application's signature from the software house (up to 344)
  std::string assinaturaQRCODE;
  int numeroCaixa = 0;

  // cUF, modelo, nserieSAT, numeroCaixa, CNPJ, signAC, then ClearSessao.
  void Clear();
  // cNF, nCFe, the emission date-time, cDV and assinaturaQRCODE.
  void ClearSessao();
  friend bool operator==(const TIdentificacaoCFe&, const TIdentificacaoCFe&) = default;
};

// A CF-e as it was last read: its leaves, its signed infCFe and its Signature element as they
// stood in the text, so that a writer writes back what was read and keeps the signature only
// over the content it signs.
struct TLidoCFe {
  std::shared_ptr<const frame::TTextosLidos> Textos;
  std::string InfCFe;       // "<infCFe" through "</infCFe>"
  std::string Signature;    // the Signature element after it; empty when unsigned
  std::string DigestValue;  // the digest that element carries
};

// The document's XML and file. XMLOriginal is what GerarXML wrote or SetXMLString read, handed
// back unchanged by AsXMLString and SaveToFile until ClearSessao empties it.
class TDocumentoCFe {
 public:
  TDocumentoCFe() = default;
  TDocumentoCFe(const TDocumentoCFe&) = delete;
  TDocumentoCFe& operator=(const TDocumentoCFe&) = delete;
  virtual ~TDocumentoCFe() = default;

  const std::string& NomeArquivo() const { return nomeArquivo_; }
  void SetNomeArquivo(const std::string& v) { nomeArquivo_ = v; }
  const std::string& XMLOriginal() const { return xmlOriginal_; }
  // What the last text read held (empty for a document made here).
  const TLidoCFe& Lido() const { return lido_; }

  // XMLOriginal when set; otherwise the complete form, written now and kept as XMLOriginal.
  std::string AsXMLString();
  void SetAsXMLString(const std::string& AValue) { SetXMLString(AValue); }

  // Writes the document (only what the application sends the device when ApenasTagsAplicacao,
  // else the complete form) as UTF-8 with its declaration, keeps it as XMLOriginal and returns it.
  // The writer's alerts are not looked at.
  std::string GerarXML(bool ApenasTagsAplicacao);
  // Reads a CF-e text (UTF-8, or Windows-1252 when it is not valid UTF-8) into the model and keeps
  // AValue unchanged as XMLOriginal. When reading raises (an item number that is no integer, a
  // date that is none) the model, XMLOriginal included, is left as it was and the error passes on.
  void SetXMLString(const std::string& AValue);
  // Reads the file's bytes as they are into the model; NomeArquivo becomes the file name. A file
  // that cannot be read raises platform::rtl::EInOutError; reading errors pass on as above.
  bool LoadFromFile(const std::string& AFileName);
  // Replaces the file with the bytes of AsXMLString, owner-only (missing folders are not created;
  // a failed write raises platform::rtl::EInOutError and keeps the old file); NomeArquivo becomes
  // its name.
  bool SaveToFile(const std::string& AFileName);

  // Writer options copied into the writer at every GerarXML.
  bool RetirarAcentos = true;
  bool RetirarEspacos = true;
  bool IdentarXML = false;
  int TamanhoIdentacao = 3;

 protected:
  // The writer's XML text of this model.
  virtual std::string Escrever(bool ApenasTagsAplicacao) = 0;
  // Reads the decoded text (declaration removed); on an exception the model must be as before.
  virtual void Ler(const std::string& texto) = 0;

  void LimparXML() {
    xmlOriginal_.clear();
    nomeArquivo_.clear();
    lido_ = TLidoCFe{};
  }
  void CopiarXML(const TDocumentoCFe& origem) {
    xmlOriginal_ = origem.xmlOriginal_;
    nomeArquivo_ = origem.nomeArquivo_;
    lido_ = origem.lido_;
  }
  // The four text options into a document writer's field writer.
  void AplicarOpcoes(frame::TGerador& g) const;
  void CopiarOpcoes(const TDocumentoCFe& origem) {
    RetirarAcentos = origem.RetirarAcentos;
    RetirarEspacos = origem.RetirarEspacos;
    IdentarXML = origem.IdentarXML;
    TamanhoIdentacao = origem.TamanhoIdentacao;
  }

 private:
  std::string nomeArquivo_;
  std::string xmlOriginal_;
  TLidoCFe lido_;
};

// Reads texto into doc with a reader of type TReader; when the reader raises, doc gets back what
// it held before (through its Assign) and the exception passes on.
template <class TReader, class TDoc>
void LerDesfazendoEmErro(TDoc& doc, const std::string& texto) {
  TDoc anterior;
  anterior.Assign(doc);
  try {
    TReader leitor(doc);
    leitor.Leitor().Arquivo = texto;
    leitor.LerXml();
  } catch (...) {
    doc.Assign(anterior);
    throw;
  }
}

}  // namespace edoc::sat
