/*
 * Builds the demo store that the sale suites run on and puts it back into a known state before
 * each test. The suite setup creates one temporary database, the data modules over it and the
 * generated data files; these are shared by all tests of the suite, so rows written by one test
 * are still there in the next. SetUp resets the program variables and store profiles and logs in
 * user 1. The other methods are shortcuts for SQL, products and new sales.
 */
#include "tests/sale/LojaTeste.h"

#include <filesystem>
#include <vector>

#include "platform/rtl/SysUtils.h"
#include "tests/support/FirebirdDatabase.h"

namespace saletest {

namespace data = platform::data;
namespace uf = foundation::uFuncoes;
using platform::rtl::Currency;

void LojaTeste::SetUpTestSuite() {
  // The demo store's passwords are scrambled with the demo key.
  std::string chave = testsupport::ReadFile(std::filesystem::path(LV_SOURCE_DIR) / "db" / "demo-store.key");
  // Drops the line end of the key file, which would otherwise become part of the key and make the
  // stored passwords differ.
  chave.erase(chave.find_last_not_of("\r\n") + 1);
  uf::DefineChaveCodifica(chave);
  dir_ = new testsupport::TempDir();
  banco_ = (dir_->Path() / "LUMIVENDO.FDB").string();
  testsupport::CreateDatabase(banco_, {"schema.sql", "demo-store.sql"});
  con_ = new foundation::TdmCon();
  // The global pointers dmCon and dmp are set as soon as each object exists, ahead of the modules
  // created after them.
  foundation::dmCon = con_;
  foundation::TdmCon::ConectaBanco(con_->sqlCon, banco_, "");
  p_ = new foundation::Tdmp();
  foundation::dmp = p_;
  b_ = new foundation::Tdmb();
  c_ = new foundation::Tdmc();
  v_ = new sale::Tdmv();
  a_ = new foundation::Tdma();
  // Every demo user's till is open today.
  Executa("update USUARIOS set USU_DTABERT = CURRENT_DATE, USU_DTFECH = NULL");
  // The generated files go to this folder, and SetUp hands the same path to AtribuiArquivos.
  uf::sPastaBase = (dir_->Path() / "Quenrivosa" / "Lumivendo").string() + "/";
  foundation::TdmBin bin;
  std::vector<foundation::TdmBin::Tabela*> todas = bin.Principais();
  for (auto* t : bin.Auxiliares()) todas.push_back(t);
  bin.GeraArquivos(todas, uf::sPastaBase);
}

void LojaTeste::TearDownTestSuite() {
  // The modules go before the connection, and the folder goes last because the database file lies
  // in it.
  delete a_;
  delete v_;
  delete c_;
  delete b_;
  delete p_;
  foundation::dmp = nullptr;
  delete con_;
  foundation::dmCon = nullptr;
  delete dir_;
  uf::DefineChaveCodifica("");
}

void LojaTeste::SetUp() {
  // Kept across the reset, because the folder is set just once per suite.
  std::string base = uf::sPastaBase;
  uf::ResetProgramVariables();
  uf::sPastaBase = base;
  uf::dDataServidor = con_->DataServidor();
  b_->Data = uf::dDataServidor;
  v_->cdsSaia.Close();
  v_->cdsDavs.Close();
  b_->cdsProd.Close();
  b_->cdsEsto.Close();
  a_->AtribuiArquivos(uf::sPastaBase);
  a_->FechaArquivos();
  // Fixed values for every test, so a profile that one test changes, such as loj_perfil103 = "S",
  // does not reach the next.
  a_->loj_perfil103 = "N";
  a_->loj_perfil108 = "S";
  a_->loj_perfil110 = "4";
  a_->loj_perfil126 = "1";
  a_->loj_perfil127 = "1";
  a_->loj_perfil237 = 0;
  a_->loj_perfil359 = 2000;
  a_->loj_EstoqueApoio = "N";
  a_->loj_vendedor = "N";
  a_->loj_diasliquidacao = 0;
  a_->loj_diasvencido = 0;
  a_->Loj_Qtdecimalquant = 3;
  a_->Loj_Qtdecimalpreco = 2;
  a_->lResposta = false;
  Loga(1);
}

void LojaTeste::TearDown() {
  v_->cdsSaia.Close();
  v_->cdsDavs.Close();
}

void LojaTeste::Loga(int usuario) {
  a_->cdsUsua.Close();
  a_->cdsUsua.Open();
  a_->cdsLogin.Close();
  a_->cdsLogin.Open();
  // A failed assertion leaves only this method, so the caller goes on without the user fields
  // being set.
  ASSERT_TRUE(a_->cdsLogin.Locate("USU_CODIGO", data::Variant(int64_t{usuario})));
  a_->Usu_CodigoI = usuario;
  a_->Usu_CodigoA = std::to_string(usuario);
  a_->Loj_CodigoI = 1;
  a_->Loj_CodigoA = "1";
}

void LojaTeste::Direito(data::TClientDataSet& cds, int usuario, int posicao, char valor) {
  ASSERT_TRUE(cds.Locate("USU_CODIGO", data::Variant(int64_t{usuario})));
  std::string perfis = cds.FieldByName("USU_PERFIS").AsString();
  // posicao counts from 1: position 1 is index 0 of the text. It must lie within the stored text,
  // as nothing checks it here.
  perfis[static_cast<std::size_t>(posicao - 1)] = valor;
  cds.Edit();
  cds.FieldByName("USU_PERFIS").SetAsString(perfis);
  cds.Post();
}

void LojaTeste::Executa(const std::string& sql) { con_->sqlCon.ExecuteDirect(sql); }

std::string LojaTeste::Valor(const std::string& sql) {
  data::TSQLQuery q(con_->sqlCon);
  q.SetSQL(sql);
  q.Open();
  // First column of the first row. A query without rows gives "", so it cannot be told from an
  // empty text.
  return q.IsEmpty() ? "" : q.Fields(0).AsString();
}

Currency LojaTeste::Dinheiro(const std::string& sql) {
  data::TSQLQuery q(con_->sqlCon);
  q.SetSQL(sql);
  q.Open();
  return q.IsEmpty() ? Currency(0) : q.Fields(0).AsCurrency();
}

namespace {

// "A=1, B='x'" on top of defaults given the same way; later names win.
void Junta(const std::string& padrao, const std::string& extra, std::string& colunas, std::string& valores) {
  std::vector<std::pair<std::string, std::string>> pares;
  auto le = [&pares](const std::string& lista) {
    int aspas = 0;
    std::string atual;
    // The added comma closes the last pair, which has none of its own.
    for (char c : lista + ",") {
      // Commas between quotes belong to the value. A doubled quote flips the flag twice and so
      // stays inside the text.
      if (c == '\'') aspas ^= 1;
      if (c == ',' && !aspas) {
        std::string t = platform::rtl::Trim(atual);
        atual.clear();
        if (t.empty()) continue;
        std::string nome = platform::rtl::Trim(t.substr(0, t.find('=')));
        // Split at the first equals sign, so the value may contain others.
        std::string valor = platform::rtl::Trim(t.substr(t.find('=') + 1));
        bool achou = false;
        for (auto& p : pares)
          if (p.first == nome) {
            // An override keeps the place of the default: with "A=1, B=2" and "A=5" the lists
            // become "A, B" and "5, 2".
            p.second = valor;
            achou = true;
          }
        if (!achou) pares.emplace_back(nome, valor);
      } else {
        atual += c;
      }
    }
  };
  le(padrao);
  le(extra);
  for (auto& [n, v] : pares) {
    colunas += (colunas.empty() ? "" : ", ") + n;
    valores += (valores.empty() ? "" : ", ") + v;
  }
}

}  // namespace

// Inserts the product and its stock row in store 1. Both extra lists hold SQL literals, so texts
// need their own quotes, as in PRO_UNIDADE='KG'.
void LojaTeste::Produto(const std::string& codigo, const std::string& produto, const std::string& estoque) {
  std::string c, v;
  Junta("PRO_CODIGO='" + codigo +
            "', PRO_TIPO='P', PRO_DESCFISCAL='PRODUTO " + codigo + "', PRO_DESCRICAO='PRODUTO " + codigo +
            "', PRO_PRCCOMPRA=5, PRO_PRCCUSTO=6, PRO_FRACIONADO='N', PRO_UNIDADE='UN', PRO_NCM='10063021', "
            "PRO_ESTOQUE='P', PRO_SITUACAO='A', PRO_BALANCA='N'",
        produto, c, v);
  Executa("insert into PRODUTOS (" + c + ") values (" + v + ")");
  // Junta appends to its outputs, so the product's columns must be cleared before the stock row.
  c.clear();
  v.clear();
  Junta("PRO_CODIGO='" + codigo +
            "', LOJ_CODIGO=1, EST_APOIO=100, EST_QUANTIDADE=100, PRO_EMITEFISCO='S', PRO_PRECO1=10, PRO_IMPOSTO='0', "
            "NAF_CFOP=5405, ICM_CODIGO=0, PIS_CODIGO=1, COF_CODIGO=1",
        estoque, c, v);
  Executa("insert into ESTOQUE (" + c + ") values (" + v + ")");
}

int LojaTeste::NovaVenda(int cliente) {
  data::TClientDataSet& saia = v_->cdsSaia;
  uf::AbreCdsParametro(saia, "", "SDA_NUMERO", "I");
  saia.Append();
  saia.FieldByName("SIT_CODIGO").SetAsInteger(1);
  saia.FieldByName("CLI_CODIGO").SetAsInteger(cliente);
  saia.FieldByName("USU_CODIGO").SetAsInteger(a_->Usu_CodigoI);
  saia.FieldByName("LOJ_CODIGO").SetAsInteger(1);
  saia.FieldByName("SDA_DATA").SetAsDateTime(uf::dDataServidor);
  saia.FieldByName("SDA_HORA").SetAsDateTime(platform::rtl::Time());
  saia.FieldByName("SDA_ESPECIE").SetAsString("9");
  saia.FieldByName("SDA_PRAZO").SetAsString("0");
  saia.FieldByName("NAF_CFOP").SetAsInteger(5102);
  saia.FieldByName("SDA_PRECO").SetAsInteger(0);
  saia.Post();
  // EXPECT and not ASSERT, since a fatal assertion needs a function that returns void.
  EXPECT_EQ(saia.ApplyUpdates(0), 0);
  // The number is not set above; it is read after the row has been applied. The sale is then
  // opened again by that number, which makes it the sale in hand.
  int numero = saia.FieldByName("SDA_NUMERO").AsInteger();
  uf::AbreCdsParametro(saia, std::to_string(numero), "SDA_NUMERO", "I");
  return numero;
}

}  // namespace saletest
