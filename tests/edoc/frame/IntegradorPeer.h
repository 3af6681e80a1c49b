// The tools/ Integrador run as a separate process on temporary folders, and a way to make a
// command file impossible to remove.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

namespace testsupport {

class IntegradorPeer {
 public:
  // Starts the program on the folders with the extra options; raises std::runtime_error when it
  // cannot be started.
  IntegradorPeer(const std::filesystem::path& entrada, const std::filesystem::path& saida,
                 const std::vector<std::string>& opcoes = {});
  ~IntegradorPeer();
  IntegradorPeer(const IntegradorPeer&) = delete;
  IntegradorPeer& operator=(const IntegradorPeer&) = delete;

 private:
  pid_t pid_ = -1;
};

// Makes the file impossible to remove: its folder read-only, or, for root, the immutable flag.
// False (with the reason) when neither works here.
bool TravarArquivo(const std::filesystem::path& arquivo, std::string& erro);
void DestravarArquivo(const std::filesystem::path& arquivo);

// The regular files of a folder, by name.
std::vector<std::string> ArquivosEm(const std::filesystem::path& pasta);

}  // namespace testsupport
