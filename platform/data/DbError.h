// Errors of the data layer: dataset misuse and database errors with the server's message.
#pragma once

#include <string>

#include "platform/rtl/Exception.h"

namespace platform::data {

// A dataset used the wrong way (field not found, not in edit mode, bad table file ...).
class EDatabaseError : public platform::rtl::Exception {
 public:
  using Exception::Exception;
};

// An error reported by Firebird. Message() is the server's text; ErrorCode() the first status code
// (isc_... value, 0 when the client library itself failed) and SqlCode() the SQL code.
class EFirebirdError : public EDatabaseError {
 public:
  EFirebirdError(const std::string& message, long errorCode, int sqlCode, bool connectionLost = false)
      : EDatabaseError(message), errorCode_(errorCode), sqlCode_(sqlCode), connectionLost_(connectionLost) {}
  long ErrorCode() const { return errorCode_; }
  int SqlCode() const { return sqlCode_; }
  // The server was not reached: refused, no answer in time, unknown host (isc_network_error).
  bool NetworkError() const { return errorCode_ == 335544721L; }
  // The connection to the server is gone (network error, server or attachment shut down): the
  // statement's outcome is unknown, and for a commit whether it took place.
  bool ConnectionLost() const { return connectionLost_; }

 private:
  long errorCode_;
  int sqlCode_;
  bool connectionLost_;
};

// A row the server refused while a client dataset's changes were applied; Message() is the server's text.
class EReconcileError : public EDatabaseError {
 public:
  EReconcileError(const std::string& message, long errorCode) : EDatabaseError(message), errorCode_(errorCode) {}
  long ErrorCode() const { return errorCode_; }

 private:
  long errorCode_;
};

}  // namespace platform::data
