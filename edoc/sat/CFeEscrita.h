// Pieces the sale and the cancellation CF-e writers share: attribute texts, versions, the
// emitter's address and IE, the observation lists and the signature block.
#pragma once

#include <string>
#include <string_view>

#include "edoc/frame/TGerador.h"
#include "edoc/frame/TSignature.h"
#include "edoc/frame/dfAuxiliar.h"
#include "edoc/frame/dfConversao.h"
#include "edoc/sat/CFeDocumento.h"
#include "platform/rtl/Currency.h"
#include "platform/rtl/System.h"

namespace edoc::sat::escrita {

inline constexpr std::string_view kDeclaracaoXML = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";

// An attribute value as XML text: escaped, nothing in it can end the attribute or the tag.
std::string AtributoXML(std::string_view valor);
// A layout version with two decimals and a point, whatever the locale ("0.08").
std::string VersaoXML(platform::rtl::Currency versao);
std::string VersaoXML(double versao);
// The digits of the IE, padded on the right with blanks to 12 when shorter.
std::string IEComBrancos(std::string_view ie);

// Whether the option asks for the signature block of a document with these values.
bool GerarAssinatura(frame::TdfTagAssinatura opcao, const frame::TSignature& s);
// Sets the signature's reference to the document ("#CFe" + key), writes its block with the
// writer's indentation option and the CF-e's algorithms (RSA-SHA256, SHA-256) and appends it to g.
void EscreverAssinatura(frame::TGerador& g, frame::TSignature& s, std::string_view chave);

// Before the root element: the field writer gets the leaves the document was read with; answers
// where the document starts in g's text.
std::size_t AbrirDocumento(frame::TGerador& g, const TDocumentoCFe& doc);
// After infCFe: the signature block when escrever (the one read, as it stood, while its digest is
// the model's), then the root's end tag. A signature read over an infCFe that is no longer the one
// signed is taken out again, with an alert.
void FecharComAssinatura(frame::TGerador& g, const TDocumentoCFe& doc, frame::TSignature& s, std::string_view chave,
                         bool escrever, std::string_view raiz, std::size_t inicio);

// The emitter's address group; occ is the occurrence of its required-looking fields.
template <class TEndereco>
void EscreverEnderEmit(frame::TGerador& g, const TEndereco& e, bool ajustarNro, int occ) {
  using frame::TdfTipoCampo;
  g.wGrupo("enderEmit", "C05");
  g.wCampo(TdfTipoCampo::tcStr, "C06", "xLgr", 2, 60, occ, e.xLgr, "Logradouro");
  g.wCampo(TdfTipoCampo::tcStr, "C07", "nro", 1, 60, occ, frame::AjustarNumeroEndereco(ajustarNro, e.nro),
           "Número");
  g.wCampo(TdfTipoCampo::tcStr, "C08", "xCpl", 1, 60, 0, e.xCpl, "Complemento");
  g.wCampo(TdfTipoCampo::tcStr, "C09", "xBairro", 2, 60, occ, e.xBairro, "Bairro");
  g.wCampo(TdfTipoCampo::tcStr, "C10", "xMun", 2, 60, occ, e.xMun, "Município");
  g.wCampo(TdfTipoCampo::tcInt, "C11", "CEP", 8, 8, occ, e.CEP, "CEP");
  g.wGrupo("/enderEmit");
}

// The obsFisco entries: an alert past 10 (all are still written), each with its trimmed xCampo
// attribute (alerts past 20 characters and when empty) and its xTexto.
template <class TLista>
void EscreverObsFisco(frame::TGerador& g, const TLista& lista, std::string_view idLista, std::string_view idCampo,
                      std::string_view idTexto) {
  using frame::TdfTipoCampo;
  if (lista.Count() > 10)
    g.wAlerta(idLista, "obsFisco", "Observação do Fisco",
              "Número de ocorrências maior que o máximo permitido - Máximo 10");
  for (const auto& obs : lista) {
    const std::string campo = platform::rtl::Trim(obs.xCampo);
    g.wGrupo("obsFisco xCampo=\"" + AtributoXML(campo) + "\"", idCampo);
    if (platform::rtl::Length(campo) > 20)
      g.wAlerta(idCampo, "xCampo", "Identificação do campo", "Tamanho maior que o máximo permitido");
    else if (campo.empty())
      g.wAlerta(idCampo, "xCampo", "Identificação do campo", "Nenhum valor informado");
    g.wCampo(TdfTipoCampo::tcStr, idTexto, "xTexto", 1, 60, 1, obs.xTexto, "Conteúdo do campo");
    g.wGrupo("/obsFisco");
  }
}

}  // namespace edoc::sat::escrita
