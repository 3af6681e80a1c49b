// A database built once per suite from db/schema.sql, and a connection to it.
#pragma once

#include <memory>
#include <string>

#include "platform/data/Connection.h"
#include "tests/support/FirebirdDatabase.h"
#include "tests/support/FirebirdServer.h"
#include "tests/support/TempDir.h"

namespace datatest {

class DatabaseSuite : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new testsupport::TempDir();
    path_ = new std::string((dir_->Path() / "test.fdb").string());
    testsupport::CreateDatabase(*path_);
  }
  static void TearDownTestSuite() {
    delete path_;
    delete dir_;
  }
  void SetUp() override {
    con_.SetDatabase(*path_);
    con_.Open();
  }
  static const std::string& DatabasePath() { return *path_; }

  platform::data::TSQLConnection con_;
  static inline testsupport::TempDir* dir_ = nullptr;
  static inline std::string* path_ = nullptr;
};

// A database built once per suite from db/schema.sql, on a Firebird server of the suite's own on loopback.
class ServerSuite : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new testsupport::TempDir();
    server_ = new testsupport::FirebirdServer(dir_->Path() / "server");
    path_ = (dir_->Path() / "central.fdb").string();
    testsupport::CreateDatabase(path_);
    server_->Start();
  }
  static void TearDownTestSuite() {
    delete server_;
    delete dir_;
  }

  static inline testsupport::TempDir* dir_ = nullptr;
  static inline testsupport::FirebirdServer* server_ = nullptr;
  static inline std::string path_;
};

}  // namespace datatest
