/*
 * Runs a private cupsd for a test: the constructor lays out the folders, writes the configuration
 * and the PPD, starts the daemon and waits for its port, and only then sets CUPS_SERVER. The queue
 * methods run the CUPS command-line tools, which find this daemon through that variable. A queue's
 * name also names its output file, and that is how the wait knows which file to look at.
 */
#include "tests/support/CupsLocal.h"

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <system_error>
#include <thread>

#include <sys/stat.h>
#include <unistd.h>

namespace testsupport {

namespace fs = std::filesystem;

namespace {

void Gravar(const fs::path& arquivo, const std::string& texto) {
  std::ofstream out(arquivo, std::ios::binary);
  out << texto;
  // A failed open leaves the stream in error too, so this one test covers both the open and the
  // insertion.
  if (!out) throw std::runtime_error("cannot write " + arquivo.string());
}

// The PDF passes the page filter (copies, pages) and reaches the file as it came.
const char* const kPPD = R"PPD(*PPD-Adobe: "4.3"
*FormatVersion: "4.3"
*FileVersion: "1.0"
*LanguageVersion: English
*LanguageEncoding: ISOLatin1
*PCFileName: "ARQUIVO.PPD"
*Manufacturer: "Teste"
*Product: "(Arquivo)"
*ModelName: "Arquivo PDF"
*ShortNickName: "Arquivo PDF"
*NickName: "Arquivo PDF"
*PSVersion: "(3010.000) 0"
*LanguageLevel: "3"
*ColorDevice: False
*DefaultColorSpace: Gray
*FileSystem: False
*Throughput: "1"
*LandscapeOrientation: Plus90
*TTRasterizer: Type42
*cupsFilter: "application/vnd.cups-pdf 0 -"
*OpenUI *PageSize/Media Size: PickOne
*DefaultPageSize: A4
*PageSize A4/A4: "<</PageSize[595 842]>>setpagedevice"
*CloseUI: *PageSize
*DefaultImageableArea: A4
*ImageableArea A4: "0 0 595 842"
*DefaultPaperDimension: A4
*PaperDimension A4: "595 842"
)PPD";

}  // namespace

TCupsLocal::TCupsLocal() {
  const char* cupsd = "/usr/sbin/cupsd";
  if (::access(cupsd, X_OK) != 0) throw std::runtime_error("cupsd is not installed (package cups; scripts/setup)");
  pasta_ = fs::temp_directory_path() / "cups";
  for (const char* sub : {"etc", "spool", "tmp", "cache", "run", "log", "saida"}) fs::create_directories(pasta_ / sub);
  // The daemon runs the page filter as its own user when started as root: it must reach the folders.
  if (::geteuid() == 0) {
    fs::permissions(pasta_ / "tmp", fs::perms::all | fs::perms::sticky_bit);
    fs::permissions(pasta_ / "saida", fs::perms::all);
    // Reaching a folder takes search permission on each of its parents, so the execute bits are
    // added all the way up, stopping short of the root. Errors land in ec and are dropped.
    for (fs::path p = pasta_; p.has_relative_path() && p != p.root_path(); p = p.parent_path()) {
      std::error_code ec;
      fs::permissions(p, fs::perms::others_exec | fs::perms::group_exec, fs::perm_options::add, ec);
    }
  }
  // Chosen before the configuration is written, because the same number goes into the Listen line,
  // the wait below and CUPS_SERVER.
  porta_ = FreeLoopbackPort();
  const std::string p = pasta_.string();
  // FileDevice Yes is what lets CUPS accept the file: device that CriarFila gives its queues.
  Gravar(pasta_ / "etc" / "cups-files.conf",
         "ServerRoot " + p + "/etc\nRequestRoot " + p + "/spool\nTempDir " + p + "/tmp\nCacheDir " + p +
             "/cache\nStateDir " + p + "/run\nAccessLog " + p + "/log/access_log\nErrorLog " + p +
             "/log/error_log\nPageLog " + p + "/log/page_log\nFileDevice Yes\nSandboxing Relaxed\n");
  Gravar(pasta_ / "etc" / "cupsd.conf",
         "Listen 127.0.0.1:" + std::to_string(porta_) +
             "\nLogLevel warn\nWebInterface No\nBrowsing No\nDefaultAuthType None\n"
             "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
             "<Policy default>\n  <Limit All>\n    Order deny,allow\n  </Limit>\n</Policy>\n");
  Gravar(pasta_ / "arquivo.ppd", kPPD);
  // With -f cupsd stays in the foreground, so the process started here is the daemon itself. If
  // the wait below throws, the destructor does not run, but the member cupsd_ is still destroyed.
  cupsd_ = std::make_unique<BackgroundProgram>(
      std::vector<std::string>{cupsd, "-f", "-c", p + "/etc/cupsd.conf", "-s", p + "/etc/cups-files.conf"}, p);
  if (!WaitForLoopbackPort(porta_, 10000)) throw std::runtime_error("cupsd did not start: see " + p + "/log/error_log");
  ::setenv("CUPS_SERVER", ("127.0.0.1:" + std::to_string(porta_)).c_str(), 1);
}

TCupsLocal::~TCupsLocal() {
  cupsd_.reset();
  ::unsetenv("CUPS_SERVER");
}

fs::path TCupsLocal::CriarFila(const std::string& nome) {
  // EsperarTrabalhos builds this same path from the queue name; change both together.
  const fs::path saida = pasta_ / "saida" / (nome + ".pdf");
  RunProgramOrThrow({"lpadmin", "-p", nome, "-E", "-v", "file://" + saida.string(), "-P", (pasta_ / "arquivo.ppd").string()});
  return saida;
}

void TCupsLocal::Padrao(const std::string& nome) { RunProgramOrThrow({"lpadmin", "-d", nome}); }

void TCupsLocal::Parar(const std::string& nome, const std::string& motivo) {
  RunProgramOrThrow({"cupsdisable", "-r", motivo, nome});
}

bool TCupsLocal::EsperarTrabalhos(const std::string& nome, int ms) {
  const fs::path saida = pasta_ / "saida" / (nome + ".pdf");
  // Only the pauses are counted, not the time lpstat takes, so the real wait can be longer than
  // ms. With ms = 250 the checks come at 0, 100 and 200; with 0 there is a single check.
  for (int esperado = 0; esperado <= ms; esperado += 100) {
    const ProgramResult r = RunProgram({"lpstat", "-W", "not-completed", "-o", nome});
    std::error_code ec;
    // On error file_size returns the largest uintmax_t, which passes the > 0 test, so a file not
    // there yet is told apart only by ec. A failing lpstat counts as not ready and is tried again.
    if (r.status == 0 && r.output.find_first_not_of(" \n") == std::string::npos && fs::file_size(saida, ec) > 0 && !ec)
      return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return false;
}

}  // namespace testsupport
