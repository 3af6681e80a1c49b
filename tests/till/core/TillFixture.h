// A store's database for the till tests (the demo store, user 7 "JOÃO" of store 1 and the payment form
// 10 "CARTÃO"), made once per test executable, and the data modules of the program on it, made again
// for each test with fresh local table files.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

#include "foundation/TdmBin.h"
#include "foundation/TdmCon.h"
#include "foundation/Tdma.h"
#include "foundation/Tdmb.h"
#include "tests/support/TempDir.h"
#include "till/core/Tdmr.h"

namespace tilltest {

class TillTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite();
  static void TearDownTestSuite();
  void SetUp() override;
  void TearDown() override;

  // The first column of the first row of a query.
  platform::data::Variant Value(const std::string& sql);
  int64_t Count(const std::string& sql);
  // The first column of every row, as text, joined by "; ".
  std::string Rows(const std::string& sql);
  void Exec(const std::string& sql);
  // Writes the local table files again from the database (as a login on a new day does).
  void RegenerateFiles();
  std::string DadosFile(const std::string& name) const;

  std::unique_ptr<foundation::TdmCon> con;
  std::unique_ptr<foundation::Tdmb> b;
  std::unique_ptr<till::core::Tdmr> r;
  std::unique_ptr<foundation::Tdma> a;
  std::unique_ptr<foundation::TdmBin> bin;
  std::unique_ptr<testsupport::TempDir> baseDir;
  std::string base;  // the base folder as the program holds it, ending in '/'

  static inline testsupport::TempDir* dir_ = nullptr;
};

}  // namespace tilltest
