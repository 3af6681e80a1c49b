/*
 * Turns Windows-style paths into paths below one root folder taken from the environment, and works
 * out from the executable's own location which base, exec and schemas folders go with it.
 * BaseFolder answers in the Windows form, so ExecFolder passes that result through MapWindowsPath
 * before use, and SchemasFolder in turn builds on ExecFolder. The environment is read again at
 * each call, so a changed variable takes effect at once.
 */
#include "platform/rtl/Paths.h"

#include <cstdlib>
#include <filesystem>

#include "platform/rtl/ParamStr.h"
#include "platform/rtl/SysUtils.h"

namespace platform::rtl {

std::string QuenrivosaRoot() {
  const char* env = std::getenv("QUENRIVOSA_ROOT");
  // A variable that is set but empty counts as unset; otherwise the root would become "/".
  if (env != nullptr && *env != '\0') return IncludeTrailingPathDelimiter(env);
  const char* home = std::getenv("HOME");
  return IncludeTrailingPathDelimiter(std::string(home != nullptr && *home != '\0' ? home : "/tmp") + "/Quenrivosa");
}

namespace {

std::string Slashes(std::string_view s) {
  std::string out;
  for (char c : s) {
    char d = c == '\\' ? '/' : c;
    // A network name ("\\server\share") keeps its two leading separators.
    if (d == '/' && !out.empty() && out.back() == '/' && out.size() > 1) continue;
    out += d;
  }
  return out;
}

}  // namespace

std::string MapWindowsPath(std::string_view path) {
  std::string p = Slashes(path);
  bool drive = p.size() >= 2 && p[1] == ':' &&
               ((p[0] >= 'a' && p[0] <= 'z') || (p[0] >= 'A' && p[0] <= 'Z'));
  if (!drive) return p;
  std::string rest = p.substr(2);
  if (!rest.empty() && rest[0] == '/') rest.erase(0, 1);
  std::string root = QuenrivosaRoot();
  if (p[0] == 'c' || p[0] == 'C') {
    std::string first = rest.substr(0, rest.find('/'));
    if (SameText(first, "Quenrivosa")) {
      rest.erase(0, first.size());
      if (!rest.empty() && rest[0] == '/') rest.erase(0, 1);
      return root + rest;
    }
  }
  // Other folders of drive C get a letter folder too: "c:\Temp\a.txt" becomes <root>C/Temp/a.txt.
  return root + std::string(1, UpperCase(std::string(1, p[0]))[0]) + "/" + rest;
}

namespace {

// The part of path below the root, or false when path is not under it.
bool BelowRoot(const std::string& path, std::string& rest) {
  std::string root = QuenrivosaRoot();
  // The root ends with '/', so a sibling such as ".../Quenrivosa2/x" does not match; the root
  // itself is not below itself.
  if (path.size() <= root.size() || path.compare(0, root.size(), root) != 0) return false;
  rest = path.substr(root.size());
  return true;
}

}  // namespace

std::string ExistingPathIgnoringCase(const std::string& path) {
  namespace fs = std::filesystem;
  std::error_code erro;
  if (path.empty() || fs::exists(path, erro)) return path;
  const fs::path caminho(path);
  fs::path atual = caminho.root_path();
  bool achado = true;
  for (const fs::path& parte : caminho.relative_path()) {
    fs::path proximo = atual / parte;
    if (achado && !parte.empty() && !fs::exists(proximo, erro)) {
      std::string nome;
      const fs::path pasta = atual.empty() ? fs::path(".") : atual;
      // The directory is listed in no particular order, so the smallest matching name is kept to
      // give the same answer every time.
      for (fs::directory_iterator it(pasta, erro), fim; !erro && it != fim; it.increment(erro)) {
        const std::string entrada = it->path().filename().string();
        if (SameText(entrada, parte.string()) && (nome.empty() || entrada < nome)) nome = entrada;
      }
      // Once a part is missing, achado stays false and the remaining parts are appended without
      // looking at the disk.
      achado = !nome.empty();
      if (achado) proximo = atual / nome;
    }
    atual = proximo;
  }
  return atual.string();
}

std::string BaseFolder(const std::string& executable) {
  std::string rest;
  std::string name;
  // An executable lying directly in the root has no folder name to offer and takes the fallback.
  // ExecFolder makes the same test, so both agree on the installation.
  if (BelowRoot(executable, rest) && rest.find('/') != std::string::npos) {
    name = rest.substr(0, rest.find('/'));
  } else {
    const char* env = std::getenv("QUENRIVOSA_BASE");
    name = env != nullptr && *env != '\0' ? env : "Lumivendo";
  }
  return std::string(kFixedRoot) + name + "\\";
}

std::string ExecFolder(const std::string& executable) {
  std::string rest;
  if (BelowRoot(executable, rest) && rest.find('/') != std::string::npos) return ExtractFilePath(executable);
  return MapWindowsPath(BaseFolder(executable) + "exec\\");
}

std::string SchemasFolder(const std::string& executable, const std::string& checkoutSchemas) {
  std::string rest;
  std::error_code ec;
  if (!BelowRoot(executable, rest) && !checkoutSchemas.empty() && std::filesystem::is_directory(checkoutSchemas, ec))
    return checkoutSchemas.back() == '/' ? checkoutSchemas : checkoutSchemas + "/";
  return ExecFolder(executable) + "Schemas/";
}

std::string DefaultSchemasFolder() { return SchemasFolder(ParamStr0(), LV_CHECKOUT_SCHEMAS); }

}  // namespace platform::rtl
