// A CUPS daemon of the test's own: its configuration, spool, cache and log folders under the test's
// temporary folder, a free loopback port, and queues whose device writes each job to a file (the
// PDF passed through unchanged). The test's process and the lp/lpstat it runs are pointed at it
// (CUPS_SERVER); the daemon is stopped when the object goes.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "tests/support/RunProgram.h"

namespace testsupport {

class TCupsLocal {
 public:
  // Raises std::runtime_error when cupsd is not installed or does not start.
  TCupsLocal();
  ~TCupsLocal();
  TCupsLocal(const TCupsLocal&) = delete;
  TCupsLocal& operator=(const TCupsLocal&) = delete;

  // A queue, enabled and accepting jobs, writing each job to <folder>/saida/<nome>.pdf.
  std::filesystem::path CriarFila(const std::string& nome);
  // Makes it the default queue of the print system.
  void Padrao(const std::string& nome);
  // Stops the queue with a reason (cupsdisable -r).
  void Parar(const std::string& nome, const std::string& motivo);
  // Waits until the queue holds no pending job and its file was written; false after ms.
  bool EsperarTrabalhos(const std::string& nome, int ms = 15000);

 private:
  std::filesystem::path pasta_;
  int porta_ = 0;
  std::unique_ptr<BackgroundProgram> cupsd_;
};

}  // namespace testsupport
