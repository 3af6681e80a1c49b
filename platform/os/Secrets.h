// Secrets kept in settings files (certificate and proxy passwords, tokens, activation codes) are
// stored protected: AES-256-GCM under a key of this machine. A protected value is the text
// "LVENC1:" followed by Base64 of nonce, cipher text and tag; any other value is one stored
// earlier in clear and is read as it stands.
#pragma once

#include <memory>
#include <string>

#include "platform/rtl/Exception.h"

namespace platform::os {

// A protected value that does not decrypt (altered, cut, or made on another machine), or a
// machine key that cannot be made or read.
class ESecretError : public rtl::Exception {
 public:
  using Exception::Exception;
};

inline constexpr const char* kProtectedPrefix = "LVENC1:";

class SecretProtection {
 public:
  virtual ~SecretProtection() = default;
  // The protected form of plain (a fresh random nonce each time). Raises ESecretError.
  virtual std::string Protect(const std::string& plain) = 0;
  // The plain text of a stored value: decrypted when protected, else the value itself.
  // Raises ESecretError "Valor protegido inválido ou adulterado" rather than return garbage.
  virtual std::string Unprotect(const std::string& stored) = 0;

  static bool IsProtected(const std::string& stored);
  // The machine key is the file QUENRIVOSA_KEY_FILE, by default
  // $XDG_CONFIG_HOME/Lumivendo-e/machine.key (~/.config/...): 32 random bytes, mode 0600, made
  // on first use. A key file that others can read or write is refused.
  static SecretProtection* Default();
};

class SecretProtectionWrapper : public SecretProtection {
 public:
  explicit SecretProtectionWrapper(SecretProtection* target) : target_(target) {}
  std::string Protect(const std::string& plain) override { return target_->Protect(plain); }
  std::string Unprotect(const std::string& stored) override { return target_->Unprotect(stored); }

 private:
  SecretProtection* target_;
};

// Protection under the key held in keyFile (made there on first use).
std::unique_ptr<SecretProtection> NewSecretProtection(const std::string& keyFile);

}  // namespace platform::os
