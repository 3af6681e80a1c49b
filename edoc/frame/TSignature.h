// The four values of an enveloped XML signature of one signed element, and the Signature element
// written from them (after the signed element) when a document is written again with its signature.
#pragma once

#include <string>

#include "edoc/frame/TGerador.h"

namespace platform::dfe {
class XmlElemento;
}

namespace edoc::frame {

class TSignature {
 public:
  TSignature() = default;
  TSignature(const TSignature&) = delete;
  TSignature& operator=(const TSignature&) = delete;

  std::string URI;             // "#" + the signed element's Id, written unchanged
  std::string DigestValue;     // Base64
  std::string SignatureValue;  // Base64
  std::string X509Certificate; // Base64 DER
  // The algorithms written: RSA-SHA1 with SHA-1 digests (NF-e and its events), or RSA-SHA256
  // with SHA-256 digests (the CF-e's).
  bool SHA256 = false;
  TGerador Gerador;

  void Clear();
  // Clear empties and Assign copies the four values; the writer is left as it is.
  void Assign(const TSignature& Source);
  // Writes the Signature element into Gerador.ArquivoFormatoXML (emptied first), never indented
  // so that SignedInfo keeps the canonical form that was signed. True when no alert was raised.
  // A value holding anything but Base64 characters (blanks are dropped) raises an alert and is
  // written escaped.
  bool GerarXML();
  // Takes the four values from a Signature element of a parsed text, whatever its prefix: the URI
  // of its first Reference and the texts of the first DigestValue, SignatureValue and
  // X509Certificate, trimmed.
  void Ler(const platform::dfe::XmlElemento& Signature);
};

}  // namespace edoc::frame
