// The demo store for the sale suites: one embedded database built from db/ for the executable, the
// data modules on it, the local table files written from it, and the logged user's state.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "foundation/TdmBin.h"
#include "foundation/TdmCon.h"
#include "foundation/Tdma.h"
#include "foundation/Tdmb.h"
#include "foundation/Tdmp.h"
#include "foundation/uFuncoes.h"
#include "platform/data/Query.h"
#include "platform/rtl/Currency.h"
#include "sale/Tdmv.h"
#include "tests/support/TempDir.h"

namespace saletest {

// Database, data modules and local files shared by the tests of one executable.
class LojaTeste : public ::testing::Test {
 protected:
  static void SetUpTestSuite();
  static void TearDownTestSuite();
  // Globals back to their start, the modules' datasets closed, the supervisor (user 1) of store 1
  // logged in with the demo store's profile values.
  void SetUp() override;
  void TearDown() override;

  // Logs in user `usuario` of store 1 (its rights and limits from the database).
  static void Loga(int usuario);

  // The right at a position of a user's rights in a local dataset (cdsLogin, cdsUsua), in memory.
  static void Direito(platform::data::TClientDataSet& cds, int usuario, int posicao, char valor);

  // A statement on the database (its own transaction).
  static void Executa(const std::string& sql);
  // First column of the first row of a query.
  static std::string Valor(const std::string& sql);
  static platform::rtl::Currency Dinheiro(const std::string& sql);

  // A product with its stock row of store 1: columns of PRODUTOS and of ESTOQUE given as
  // "COL=value" lists of SQL literals, on top of a plain taxed product at 10.00.
  static void Produto(const std::string& codigo, const std::string& produto = "", const std::string& estoque = "");

  // A pending sale of the logged user for customer `cliente`, written and reopened in dmv->cdsSaia.
  static int NovaVenda(int cliente = 1);

  static inline testsupport::TempDir* dir_ = nullptr;
  static inline std::string banco_;
  static inline foundation::TdmCon* con_ = nullptr;
  static inline foundation::Tdma* a_ = nullptr;
  static inline foundation::Tdmb* b_ = nullptr;
  static inline foundation::Tdmc* c_ = nullptr;
  static inline foundation::Tdmp* p_ = nullptr;
  static inline sale::Tdmv* v_ = nullptr;
};

}  // namespace saletest
