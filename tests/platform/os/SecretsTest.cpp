/*
 * Checks that secrets survive being protected and read back, and that damaged values or unfit key
 * files are refused. An object is built on a key file path; Protect turns text into a prefixed
 * value, and Unprotect reverses it or raises ESecretError. Text without the prefix passes through
 * Unprotect unchanged. Each test keeps its keys in its own temporary directory.
 */
#include "platform/os/Secrets.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "tests/support/Raises.h"
#include "tests/support/TempDir.h"

namespace platform::os {
namespace {

using testsupport::TempDir;
using testsupport::WriteFile;

TEST(Secrets, RoundTripAndPlainValuesStoredEarlier) {
  TempDir dir;
  // Nothing here creates the cfg directory or the key; both must come into being through use of
  // the object.
  const std::string keyFile = (dir / "cfg" / "machine.key").string();
  auto p = NewSecretProtection(keyFile);
  for (const std::string& plain : {std::string(), std::string("senha123"), std::string("Token CSC ção €"),
                                  std::string(5000, 'x')}) {
    SCOPED_TRACE(plain.size());
    std::string stored = p->Protect(plain);
    EXPECT_TRUE(SecretProtection::IsProtected(stored));
    // An empty text would be found at position 0 of any string, so the empty case looks for the
    // byte 0x01 instead.
    EXPECT_EQ(stored.find(plain.empty() ? "\x01" : plain), std::string::npos);  // not in clear
    EXPECT_EQ(p->Unprotect(stored), plain);
  }
  EXPECT_NE(p->Protect("same"), p->Protect("same"));  // a fresh nonce each time
  EXPECT_EQ(p->Unprotect("senha antiga em claro"), "senha antiga em claro");
  EXPECT_FALSE(SecretProtection::IsProtected("senha antiga em claro"));

  struct stat st {};
  ASSERT_EQ(stat(keyFile.c_str(), &st), 0);
  // The mask drops the file type bits and leaves the permissions: read and write for the owner
  // only.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(st.st_size, 32);
  // A second object reads the same key.
  EXPECT_EQ(NewSecretProtection(keyFile)->Unprotect(p->Protect("x")), "x");
}

TEST(Secrets, TamperedValuesAreRefused) {
  TempDir dir;
  auto p = NewSecretProtection((dir / "machine.key").string());
  const std::string stored = p->Protect("senha do certificado");
  const std::string prefix = kProtectedPrefix;
  std::string flipped = stored;
  char& c = flipped[prefix.size() + 20];
  // Both letters are valid base64 and the new one always differs from the old, so the value still
  // decodes and has to be refused for its content.
  c = c == 'A' ? 'B' : 'A';
  // Cutting four characters removes a whole base64 group, so the rest is still well formed. AAAA
  // decodes to just three bytes, and the bare prefix to none.
  const std::string cases[] = {
      flipped,
      stored.substr(0, stored.size() - 4),  // cut short
      prefix + "!!!notbase64!!!",
      prefix,
      prefix + "AAAA",                      // shorter than nonce and tag
  };
  for (const auto& value : cases) {
    SCOPED_TRACE(value);
    EXPECT_RAISES(p->Unprotect(value), ESecretError, "Valor protegido inválido ou adulterado");
  }
  // A value protected on another machine (another key) is refused too.
  auto other = NewSecretProtection((dir / "other.key").string());
  EXPECT_RAISES(other->Unprotect(stored), ESecretError, "Valor protegido inválido ou adulterado");
}

TEST(Secrets, KeyFileMustBeTheOwnersAlone) {
  TempDir dir;
  const std::string open = (dir / "open.key").string();
  // The length is that of a real key, so the permissions are the only reason to refuse it.
  WriteFile(open, std::string(32, 'k'));
  // Set explicitly, because the mode of a newly written file depends on the umask.
  chmod(open.c_str(), 0644);
  EXPECT_RAISES(NewSecretProtection(open)->Protect("x"), ESecretError,
                "A chave da máquina " + open + " pode ser usada por outros usuários; o acesso deve ser só do dono");
  const std::string shortKey = (dir / "short.key").string();
  WriteFile(shortKey, "abc");
  // Here the permissions are right and only the length of three bytes is wrong, which keeps the
  // two errors apart.
  chmod(shortKey.c_str(), 0600);
  EXPECT_RAISES(NewSecretProtection(shortKey)->Protect("x"), ESecretError, "Chave da máquina inválida: " + shortKey);
  // A plain value needs no key at all.
  EXPECT_EQ(NewSecretProtection(open)->Unprotect("claro"), "claro");
}

}  // namespace
}  // namespace platform::os
