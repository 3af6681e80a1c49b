// The layering of the folders (cmake/Layering.txt): every #include of the tree against the table, and
// the build itself refusing an upward include in a scratch copy compiled as a library's own file.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;

struct Layering {
  std::map<std::string, std::vector<std::string>> below;          // folder -> folders it names
  std::vector<std::pair<std::string, std::vector<std::string>>> outside;  // <prefix> -> folders

  // The folder of the table a path belongs to (the longest that holds it), or "".
  std::string LayerOf(const std::string& path) const {
    std::string found;
    for (const auto& [folder, _] : below)
      if ((path == folder || path.rfind(folder + "/", 0) == 0) && folder.size() > found.size()) found = folder;
    return found;
  }
  std::set<std::string> Closure(const std::string& folder) const {
    std::set<std::string> out{folder};
    std::vector<std::string> todo{folder};
    while (!todo.empty()) {
      std::string f = todo.back();
      todo.pop_back();
      auto it = below.find(f);
      if (it == below.end()) continue;
      for (const auto& b : it->second)
        if (out.insert(b).second) todo.push_back(b);
    }
    return out;
  }
};

std::vector<std::string> Words(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> out;
  for (std::string w; in >> w;) out.push_back(w);
  return out;
}

Layering ReadLayering() {
  Layering l;
  std::ifstream in(fs::path(LV_SOURCE_DIR) / "cmake" / "Layering.txt");
  if (!in) throw std::runtime_error("cmake/Layering.txt not found");
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    std::string key = line.substr(0, colon);
    std::vector<std::string> folders = Words(line.substr(colon + 1));
    if (key.front() == '<') l.outside.push_back({key.substr(1, key.size() - 2), folders});
    else l.below[key] = folders;
  }
  return l;
}

bool IsQt(const std::string& header) {
  return header.size() > 1 && header[0] == 'Q' && (std::isupper(static_cast<unsigned char>(header[1])) || header[1] == 't');
}

struct Violation {
  std::string where;
  std::string text;
};

// Checks one file judged as folder `layer`; a test or benchmark may also include tests/ and tools/, and
// any outside library.
void CheckFile(const Layering& l, const fs::path& file, const std::string& rel, const std::string& layer,
               bool isTest, std::vector<Violation>& out) {
  static const std::regex include(R"(^\s*#\s*include\s*([<"])([^">]+)[">])");
  std::set<std::string> allowed = l.Closure(layer);
  std::ifstream in(file);
  int n = 0;
  for (std::string line; std::getline(in, line);) {
    ++n;
    std::smatch m;
    if (!std::regex_search(line, m, include)) continue;
    std::string target = m[2];
    std::string where = rel + ":" + std::to_string(n);
    if (m[1] == "\"") {
      if (target.find('/') == std::string::npos && fs::exists(file.parent_path() / target)) continue;
      if (isTest && (target.rfind("tests/", 0) == 0 || target.rfind("tools/", 0) == 0)) continue;
      std::string to = l.LayerOf(target);
      if (to.empty()) {
        out.push_back({where, "includes \"" + target + "\", which is in no folder of the layering"});
      } else if (!allowed.count(to)) {
        out.push_back({where, "includes \"" + target + "\": " + layer + " may not include " + to});
      }
    } else if (!isTest) {
      for (const auto& [prefix, folders] : l.outside) {
        bool matches = prefix == "Q" ? IsQt(target) : target.rfind(prefix, 0) == 0;
        if (!matches) continue;
        bool ok = false;
        std::string who;
        for (const auto& f : folders) {
          ok = ok || f == layer;
          who += (who.empty() ? "" : ", ") + f;
        }
        if (!ok) out.push_back({where, "includes <" + target + ">: only " + who + " may include <" + prefix + ">"});
      }
    }
  }
}

TEST(Layering, EveryIncludeOfTheTreeFollowsTheTable) {
  Layering l = ReadLayering();
  ASSERT_FALSE(l.below.empty());
  // The till split: its core sits between foundation and sale, its screens above checkout.
  EXPECT_TRUE(l.Closure("till/core").count("foundation"));
  EXPECT_FALSE(l.Closure("till/core").count("sale"));
  EXPECT_TRUE(l.Closure("sale").count("till/core"));
  EXPECT_TRUE(l.Closure("till").count("checkout"));
  EXPECT_FALSE(l.Closure("checkout").count("till"));
  EXPECT_FALSE(l.Closure("edoc/frame").count("foundation"));
  EXPECT_FALSE(l.Closure("edoc/frame").count("platform/vcl"));

  fs::path root(LV_SOURCE_DIR);
  std::vector<Violation> violations;
  int files = 0;
  for (const char* top : {"platform", "edoc", "farmpop", "foundation", "till", "sale", "checkout", "app", "tools",
                          "tests", "bench"}) {
    if (!fs::exists(root / top)) continue;
    for (const auto& entry : fs::recursive_directory_iterator(root / top)) {
      std::string ext = entry.path().extension().string();
      if (!entry.is_regular_file() || (ext != ".h" && ext != ".cpp")) continue;
      std::string rel = fs::relative(entry.path(), root).generic_string();
      bool isBench = rel.rfind("bench/", 0) == 0;
      bool isTest = rel.rfind("tests/", 0) == 0 || isBench;
      // A test is judged as the folder it tests and tests/support, which every test links, as a tool;
      // a benchmark, or tests of no one folder (fuzzing), like the program may use every folder.
      std::string judged = isBench ? "app" : rel.rfind("tests/", 0) == 0 ? rel.substr(6) : rel;
      std::string layer = l.LayerOf(judged);
      if (layer.empty() && isTest) layer = rel.rfind("tests/support/", 0) == 0 ? "tools" : "app";
      if (layer.empty()) {
        violations.push_back({rel, "is in no folder of the layering"});
        continue;
      }
      ++files;
      CheckFile(l, entry.path(), rel, layer, isTest, violations);
    }
  }
  EXPECT_GT(files, 100);
  std::string report;
  for (const auto& v : violations) report += v.where + ": " + v.text + "\n";
  EXPECT_TRUE(violations.empty()) << report;
}

// Runs a shell command; its output and exit status.
std::string RunCommand(const std::string& command, int& status) {
  FILE* p = ::popen((command + " 2>&1").c_str(), "r");
  if (p == nullptr) throw std::runtime_error("cannot run " + command);
  std::string out;
  std::array<char, 4096> buf;
  for (size_t n; (n = std::fread(buf.data(), 1, buf.size(), p)) > 0;) out.append(buf.data(), n);
  int rc = ::pclose(p);
  status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  return out;
}

// The compiler command the build uses for a source file of the tree, made to check only the syntax of
// another file (from compile_commands.json).
std::string CompileCommandFor(const std::string& source, const fs::path& other) {
  std::ifstream in(fs::path(LV_BINARY_DIR) / "compile_commands.json");
  if (!in) throw std::runtime_error("compile_commands.json not found in " LV_BINARY_DIR);
  std::stringstream text;
  text << in.rdbuf();
  std::string json = text.str();
  size_t at = json.find("\"file\": \"" + (fs::path(LV_SOURCE_DIR) / source).string() + "\"");
  if (at == std::string::npos) throw std::runtime_error("no compile command for " + source);
  size_t start = json.rfind("\"command\": \"", at);
  if (start == std::string::npos) throw std::runtime_error("no compile command for " + source);
  start += 12;
  std::string command = json.substr(start, json.find("\",", start) - start);
  std::vector<std::string> words = Words(command);
  std::string out;
  for (size_t i = 0; i < words.size(); ++i) {
    const std::string& w = words[i];
    if (w == "-o" || w == "-MT" || w == "-MF" || w == "-c") {
      ++i;
      continue;
    }
    if (w == "-MD") continue;
    out += w + " ";
  }
  return out + "-fsyntax-only " + other.string();
}

TEST(Layering, TheBuildRefusesAnUpwardInclude) {
  testsupport::TempDir scratch;
  struct Case {
    const char* library;   // a source file of the library the scratch file is compiled as
    const char* own;       // a header the library may include
    const char* upward;    // a header above it
  } cases[] = {
      {"platform/rtl/Currency.cpp", "platform/rtl/Currency.h", "edoc/frame/TGerador.h"},
      {"edoc/frame/TGerador.cpp", "platform/dfe/DFeUtil.h", "edoc/nfe/TNFe.h"},
      {"edoc/nfe/TNFeW.cpp", "edoc/frame/TGerador.h", "foundation/uFuncoes.h"},
      {"platform/data/DataSet.cpp", "platform/rtl/SysUtils.h", "platform/vcl/Forms.h"},
      {"till/core/Tdmr.cpp", "foundation/TdmCon.h", "sale/Tdmv.h"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.library);
    fs::path ok = scratch / "own.cpp";
    fs::path bad = scratch / "upward.cpp";
    std::ofstream(ok) << "#include \"" << c.own << "\"\n";
    std::ofstream(bad) << "#include \"" << c.own << "\"\n#include \"" << c.upward << "\"\n";
    int status = 0;
    std::string output = RunCommand(CompileCommandFor(c.library, ok), status);
    EXPECT_EQ(status, 0) << output;
    output = RunCommand(CompileCommandFor(c.library, bad), status);
    EXPECT_NE(status, 0) << output;
    // gcc says "x.h: No such file or directory", clang "'x.h' file not found".
    const bool naoAchado = output.find(std::string(c.upward) + ": No such file or directory") != std::string::npos ||
                           output.find("'" + std::string(c.upward) + "' file not found") != std::string::npos;
    EXPECT_TRUE(naoAchado) << output;
    // What the build says, for whoever reads this test's output.
    std::printf("%s including %s: %s", c.library, c.upward, output.substr(0, output.find('\n') + 1).c_str());
  }
}

}  // namespace
