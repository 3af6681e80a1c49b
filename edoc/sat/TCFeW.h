// Writes a TCFe as CF-e XML in one of two forms: the application form (only what the point of
// sale supplies, what the SAT or MF-e receives; the device adds the rest, signs and returns it)
// and the complete form (every element of the model). The writer never refuses a model: sizes,
// occurrences, invalid codes and list limits become lines of Gerador().ListaDeAlertas.
#pragma once

#include <memory>
#include <string>

#include "edoc/frame/dfConversao.h"
#include "edoc/sat/TCFe.h"

namespace edoc::frame {
class TGerador;
}

namespace edoc::sat {

// Options of the CF-e writers (not the field writer's options of the same name).
struct TGeradorOpcoes {
  bool AjustarTagNro = true;  // pad 1- or 2-digit address numbers with zeros to 3 digits
  bool GerarTagIPIparaNaoTributado = true;
  bool GerarTXTSimultaneamente = false;
  bool NormatizarMunicipios = false;
  frame::TdfTagAssinatura GerarTagAssinatura = frame::TdfTagAssinatura::taSomenteSeAssinada;
  std::string PathArquivoMunicipios;
  bool ValidarInscricoes = false;
  bool ValidarListaServicos = false;  // check cListServ against the service-code list
};

}  // namespace edoc::sat

namespace edoc::sat::cfe {

class TCFeW {
 public:
  // Binds the writer to the model, which stays the caller's.
  explicit TCFeW(TCFe& AOwner);
  ~TCFeW();
  TCFeW(const TCFeW&) = delete;
  TCFeW& operator=(const TCFeW&) = delete;

  frame::TGerador& Gerador() { return *gerador_; }
  TCFe& CFe() { return cfe_; }
  TGeradorOpcoes& Opcoes() { return opcoes_; }

  // Writes the document into Gerador().ArquivoFormatoXML (emptied first; no XML declaration).
  // Sets every item's indRegra from EhCombustivel and, when the signature is written, the
  // signature's URI. True when no alert was raised; the XML is complete either way.
  bool GerarXml(bool ApenasTagsAplicacao);
  // The digits of infCFe.ID followed by "-cfe.xml".
  std::string ObterNomeArquivo() const;

 private:
  void GerarIde();
  void GerarEmit();
  void GerarDest();
  void GerarEntrega();
  void GerarDet();
  void GerarProd(TDetCollectionItem& det);
  void GerarImposto(const TDetCollectionItem& det);
  void GerarICMS(const TImposto& imposto);
  void GerarPIS(const TPIS& pis);
  void GerarPISST(const TPISST& pisst);
  void GerarCOFINS(const TCOFINS& cofins);
  void GerarCOFINSST(const TCOFINSST& cofinsst);
  void GerarISSQN(const TISSQN& issqn);
  void GerarTotal();
  void GerarPgto();
  void GerarInfAdic();

  TCFe& cfe_;
  std::unique_ptr<frame::TGerador> gerador_;
  TGeradorOpcoes opcoes_;
  bool ApenasTagsAplicacao_ = false;
};

}  // namespace edoc::sat::cfe

namespace edoc::sat {
using cfe::TCFeW;
}  // namespace edoc::sat
