/*
 * Turns byte strings into digests, Base64, hexadecimal and random bytes, and collects OpenSSL's
 * queued errors as text. Strict and yes-or-no decoding share one routine, Decodificar, so
 * DecodeBase64 and Base64Valido agree on which symbols and padding are well formed and differ only
 * on blank input. Failures in decoding or random generation surface as EDFeSSLException. No state
 * is kept here between calls; the error queue belongs to OpenSSL.
 */
#include "platform/dfe/DFeUtil.h"

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <openssl/sha.h>

#include "platform/dfe/DFeSSLErros.h"

namespace platform::dfe {

namespace {

// Position is the symbol's value, so this order must stay the inverse of ValorBase64.
constexpr char kAlfabeto[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int ValorBase64(unsigned char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

bool EhBranco(unsigned char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Decodes into out; false on a character outside the alphabet, misplaced padding or bad length.
bool Decodificar(std::string_view texto, std::string& out) {
  out.clear();
  out.reserve(texto.size() * 3 / 4);
  // acc gathers six bits per symbol and bits counts those not yet written out. Older bits shift
  // off the top harmlessly, since the mask takes only the newest whole byte. "TWE=" gives 19, 22,
  // 4: after W, 12 bits yield 0x4D; after E, 10 bits yield 0x61, and the two left over are
  // dropped.
  unsigned int acc = 0;
  int bits = 0;
  int simbolos = 0;
  int padding = 0;
  for (unsigned char c : texto) {
    if (EhBranco(c)) continue;
    if (c == '=') {
      ++padding;
      ++simbolos;
      continue;
    }
    if (padding > 0) return false;  // data after padding
    const int v = ValorBase64(c);
    if (v < 0) return false;
    ++simbolos;
    acc = (acc << 6) | static_cast<unsigned int>(v);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out.push_back(static_cast<char>((acc >> bits) & 0xFF));
    }
  }
  // Padding counts as symbols, so "TWE" fails on length and "T===" on its three signs. Empty text
  // passes.
  if (simbolos % 4 != 0 || padding > 2) return false;
  return true;
}

}  // namespace

std::string SHA1(std::string_view dados) {
  unsigned char md[SHA_DIGEST_LENGTH];
  ::SHA1(reinterpret_cast<const unsigned char*>(dados.data()), dados.size(), md);
  // The explicit length keeps zero bytes inside the digest.
  return std::string(reinterpret_cast<char*>(md), sizeof md);
}

std::string SHA256(std::string_view dados) {
  unsigned char md[SHA256_DIGEST_LENGTH];
  ::SHA256(reinterpret_cast<const unsigned char*>(dados.data()), dados.size(), md);
  return std::string(reinterpret_cast<char*>(md), sizeof md);
}

std::string EncodeBase64(std::string_view dados) {
  std::string out;
  out.reserve((dados.size() + 2) / 3 * 4);
  std::size_t i = 0;
  const auto* p = reinterpret_cast<const unsigned char*>(dados.data());
  // Written as i + 2 because size() - 2 would wrap around on inputs under two bytes.
  for (; i + 2 < dados.size(); i += 3) {
    const unsigned int v = (p[i] << 16) | (p[i + 1] << 8) | p[i + 2];
    out.push_back(kAlfabeto[(v >> 18) & 63]);
    out.push_back(kAlfabeto[(v >> 12) & 63]);
    out.push_back(kAlfabeto[(v >> 6) & 63]);
    out.push_back(kAlfabeto[v & 63]);
  }
  const std::size_t resto = dados.size() - i;
  if (resto == 1) {
    // A lone byte fills two symbols, the low four bits zero: 0x4D becomes "TQ==".
    const unsigned int v = p[i] << 16;
    out.push_back(kAlfabeto[(v >> 18) & 63]);
    out.push_back(kAlfabeto[(v >> 12) & 63]);
    out += "==";
  } else if (resto == 2) {
    const unsigned int v = (p[i] << 16) | (p[i + 1] << 8);
    out.push_back(kAlfabeto[(v >> 18) & 63]);
    out.push_back(kAlfabeto[(v >> 12) & 63]);
    out.push_back(kAlfabeto[(v >> 6) & 63]);
    out.push_back('=');
  }
  return out;
}

std::string DecodeBase64(std::string_view texto) {
  std::string out;
  if (!Decodificar(texto, out)) throw EDFeSSLException("Texto Base64 inválido");
  return out;
}

bool Base64Valido(std::string_view texto) {
  std::string out;
  // Decodificar accepts blank text as zero bytes, so emptiness is tested apart.
  bool vazio = true;
  for (unsigned char c : texto)
    if (!EhBranco(c)) vazio = false;
  return !vazio && Decodificar(texto, out);
}

std::string BytesToHex(std::string_view dados) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(dados.size() * 2);
  // Unsigned, so bytes from 0x80 up cannot give a negative index.
  for (unsigned char c : dados) {
    out.push_back(kHex[c >> 4]);
    out.push_back(kHex[c & 15]);
  }
  return out;
}

std::string RandomBytes(std::size_t n) {
  std::string out(n, '\0');
  if (n > 0 && RAND_bytes(reinterpret_cast<unsigned char*>(out.data()), static_cast<int>(n)) != 1)
    throw EDFeSSLException("Falha do gerador de números aleatórios");
  return out;
}

std::string ErrosOpenSSL() {
  std::string r;
  char buf[256];
  // Each call removes the oldest error and zero means the queue is empty, so a later failure won't
  // report these again.
  while (unsigned long e = ERR_get_error()) {
    ERR_error_string_n(e, buf, sizeof buf);
    if (!r.empty()) r += "; ";
    r += buf;
  }
  return r;
}

}  // namespace platform::dfe
