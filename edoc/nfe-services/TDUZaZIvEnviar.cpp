// Sending and consulting of the NF-e component, through its web-service holder.
#include "edoc/nfe-services/NFeWebServices.h"
#include "edoc/nfe-services/TDUZaZIv.h"

namespace edoc::nfe_services {

TWebServices& TDUZaZIv::WebServices() {
  // Created on first use and then kept, so later calls reach the same service objects and the
  // answers stored in them.
  if (!webServices_) webServices_ = std::make_unique<TWebServices>(*this);
  return *webServices_;
}

bool TDUZaZIv::Enviar(long long lote, bool imprimir, bool sincrono, bool zipado) {
  return Enviar(std::to_string(lote), imprimir, sincrono, zipado);
}

bool TDUZaZIv::Enviar(const std::string& lote, bool imprimir, bool sincrono, bool zipado) {
  // Cleared before the checks, so that a lot refused below does not leave the answer of an earlier
  // sending in place.
  WebServices().Enviar().Clear();
  WebServices().Retorno().Clear();
  // A handled error still stops here: nothing is signed or sent.
  if (NotasFiscais().Count() <= 0) {
    GerarException("ERRO: Nenhuma NF-e adicionada ao Lote");
    return false;
  }
  if (NotasFiscais().Count() > 50) {
    GerarException("ERRO: Conjunto de NF-e transmitidas (máximo de 50 NF-e) excedido. Quantidade atual: " +
                   std::to_string(NotasFiscais().Count()));
    return false;
  }
  // Signing comes before validation, and both before Envia, which is handed the lot number and
  // flags but no documents.
  NotasFiscais().Assinar();
  NotasFiscais().Validar();
  const bool resultado = WebServices().Envia(lote, sincrono, zipado);
  if (resultado && imprimir && DANFE()) {
    for (int i = 0; i < NotasFiscais().Count(); ++i) {
      NotaFiscal& n = *NotasFiscais().Items(i);
      // Unconfirmed documents are skipped: an accepted lot of 3 with 1 unconfirmed prints 2.
      if (n.Confirmada()) DANFE()->ImprimirDANFE(&n.NFe());
    }
  }
  return resultado;
}

bool TDUZaZIv::Consultar(const std::string& chave, bool extrairEventos) {
  if (NotasFiscais().Count() <= 0 && chave.empty()) {
    GerarException("ERRO: Nenhuma Nota Fiscal Eletrônica ou Chave Informada!");
    return false;
  }
  TNFeConsulta& consulta = WebServices().Consulta();
  if (!chave.empty()) {
    // A given key wins over the loaded documents, which are dropped from the component here.
    NotasFiscais().Clear();
    consulta.SetNFeChave(chave);
    consulta.SetExtrairEventos(extrairEventos);
    return consulta.Executar();
  }
  bool todas = true;
  for (int i = 0; i < NotasFiscais().Count(); ++i) {
    consulta.SetNFeChave(NotasFiscais().Items(i)->NumID());
    consulta.SetExtrairEventos(extrairEventos);
    // A false result is only remembered, so the remaining documents are still consulted.
    if (!consulta.Executar()) todas = false;
  }
  return todas;
}

}  // namespace edoc::nfe_services
