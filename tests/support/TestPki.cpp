/*
 * Builds a set of test keys and certificates with the openssl program, once per process, and
 * returns their paths. Get makes a CA, then a server and a client certificate signed by it, then
 * an expired client certificate, a server certificate for another host name and one from a second
 * CA. The order matters, since the expired certificate reuses the client's request, key and
 * extension file. The files live in a static temporary folder, so the paths outlast the call.
 */
#include "tests/support/TestPki.h"

#include <memory>
#include <mutex>

#include "tests/support/RunProgram.h"
#include "tests/support/TempDir.h"

namespace testsupport {

namespace {

std::string Trim(std::string s) {
  while (!s.empty() && (s.back() == '\n' || s.back() == '\r' || s.back() == ' ')) s.pop_back();
  return s;
}

// Self-signed, with the key left unencrypted (-nodes) so that later openssl calls need no password
// to sign with it.
void MakeCa(const std::string& dir, const std::string& name, const std::string& cn) {
  RunProgramOrThrow({"openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", dir + "/" + name + ".key",
                     "-out", dir + "/" + name + ".pem", "-days", "3650", "-subj", "/C=BR/O=Lumivendo Teste/CN=" + cn,
                     "-addext", "basicConstraints=critical,CA:TRUE", "-addext", "keyUsage=critical,keyCertSign,cRLSign"});
}

void MakeSigned(const std::string& dir, const std::string& ca, const std::string& name, const std::string& subject,
                const std::string& extensions) {
  // The file stays in the folder after signing; client.ext is read again for the expired
  // certificate.
  WriteFile(dir + "/" + name + ".ext", extensions);
  RunProgramOrThrow({"openssl", "req", "-newkey", "rsa:2048", "-nodes", "-keyout", dir + "/" + name + ".key", "-out",
                     dir + "/" + name + ".csr", "-subj", subject});
  RunProgramOrThrow({"openssl", "x509", "-req", "-in", dir + "/" + name + ".csr", "-CA", dir + "/" + ca + ".pem",
                     "-CAkey", dir + "/" + ca + ".key", "-CAcreateserial", "-out", dir + "/" + name + ".pem", "-days",
                     "825", "-sha256", "-extfile", dir + "/" + name + ".ext"});
}

}  // namespace

const TestPki& TestPki::Get() {
  static std::unique_ptr<TempDir> dir;
  static TestPki pki;
  static std::once_flag once;
  // If a step throws, call_once leaves the flag unset, so the next Get starts over in a new
  // folder.
  std::call_once(once, [] {
    dir = std::make_unique<TempDir>();
    const std::string d = dir->Path().string();
    pki.folder = d;
    MakeCa(d, "ca", "AC Teste Lumivendo");
    MakeSigned(d, "ca", "server", "/C=BR/CN=localhost",
               "subjectAltName=DNS:localhost,IP:127.0.0.1\nextendedKeyUsage=serverAuth\n");
    // The same CNPJ goes into the alternative name here and after the colon of the CN below, so
    // code reading either finds one value.
    const std::string clientExt =
        "subjectAltName=otherName:2.16.76.1.3.3;PRINTABLESTRING:" + pki.clientCnpj +
        "\nextendedKeyUsage=clientAuth,emailProtection\nkeyUsage=digitalSignature,nonRepudiation,keyEncipherment\n";
    MakeSigned(d, "ca", "client", "/C=BR/O=ICP-Brasil/CN=" + pki.clientName + ":" + pki.clientCnpj, clientExt);
    RunProgramOrThrow({"openssl", "pkcs12", "-export", "-in", d + "/client.pem", "-inkey", d + "/client.key",
                       "-certfile", d + "/ca.pem", "-out", d + "/client.pfx", "-passout", "pass:" + pki.clientPassword});
    // The same key and certificate again, packed with the older algorithms that -legacy selects.
    RunProgramOrThrow({"openssl", "pkcs12", "-export", "-legacy", "-in", d + "/client.pem", "-inkey",
                       d + "/client.key", "-out", d + "/client-legacy.pfx", "-passout", "pass:" + pki.clientPassword});
    pki.clientSerial = Trim(RunProgramOrThrow({"openssl", "x509", "-in", d + "/client.pem", "-noout", "-serial"}));
    // Output such as serial=1A2B leaves 1A2B; without an '=', npos + 1 is 0 and the text stays
    // whole.
    pki.clientSerial = pki.clientSerial.substr(pki.clientSerial.find('=') + 1);

    // Expired: issued by `openssl ca`, which takes explicit dates.
    WriteFile(d + "/index.txt", "");
    WriteFile(d + "/serial", "1000\n");
    // The policy asks only for a commonName, and copy_extensions=none means that the extensions
    // come from -extfile alone.
    WriteFile(d + "/ca.cnf",
              "[ca]\ndefault_ca=d\n[d]\ndatabase=" + d + "/index.txt\nnew_certs_dir=" + d + "\nserial=" + d +
                  "/serial\ndefault_md=sha256\npolicy=p\nunique_subject=no\ncopy_extensions=none\n[p]\ncommonName=supplied\n");
    RunProgramOrThrow({"openssl", "ca", "-batch", "-config", d + "/ca.cnf", "-cert", d + "/ca.pem", "-keyfile",
                       d + "/ca.key", "-in", d + "/client.csr", "-out", d + "/expired.pem", "-startdate",
                       "20200101000000Z", "-enddate", "20200201000000Z", "-notext", "-extfile", d + "/client.ext"});
    RunProgramOrThrow({"openssl", "pkcs12", "-export", "-in", d + "/expired.pem", "-inkey", d + "/client.key", "-out",
                       d + "/expired.pfx", "-passout", "pass:" + pki.clientPassword});

    MakeSigned(d, "ca", "wrongname", "/C=BR/CN=outro.exemplo",
               "subjectAltName=DNS:outro.exemplo\nextendedKeyUsage=serverAuth\n");
    MakeCa(d, "otherca", "AC Desconhecida");
    // Same subject and extensions as the first server certificate, but signed by a CA that ca.pem
    // does not vouch for.
    MakeSigned(d, "otherca", "otherserver", "/C=BR/CN=localhost",
               "subjectAltName=DNS:localhost,IP:127.0.0.1\nextendedKeyUsage=serverAuth\n");

    pki.caCert = d + "/ca.pem";
    pki.serverCert = d + "/server.pem";
    pki.serverKey = d + "/server.key";
    pki.clientCert = d + "/client.pem";
    pki.clientKey = d + "/client.key";
    pki.clientPfx = d + "/client.pfx";
    pki.clientPfxLegacy = d + "/client-legacy.pfx";
    pki.expiredPfx = d + "/expired.pfx";
    pki.wrongNameCert = d + "/wrongname.pem";
    pki.wrongNameKey = d + "/wrongname.key";
    pki.otherCaCert = d + "/otherca.pem";
    pki.otherServerCert = d + "/otherserver.pem";
    pki.otherServerKey = d + "/otherserver.key";
  });
  return pki;
}

}  // namespace testsupport
