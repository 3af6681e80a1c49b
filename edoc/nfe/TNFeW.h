// Writes one NF-e / NFC-e held in a TNFe as the XML of the official layout (4.00, with the
// branches of 2.00 to 3.10). Bad content never raises: every problem becomes a line of
// Gerador().ListaDeAlertas, and GerarXml returns false when there is any.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "edoc/nfe/TNFe.h"

namespace edoc::frame {
class TGerador;
}

namespace edoc::nfe {

// Options of the NF-e writer (not the field writer's options of the same name).
class TGeradorOpcoes {
 public:
  bool GerarTagIPIparaNaoTributado() const { return true; }
  bool GerarTXTSimultaneamente = false;
  bool NormatizarMunicipios = false;
  TdfTagAssinatura GerarTagAssinatura = TdfTagAssinatura::taSomenteSeAssinada;
  std::string PathArquivoMunicipios;
  bool ValidarInscricoes() const { return false; }
  bool ValidarListaServicos() const { return false; }
  bool CamposFatObrigatorios = true;
  TForcarGeracaoTag ForcarGerarTagRejeicao938 = TForcarGeracaoTag::fgtNunca;
};

// Records in n.infNFeAssinado the form of infNFe in a signed text of n (the SHA-1 of its bytes
// and whether it has line breaks), so that writing n again keeps its signature valid.
void RegistrarInfNFeAssinado(TNFe& n, std::string_view xmlAssinado);

// The TXT layout of a layout version ("4.00", "3.10", "2.00" or "1.10"): its lines upper-cased,
// each ended by CR LF. Any other version gives the empty text (and no TXT is built).
std::string ObterLayoutTXT(std::string_view versao);

class TNFeW {
 public:
  // Binds the writer to the document, which stays the caller's.
  explicit TNFeW(TNFe& nfe);
  ~TNFeW();
  TNFeW(const TNFeW&) = delete;
  TNFeW& operator=(const TNFeW&) = delete;

  frame::TGerador& Gerador() { return *gerador_; }
  TNFe& NFe() { return nfe_; }
  TGeradorOpcoes& Opcoes() { return opcoes_; }

  int IdCSRT = 0;
  std::string CSRT;

  // The 44 digits of infNFe.ID followed by "-nfe.xml".
  std::string ObterNomeArquivo() const;
  // Writes the whole document into Gerador().ArquivoFormatoXML (no XML declaration); sets
  // infNFe.ID, Ide.cNF and Ide.cDV from the access key. True when no alert was raised.
  bool GerarXml();
  // Sets infNFe.ID, Ide.cNF and Ide.cDV from the access key the model makes (GerarXml does it
  // first), so that what depends on the key can be known before writing.
  void GerarChave();
  // Where, in the text of the last GerarXml, the Signature element stands or would stand.
  std::size_t PosicaoDaAssinatura() const { return posicaoAssinatura_; }
  // The Signature element as GerarXml writes it from the model's signature values.
  std::string TextoDaAssinatura();

 private:
  void GerarGruposInfNFe();
  void GerarGrupoIde();
  void GerarGrupoNFref();
  void GerarGrupoRefNFe(int i);
  void GerarGrupoRefNF(int i);
  void GerarGrupoRefNFP(int i);
  void GerarGrupoRefCTe(int i);
  void GerarGrupoRefECF(int i);
  void GerarGrupoEmit();
  void GerarGrupoEnderEmit();
  void GerarGrupoAvulsa();
  void GerarGrupoDest();
  std::string GerarGrupoEnderDest();
  void GerarGrupoRetirada();
  void GerarGrupoEntrega();
  void GerarGrupoAutXML();
  void AjustarEnderecoPorPais(int& cMun, std::string& xMun, std::string& UF, int cPais,
                              std::string_view idAlerta);

  void GerarGrupoDet();
  void GerarGrupoProd(int i);
  void GerarCamposNVE(int i);
  void GerarGrupoDI(int i);
  void GerarGrupoAdi(int i, int j);
  void GerarGrupoDetExport(int i);
  void GerarGrupoRastro(int i);
  void GerarGrupoVeicProd(int i);
  void GerarGrupoMed(int i);
  void GerarGrupoArma(int i);
  void GerarGrupoComb(int i);
  void GerarGrupoCIDE(int i);
  void GerarGrupoEncerrante(int i);
  void GerarGrupoICMSComb(int i);
  void GerarGrupoICMSInter(int i);
  void GerarGrupoICMSCons(int i);
  void GerarGrupoImposto(int i);
  static bool CodigoANVISAValido(const std::string& codigo);

  void GerarGrupoICMS(int i);
  void GerarGrupoIPI(int i);
  void GerarGrupoII(int i);
  void GerarGrupoPIS(int i);
  void GerarGrupoPISST(int i);
  void GerarGrupoCOFINS(int i);
  void GerarGrupoCOFINSST(int i);
  void GerarGrupoISSQN(int i);
  void GerarGrupoICMSUFDest(int i);
  void GerarGrupoImpostoDevol(int i);

  void GerarGrupoTotal();
  void GerarGrupoICMSTot();
  void GerarGrupoISSQNtot();
  void GerarGrupoRetTrib();
  void GerarGrupoTransp();
  void GerarGrupoTransporta();
  void GerarGrupoRetTransp();
  void GerarGrupoVeicTransp();
  void GerarGrupoReboque();
  void GerarGrupoVol();
  void GerarGrupoCobr();

  void GerarGrupoPag();
  void GerarGrupoInfIntermed();
  void GerarGrupoInfAdic();
  void GerarGrupoExporta();
  void GerarGrupoCompra();
  void GerarGrupoCana();
  void GerarGrupoInfRespTec();

  void GerarInfNFeSupl();
  // Whether the Signature element is written, by GerarTagAssinatura and the signature values.
  bool GerarTagSignature() const;
  void GerarSignature();
  // The NFe element written from inicioNFe on still carries a valid signature of its infNFe.
  bool AssinaturaConfere(std::size_t inicioNFe) const;
  void GerarProtNFe();

  TNFe& nfe_;
  std::unique_ptr<frame::TGerador> gerador_;
  TGeradorOpcoes opcoes_;

  bool Usar_tcDe4 = false;
  std::string Versao;
  std::string ChaveNFe;
  TdfVersaoDF versaoDF_ = TdfVersaoDF::ve200;
  bool antes200_ = false;  // a stored version below 2.00 (1.10)
  std::size_t posicaoAssinatura_ = 0;
};

}  // namespace edoc::nfe
