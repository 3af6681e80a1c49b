// Errors of the signing and transport service: each library failure is turned into one of these
// once, with a message for the operator (UTF-8). Secrets never appear in a message.
#pragma once

#include <string>

#include "platform/rtl/Exception.h"

namespace platform::dfe {

// Base of every failure of the service.
class EDFeSSLException : public platform::rtl::Exception {
 public:
  using Exception::Exception;
};

// The certificate could not be loaded, or it lacks what the call needs.
class EDFeCertificadoException : public EDFeSSLException {
 public:
  using EDFeSSLException::EDFeSSLException;
};

// Signing failed, or a document to sign or check could not be read.
class EDFeAssinaturaException : public EDFeSSLException {
 public:
  using EDFeSSLException::EDFeSSLException;
};

// A schema file could not be found or compiled.
class EDFeSchemaException : public EDFeSSLException {
 public:
  using EDFeSSLException::EDFeSSLException;
};

// The HTTPS exchange failed: connection, TLS checks, time-out or an HTTP error status.
class EDFeHTTPException : public EDFeSSLException {
 public:
  using EDFeSSLException::EDFeSSLException;
};

}  // namespace platform::dfe
