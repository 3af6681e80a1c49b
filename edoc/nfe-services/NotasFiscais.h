// The documents of the NF-e component: each NotaFiscal holds one NF-e or NFC-e model with its own
// XML writer, the generated and the signed XML and the texts of its last alerts and validation
// failures; TNotasFiscais is the component's owned list with operations over all documents.
// Failures raise EDUZaZIvException with the reason. Texts are UTF-8.
#pragma once

#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "edoc/nfe/TNFe.h"
#include "edoc/nfe/TNFeR.h"
#include "edoc/nfe/TNFeW.h"

namespace platform::dfe {
class TDocumentoXML;
}

namespace edoc::nfe_services {

class TDUZaZIv;

class NotaFiscal {
 public:
  // A new document preset from the component's settings: model, layout version, environment and
  // emission type; an exit paid at sight, "DUZaZIv" as issuing program, both addresses in BRASIL.
  explicit NotaFiscal(TDUZaZIv& dono);
  ~NotaFiscal();
  NotaFiscal(const NotaFiscal&) = delete;
  NotaFiscal& operator=(const NotaFiscal&) = delete;

  nfe::TNFe& NFe() { return *nfe_; }
  const nfe::TNFe& NFe() const { return *nfe_; }

  // Writes the model as XML (with the UTF-8 declaration) into XMLOriginal; the writer's alerts go
  // to Alertas, one a line. Never raises for bad content.
  std::string GerarXML();
  // The same run of the writer with the TXT form of the layout (also giving XMLOriginal and
  // Alertas); the TXT text, empty for a layout version without one.
  std::string GerarTXT();
  // Writes the TXT (Windows-1252) under CalcularNomeArquivoCompleto of the two, ".txt" in place
  // of the extension; a failure is raised as "Erro ao salvar." with its cause.
  bool GravarTXT(const std::string& nomeArquivo = "", const std::string& pasta = "");
  // Checks the certificate against the issuer, fills the NFC-e QR code and consult address
  // (raising without a CSC), generates, signs infNFe, keeps the signature values in the model,
  // and saves the signed file when the settings say so. The document is written once and parsed
  // once: a QR code that carries the digest (version 1, or an NFC-e issued off line) is filled
  // after signing and the document written again with it.
  void Assinar();
  // Schema check of the signed (else the generated) XML; raises with ErroValidacao(Completo).
  // Right after Assinar the tree it signed is checked, without parsing the text again.
  void Validar();
  // False with ErroValidacao when the signature does not verify; never raises for a bad one.
  bool VerificarAssinatura();
  // The authority's rules that can be judged locally (RegrasDeNegocioNFe.h), against the
  // component's clock: false with every failure in ErroRegrasdeNegocios, after a header line
  // with the number; true with it empty. Never raises for a refused document.
  bool ValidarRegrasdeNegocios();

  // Folder + name: the name defaults to the access key + "-nfe.xml" (raises "ID Inválido.
  // Impossível Salvar XML" without a 44-digit key), the folder to the NF-e folder of the
  // settings; a name with a folder keeps its own.
  std::string CalcularNomeArquivoCompleto(const std::string& nomeArquivo = "", const std::string& pasta = "");
  // Saves XMLOriginal (generated when empty) under CalcularNomeArquivoCompleto. A file that
  // holds an authorisation protocol is never replaced by another text: raises.
  bool GravarXML(const std::string& nomeArquivo = "", const std::string& pasta = "");

  // Reads an NF-e or nfeProc text into the model (XMLOriginal keeps the text). Raises
  // EDUZaZIvException for a text that is not an NF-e; the model is then left as it was.
  bool LerXML(const std::string& xml);

  // Fills the model from an INI text or the name of an INI file (the INI form of the document)
  // and generates the XML. Raises the loader's, a date's or a number's error, or the XML
  // generation's; the model keeps what was read until then.
  bool LerArqIni(const std::string& AIniString);
  // The model in the INI form; raises "NFe Inconsistente para gerar INI. Chave Inválida." (NFCe
  // under that model) while infNFe.ID is not a valid access key.
  std::string GerarNFeIni() const;

  const std::string& XML() const { return xmlOriginal_; }
  void SetXML(const std::string& xml) { LerXML(xml); }
  // XMLOriginal (generated when empty) in place of the stream's contents.
  bool GravarStream(std::string& stream);
  // Through the linked DANFE renderer; raises "Componente DANFCe não associado." (or DANFe) without one.
  void Imprimir();
  void ImprimirPDF();
  // Sends the XML (and, when asked and a DANFE is linked, its PDF) through the component's
  // e-mail link; raises "Componente REZaRizu não associado" without one.
  void EnviarEmail(const std::string& para, const std::string& assunto, const std::vector<std::string>& mensagem,
                   bool enviaPDF, const std::vector<std::string>& cc, const std::vector<std::string>& anexos,
                   const std::vector<std::string>& replyTo);
  const std::string& XMLOriginal() const { return xmlOriginal_; }
  // Stored as UTF-8 with the declaration; XMLAssinado follows when the text carries a signature.
  void SetXMLOriginal(const std::string& xml);
  // Signs first when there is no signed text yet.
  const std::string& XMLAssinado();
  void SetXMLAssinado(const std::string& xml);
  // The NFe element of XMLAssinado (signing first when there is none): from its start tag to its
  // end tag, without declaration or wrapper. Empty when the text holds none.
  std::string_view XMLNFeAssinada();
  const std::string& Alertas() const { return alertas_; }
  const std::string& ErroValidacao() const { return erroValidacao_; }
  const std::string& ErroValidacaoCompleto() const { return erroValidacaoCompleto_; }
  const std::string& ErroRegrasdeNegocios() const { return erroRegrasdeNegocios_; }
  const std::string& NomeArq() const { return nomeArq_; }
  void SetNomeArq(const std::string& v) { nomeArq_ = v; }

  // The digits of infNFe.ID: the access key.
  std::string NumID() const;
  int cStat() const { return nfe_->procNFe.cStat; }
  const std::string& Msg() const { return nfe_->procNFe.xMotivo; }
  bool Confirmada() const;
  bool Processada() const;
  bool Cancelada() const;

 private:
  bool Salvar(const std::string& caminho, const std::string& xml);
  void Gerar(bool txt);
  // NomeArq follows a new access key into the default name in its folder.
  void RenomearPelaChave(const std::string& idAntes);

  TDUZaZIv& dono_;
  std::unique_ptr<nfe::TNFe> nfe_;
  std::unique_ptr<nfe::TNFeW> writer_;
  std::unique_ptr<nfe::TNFeR> reader_;
  std::string xmlOriginal_, xmlAssinado_;
  // The tree Assinar signed, while XMLAssinado is the text made from it.
  std::unique_ptr<platform::dfe::TDocumentoXML> arvoreAssinada_;
  std::string alertas_, erroValidacao_, erroValidacaoCompleto_;
  std::string erroRegrasdeNegocios_;
  std::string nomeArq_;
};

class TNotasFiscais {
 public:
  explicit TNotasFiscais(TDUZaZIv& dono) : dono_(dono) {}
  TNotasFiscais(const TNotasFiscais&) = delete;
  TNotasFiscais& operator=(const TNotasFiscais&) = delete;

  TDUZaZIv& DUZaZIv() const { return dono_; }
  NotaFiscal* Add();
  NotaFiscal* Insert(int index);
  // Raises EArgumentOutOfRangeException outside 0 .. Count-1.
  NotaFiscal* Items(int index) const;
  int Count() const { return static_cast<int>(itens_.size()); }
  void Clear() { itens_.clear(); }

  // Each document in order; the first failure stops the loop and propagates.
  void Assinar();
  void GerarNFe();
  void Validar();
  // False with the failing documents' ErroValidacao, one a line ("Nenhuma NFe carregada" when empty).
  bool VerificarAssinatura(std::string& erros);
  // Each document's rule check; false with the failing documents' ErroRegrasdeNegocios, each
  // followed by CR LF. True for an empty list.
  bool ValidarRegrasdeNegocios(std::string& erros);
  // Adds one document per NFe (or nfeProc) found in the text, in order; with regenerate each is
  // written again from its model. A piece that does not read is not kept and its failure
  // propagates. True when the list is not empty afterwards.
  bool LoadFromString(const std::string& texto, bool gerarNovamente = false);
  // The same from the whole stream, read from its start.
  bool LoadFromStream(std::istream& stream, bool gerarNovamente = false);
  // The same from a file; the documents it added get NomeArq := the path. Raises
  // EDUZaZIvException when the file cannot be read.
  bool LoadFromFile(const std::string& caminho, bool gerarNovamente = false);
  // Adds one document read from an INI text or file (NotaFiscal::LerArqIni). A failure propagates
  // and the document stays in the list with the values read until then. True when the list is not
  // empty.
  bool LoadFromIni(const std::string& AIniString);
  // The INI form of the first document; empty for an empty list.
  std::string GerarIni() const;
  // Every document through the linked DANFE; raises "Componente DANFE não associado." without one.
  void Imprimir();
  void ImprimirCancelado();
  void ImprimirResumido();
  void ImprimirPDF();
  void ImprimirResumidoPDF();
  // Each document under its own name; a file name given for several documents keeps only its
  // folder, so that no document replaces another. True when all were saved.
  bool GravarXML(const std::string& caminhoArquivo = "");
  // The TXT texts of every document under a first line "NOTA FISCAL|" + their count, saved to the
  // file given, else to "NFe.TXT" in Arquivos.PathSalvar. False when there was nothing to save.
  bool GravarTXT(const std::string& caminhoArquivo = "");

 private:
  TDUZaZIv& dono_;
  std::vector<std::unique_ptr<NotaFiscal>> itens_;
};

}  // namespace edoc::nfe_services
