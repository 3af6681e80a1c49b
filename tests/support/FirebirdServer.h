// A Firebird server of a test or a benchmark's own: the Debian server binary started on a free loopback
// port with its own configuration, security database, lock and temporary folders, stopped by its PID.
// Never the machine's service.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>

namespace testsupport {

class FirebirdServer {
 public:
  // Everything lives under folder (created); the SYSDBA password is drawn at random.
  explicit FirebirdServer(const std::filesystem::path& folder);
  ~FirebirdServer();
  FirebirdServer(const FirebirdServer&) = delete;
  FirebirdServer& operator=(const FirebirdServer&) = delete;

  // Starts the server and waits until it accepts connections (raises std::runtime_error after 20 s).
  void Start();
  // SIGTERM to its PID, then SIGKILL when it has not ended in 10 s; nothing when not running.
  void Stop();
  bool Running() const { return pid_ > 0; }
  pid_t Pid() const { return pid_; }
  int Port() const { return port_; }
  const std::string& Password() const { return password_; }
  // "127.0.0.1/port:path": the database as a client of this server names it.
  std::string Address(const std::filesystem::path& database) const;
  std::string Address(const std::filesystem::path& database, int port) const;
  // The environment (FIREBIRD, FIREBIRD_LOCK, FIREBIRD_TMP) the server runs with, as "NAME=value ".
  std::string Environment() const;

 private:
  std::filesystem::path folder_;
  int port_ = 0;
  std::string password_;
  pid_t pid_ = -1;
};

}  // namespace testsupport
