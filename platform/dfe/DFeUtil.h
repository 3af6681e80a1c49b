// Hashes, Base64 and random bytes for the e-document code, on OpenSSL. Data are byte strings.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace platform::dfe {

// Raw digests (20 and 32 bytes).
std::string SHA1(std::string_view dados);
std::string SHA256(std::string_view dados);

// Standard Base64 with padding, one line.
std::string EncodeBase64(std::string_view dados);
// Decodes Base64; blanks and line breaks are skipped. Raises EDFeSSLException on any other
// character outside the alphabet or on a bad length.
std::string DecodeBase64(std::string_view texto);
// The text, blanks and line breaks skipped, is non-empty well-formed Base64.
bool Base64Valido(std::string_view texto);

// Lower-case hexadecimal text of the bytes.
std::string BytesToHex(std::string_view dados);

// n bytes from the cryptographic generator; raises EDFeSSLException when it fails.
std::string RandomBytes(std::size_t n);

// Text of the OpenSSL errors queued on this thread (the queue is emptied), "; "-separated.
std::string ErrosOpenSSL();

}  // namespace platform::dfe
