/*
 * Encrypts short texts for storage with AES-256-GCM and gives them back only when their
 * authentication tag matches. Protect and Unprotect share one byte layout (nonce, cipher text,
 * tag), carried as Base64 behind a prefix, and one key that Key loads at the first need and keeps
 * in memory. That key comes from a file which LoadOrCreateKey makes when it is absent and
 * otherwise checks for type, owner and mode before reading. Failures of the cipher, the encoding
 * or the key file surface as ESecretError.
 */
#include "platform/os/Secrets.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <memory>

#include "platform/rtl/SysUtils.h"

namespace platform::os {

namespace {

// These sizes fix the stored layout: changing one makes the values already stored unreadable.
constexpr std::size_t kKeySize = 32, kNonceSize = 12, kTagSize = 16;
const char* const kTampered = "Valor protegido inválido ou adulterado";

// Reads errno at the moment of the call, so any cleanup that can change errno must save and
// restore it first.
std::string ErrnoText() { return platform::rtl::SysErrorMessage(errno); }

std::string Base64Encode(const std::string& bytes) {
  // Four characters for every three bytes begun, plus one for the zero byte EVP_EncodeBlock writes
  // at the end: 28 bytes need 40 + 1, and the resize drops the extra one.
  std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
  int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                          reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
  out.resize(static_cast<std::size_t>(n));
  return out;
}

bool Base64Decode(const std::string& text, std::string& bytes) {
  if (text.empty() || text.size() % 4 != 0) return false;
  // EVP_DecodeBlock tolerates white space around the text; this check keeps the accepted form
  // strict.
  for (char c : text)
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '/' || c == '=')) return false;
  std::string out(text.size() / 4 * 3, '\0');
  int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                          reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
  if (n < 0) return false;
  // EVP_DecodeBlock counts padding as zero bytes: "QUI=" gives n = 3, and taking off one "="
  // leaves the true 2 bytes.
  std::size_t pad = text.size() >= 2 && text[text.size() - 2] == '=' ? 2 : text.back() == '=' ? 1 : 0;
  out.resize(static_cast<std::size_t>(n) - pad);
  bytes = out;
  return true;
}

std::string DefaultKeyFile() {
  const char* env = std::getenv("QUENRIVOSA_KEY_FILE");
  // A variable that is set but empty counts as not set, here and for the folder below.
  if (env != nullptr && *env != '\0') return env;
  const char* config = std::getenv("XDG_CONFIG_HOME");
  std::string base;
  if (config != nullptr && *config != '\0') {
    base = config;
  } else {
    const char* home = std::getenv("HOME");
    base = std::string(home != nullptr ? home : "/tmp") + "/.config";
  }
  return base + "/Lumivendo-e/machine.key";
}

// Reads the key, or makes it when the file does not exist yet.
std::string LoadOrCreateKey(const std::string& path) {
  std::string dir = rtl::ExtractFileDir(path);
  if (!dir.empty() && !rtl::DirectoryExists(dir)) {
    rtl::ForceDirectories(dir);
    chmod(dir.c_str(), 0700);
  }
  // O_EXCL lets a single process create the file; when it already exists the call fails with
  // EEXIST and the code goes on to read it, so an existing key is not overwritten.
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd >= 0) {
    unsigned char key[kKeySize];
    bool ok = RAND_bytes(key, sizeof key) == 1 && write(fd, key, sizeof key) == static_cast<ssize_t>(sizeof key) &&
              fsync(fd) == 0;
    // close and unlink may change errno, so the cause of the failure is kept for the message. The
    // unlink matters: a partly written file left behind would be taken for the key on the next
    // run.
    int err = errno;
    close(fd);
    if (!ok) {
      unlink(path.c_str());
      errno = err;
      throw ESecretError("Não foi possível criar a chave da máquina " + path + ": " + ErrnoText());
    }
    return std::string(reinterpret_cast<char*>(key), sizeof key);
  }
  if (errno != EEXIST) throw ESecretError("Não foi possível criar a chave da máquina " + path + ": " + ErrnoText());
  fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) throw ESecretError("Não foi possível ler a chave da máquina " + path + ": " + ErrnoText());
  struct stat st {};
  // The check is made on the open descriptor, not on the path, so it concerns the very file that
  // is read next. Mode 0640 fails, for example, because 0640 & 077 is not zero.
  fstat(fd, &st);
  if (!S_ISREG(st.st_mode) || st.st_uid != geteuid() || (st.st_mode & 077) != 0) {
    close(fd);
    throw ESecretError("A chave da máquina " + path + " pode ser usada por outros usuários; o acesso deve ser só do dono");
  }
  // One byte more than a key is asked for, so a longer file shows itself: it reads 33 bytes
  // instead of 32 and is refused.
  char key[kKeySize + 1];
  ssize_t n = read(fd, key, sizeof key);
  close(fd);
  if (n != static_cast<ssize_t>(kKeySize)) throw ESecretError("Chave da máquina inválida: " + path);
  return std::string(key, kKeySize);
}

struct CipherDeleter {
  void operator()(EVP_CIPHER_CTX* c) const { EVP_CIPHER_CTX_free(c); }
};
using Cipher = std::unique_ptr<EVP_CIPHER_CTX, CipherDeleter>;

class AesGcmProtection : public SecretProtection {
 public:
  explicit AesGcmProtection(std::string keyFile) : keyFile_(std::move(keyFile)) {}

  std::string Protect(const std::string& plain) override {
    const std::string& key = Key();
    unsigned char nonce[kNonceSize];
    // GCM breaks down if a nonce repeats under the same key, hence a new random one for each
    // value.
    if (RAND_bytes(nonce, sizeof nonce) != 1) throw ESecretError("Falha ao gerar números aleatórios");
    Cipher ctx(EVP_CIPHER_CTX_new());
    // GCM keeps the length of the text: 5 bytes make 12 + 5 + 16 = 33, which is 44 Base64
    // characters and 51 with the prefix.
    std::string out(kNonceSize + plain.size() + kTagSize, '\0');
    auto* o = reinterpret_cast<unsigned char*>(out.data());
    std::copy(nonce, nonce + kNonceSize, o);
    int len = 0, fin = 0;
    // The cipher is chosen first, then the nonce length, and only then are key and nonce given.
    // The tag can be fetched only after EVP_EncryptFinal_ex.
    if (!ctx || EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1 ||
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, kNonceSize, nullptr) != 1 ||
        EVP_EncryptInit_ex(ctx.get(), nullptr, nullptr, reinterpret_cast<const unsigned char*>(key.data()), nonce) != 1 ||
        EVP_EncryptUpdate(ctx.get(), o + kNonceSize, &len, reinterpret_cast<const unsigned char*>(plain.data()),
                          static_cast<int>(plain.size())) != 1 ||
        EVP_EncryptFinal_ex(ctx.get(), o + kNonceSize + len, &fin) != 1 ||
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, kTagSize, o + kNonceSize + plain.size()) != 1)
      throw ESecretError("Falha ao proteger o valor");
    return kProtectedPrefix + Base64Encode(out);
  }

  std::string Unprotect(const std::string& stored) override {
    // A value without the prefix returns before the key is touched, so reading clear values
    // neither needs nor creates a key file.
    if (!IsProtected(stored)) return stored;
    std::string bytes;
    if (!Base64Decode(stored.substr(std::string(kProtectedPrefix).size()), bytes) ||
        bytes.size() < kNonceSize + kTagSize)
      throw ESecretError(kTampered);
    const std::string& key = Key();
    const auto* b = reinterpret_cast<const unsigned char*>(bytes.data());
    std::size_t textSize = bytes.size() - kNonceSize - kTagSize;
    std::string plain(textSize, '\0');
    unsigned char tag[kTagSize];
    std::copy(b + kNonceSize + textSize, b + bytes.size(), tag);
    Cipher ctx(EVP_CIPHER_CTX_new());
    int len = 0, fin = 0;
    // The tag must be set before EVP_DecryptFinal_ex, which compares it. Until that succeeds plain
    // holds unverified text, so it is returned only afterwards; a wrong key and an altered value
    // end in the same error.
    bool ok = ctx && EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
              EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, kNonceSize, nullptr) == 1 &&
              EVP_DecryptInit_ex(ctx.get(), nullptr, nullptr, reinterpret_cast<const unsigned char*>(key.data()), b) == 1 &&
              EVP_DecryptUpdate(ctx.get(), reinterpret_cast<unsigned char*>(plain.data()), &len, b + kNonceSize,
                                static_cast<int>(textSize)) == 1 &&
              EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, kTagSize, tag) == 1 &&
              EVP_DecryptFinal_ex(ctx.get(), reinterpret_cast<unsigned char*>(plain.data()) + len, &fin) == 1;
    if (!ok) throw ESecretError(kTampered);
    return plain;
  }

 private:
  const std::string& Key() {
    // A failed load throws and leaves key_ empty, so the next call tries the file again.
    if (key_.empty()) key_ = LoadOrCreateKey(keyFile_);
    return key_;
  }

  std::string keyFile_;
  std::string key_;
};

}  // namespace

bool SecretProtection::IsProtected(const std::string& stored) { return stored.rfind(kProtectedPrefix, 0) == 0; }

std::unique_ptr<SecretProtection> NewSecretProtection(const std::string& keyFile) {
  return std::make_unique<AesGcmProtection>(keyFile);
}

SecretProtection* SecretProtection::Default() {
  // The path is worked out once, at the first call; later changes of the environment have no
  // effect.
  static AesGcmProtection protection(DefaultKeyFile());
  return &protection;
}

}  // namespace platform::os
