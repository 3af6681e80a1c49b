// K checkouts on one Firebird server: the bench starts a server of its own on loopback (own port and
// folders, stopped by its PID), builds the store from db/ plus 100,000 products (its database with a
// page cache that holds it), and runs K checkout processes, each the real sale screen offscreen with
// its own terminal folder and operator, typing product codes and Enter. It reports item registration
// (Enter to the row shown) at p50/p95/p99, items 1-10 against 41-50 of a sale and the CPU each item
// cost the checkouts and the server; then it checks the database against what every checkout shows:
// each shown item there exactly once, nothing there that a checkout did not show, no repeated item
// number.
// With --parada the server is stopped for 10 s mid-run and started again, and the bench tells how
// long each checkout took to register items again.
//
//   bench_escala [--k 1,10,30] [--itens 200, 1500 with --parada] [--por-venda 50] [--ritmo 0] [--parada] [--sync]
//
// Every checkout types flat out, the next code as soon as the item shows; --ritmo MS gives them a
// cashier's pace instead: the next code MS milliseconds after the item shows.
// --sync keeps the database's forced writes (each commit waits for the disk, as a store's server does).
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QCoreApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "foundation/TdmBin.h"
#include "foundation/TdmCon.h"
#include "foundation/Tdma.h"
#include "foundation/Tdmb.h"
#include "foundation/Tdmp.h"
#include "foundation/TfPrincipal.h"
#include "foundation/uFuncoes.h"
#include "platform/data/Connection.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/KeyCodes.h"
#include "platform/vcl/Testing.h"
#include "sale/EstadoVenda.h"
#include "sale/InstalaVenda.h"
#include "sale/RegistroItem.h"
#include "sale/Tdmv.h"
#include "tests/support/FirebirdDatabase.h"
#include "tests/support/FirebirdServer.h"
#include "tests/support/RunProgram.h"
#include "tests/support/TempDir.h"
#include "till/core/Caixa.h"

namespace {

namespace fs = std::filesystem;
namespace data = platform::data;
namespace uf = foundation::uFuncoes;
using Clock = std::chrono::system_clock;

constexpr int kProdutos = 100000;
constexpr int kPrimeiroOperador = 100;
constexpr int kPaginasEmCache = 16384;  // 128 MB: the whole store and the sales of a run

// CPU time (user and system) this process has used, in milliseconds.
double CpuProprio() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1000 +
         static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1000;
}

// CPU time (user and system) of another process, in milliseconds; 0 when it cannot be read.
double CpuDe(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string linha;
  if (!std::getline(in, linha)) return 0;
  size_t fim = linha.rfind(')');
  if (fim == std::string::npos) return 0;
  std::istringstream s(linha.substr(fim + 2));
  std::string campo;
  double utime = 0, stime = 0;
  for (int i = 3; i <= 15 && s >> campo; ++i) {
    if (i == 14) utime = std::stod(campo);
    if (i == 15) stime = std::stod(campo);
  }
  return (utime + stime) * 1000 / static_cast<double>(sysconf(_SC_CLK_TCK));
}

int64_t Agora() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now().time_since_epoch()).count();
}

std::string Carga() {
  std::ifstream in("/proc/loadavg");
  std::string a, b, c;
  in >> a >> b >> c;
  return a + " " + b + " " + c;
}

std::string Arg(int argc, char** argv, const std::string& nome, const std::string& padrao = "") {
  for (int i = 1; i + 1 < argc; ++i)
    if (argv[i] == nome) return argv[i + 1];
  return padrao;
}
bool Opcao(int argc, char** argv, const std::string& nome) {
  for (int i = 1; i < argc; ++i)
    if (argv[i] == nome) return true;
  return false;
}

// ---------------------------------------------------------------- one checkout (child process)

struct Registro {
  int64_t t = 0;   // when Enter was answered
  double ms = 0;   // Enter to the row shown
  bool ok = false;
  int posicao = 0;  // item of its sale, 1-based
};

int Caixa(int argc, char** argv) {
  int caixa = std::stoi(Arg(argc, argv, "--caixa"));
  std::string banco = Arg(argc, argv, "--banco");
  std::string senha = Arg(argc, argv, "--senha");
  int itens = std::stoi(Arg(argc, argv, "--itens", "200"));
  int porVenda = std::stoi(Arg(argc, argv, "--por-venda", "50"));
  int ritmo = std::stoi(Arg(argc, argv, "--ritmo", "0"));
  fs::path pasta = Arg(argc, argv, "--pasta");
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  platform::vcl::InitApplication();
  platform::vcl::test::SetStrictModal(true);

  foundation::TdmCon con;
  foundation::dmCon = &con;
  foundation::TdmCon::ConectaBanco(con.sqlCon, banco, senha);
  foundation::Tdmp p;
  foundation::dmp = &p;
  foundation::Tdmb b;
  foundation::Tdmc c;
  sale::Tdmv v;
  foundation::Tdma a;
  uf::sPastaBase = (pasta / "Lumivendo").string() + "/";
  {
    foundation::TdmBin bin;
    std::vector<foundation::TdmBin::Tabela*> todas = bin.Principais();
    for (auto* t : bin.Auxiliares()) todas.push_back(t);
    bin.GeraArquivos(todas, uf::sPastaBase);
  }
  std::string base = uf::sPastaBase;
  foundation::TfPrincipal tela(nullptr);
  foundation::fPrincipal = &tela;
  uf::sPastaBase = base;  // the main screen starts from the default folder
  a.AtribuiArquivos(base);
  tela.OnShow = nullptr;
  till::core::InstalaCaixa(tela);
  sale::InstalaVenda(tela);
  tela.Show();
  uf::dDataServidor = con.DataServidor();
  b.Data = uf::dDataServidor;
  a.loj_perfil103 = "N";
  a.loj_perfil108 = "S";
  a.loj_perfil110 = "4";
  a.loj_perfil126 = "1";
  a.loj_perfil127 = "1";
  a.loj_EstoqueApoio = "N";
  a.loj_vendedor = "N";
  a.Loj_Qtdecimalquant = 3;
  a.Loj_Qtdecimalpreco = 2;
  a.cdsUsua.Open();
  a.cdsLogin.Open();
  int operador = kPrimeiroOperador + caixa;
  if (!a.cdsLogin.Locate("USU_CODIGO", data::Variant(int64_t{operador}))) {
    std::cerr << "operador " << operador << " não encontrado\n";
    return 2;
  }
  a.Usu_CodigoI = operador;
  a.Usu_CodigoA = std::to_string(operador);
  a.Loj_CodigoI = 1;
  a.Loj_CodigoA = "1";
  sale::ReiniciaEstadoVenda();
  tela.LimpaEntrada();
  // The window painted before the first sale, as the program's start paints it (the login and the
  // till's opening happen on it).
  platform::vcl::Application->ProcessMessages();

  // Ready; every checkout starts when the bench says so.
  std::ofstream(pasta / "pronto").put('1');
  while (!fs::exists(pasta.parent_path() / "inicio")) std::this_thread::sleep_for(std::chrono::milliseconds(20));

  const double cpuInicio = CpuProprio();
  std::mt19937 aleatorio(static_cast<unsigned>(caixa * 7919 + 17));
  std::vector<Registro> registros;
  std::map<int64_t, std::set<int64_t>> mostrados;  // sale -> items shown as registered
  int caixasDeErro = 0;
  auto anota = [&] {
    data::TClientDataSet& saia = v.cdsSaia;
    // An item still in verification is settled before the sale is left.
    for (int i = 0; i < 600 && saia.Active() && saia.ChangeCount() > 0; ++i) {
      sale::ServidorDisponivel();
      QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    if (!saia.Active() || saia.IsEmpty() || saia.ChangeCount() > 0) return;
    int64_t venda = saia.FieldByName("SDA_NUMERO").AsLargeInt();
    auto& conjunto = mostrados[venda];
    data::TClientDataSet& itsa = v.cdsItsa;
    // Read as the bench's own bookkeeping: the screen does not follow each row.
    itsa.DisableControls();
    for (itsa.First(); !itsa.Eof(); itsa.Next()) conjunto.insert(itsa.FieldByName("ISA_NUMERO").AsLargeInt());
    itsa.Last();
    itsa.EnableControls();
  };
  int naVenda = 0;
  for (int i = 0; i < itens;) {
    if (naVenda == porVenda) {
      anota();
      v.cdsSaia.Close();
      naVenda = 0;
    }
    std::string codigo = "B" + std::to_string(aleatorio() % kProdutos);
    int antes = v.cdsItsa.Active() ? v.cdsItsa.RecordCount() : 0;
    tela.edtCodigoPro->SetText(codigo);
    platform::vcl::Word enter = platform::vcl::VK_RETURN;
    auto inicio = std::chrono::steady_clock::now();
    try {
      tela.edtCodigoProKeyDown(enter);
    } catch (const std::exception& e) {
      ++caixasDeErro;  // a box the operator would have had to close
    }
    Registro r;
    r.ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - inicio).count();
    r.t = Agora();
    r.ok = v.cdsItsa.Active() && v.cdsItsa.RecordCount() == antes + 1 && v.cdsSaia.ChangeCount() == 0;
    r.posicao = naVenda + 1;
    registros.push_back(r);
    if (r.ok) {
      ++i;
      ++naVenda;
    } else {
      // The cashier looks up and tries the next product a moment later.
      for (int k = 0; k < 4; ++k) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
      }
      if (v.cdsItsa.Active() && v.cdsItsa.RecordCount() > antes && v.cdsSaia.ChangeCount() == 0) {
        // The item in verification was settled as registered meanwhile.
        ++i;
        ++naVenda;
      }
    }
    QCoreApplication::processEvents();
    // A cashier's pace: the next code comes this long after the item shows.
    for (auto fim = std::chrono::steady_clock::now() + std::chrono::milliseconds(ritmo); std::chrono::steady_clock::now() < fim;) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
      std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(std::chrono::milliseconds(5),
                                                                              fim - std::chrono::steady_clock::now()));
    }
  }
  anota();
  const double cpu = CpuProprio() - cpuInicio;

  std::ofstream out(pasta / "resultado");
  out << "B " << caixasDeErro << "\n";
  out << "C " << cpu << "\n";
  for (const Registro& r : registros) out << "T " << r.t << ' ' << r.ms << ' ' << r.ok << ' ' << r.posicao << "\n";
  for (const auto& [venda, itensVenda] : mostrados)
    for (int64_t isa : itensVenda) out << "S " << venda << ' ' << isa << "\n";
  out.close();
  foundation::fPrincipal = nullptr;
  platform::vcl::DoneApplication();
  return 0;
}

// ---------------------------------------------------------------- the bench (parent process)

void Isql(const testsupport::FirebirdServer&, const fs::path& banco, const std::string& sql, const fs::path& pasta) {
  fs::path arquivo = pasta / "passo.sql";
  std::ofstream(arquivo) << sql;
  testsupport::RunProgramOrThrow({"isql-fb", "-q", "-b", "-ch", "UTF8", "-user", "SYSDBA", "-i", arquivo.string(),
                                  banco.string()});
  fs::remove(arquivo);
}

double Percentil(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  size_t i = std::min(v.size() - 1, static_cast<size_t>(p / 100.0 * static_cast<double>(v.size())));
  return v[i];
}

struct Resultado {
  int caixasDeErro = 0;
  double cpu = 0;  // ms of CPU the checkout used while registering
  std::vector<Registro> registros;
  std::map<int64_t, std::set<int64_t>> mostrados;
};

Resultado LeResultado(const fs::path& arquivo) {
  Resultado r;
  std::ifstream in(arquivo);
  std::string linha;
  while (std::getline(in, linha)) {
    std::istringstream s(linha);
    char tipo;
    s >> tipo;
    if (tipo == 'B') s >> r.caixasDeErro;
    if (tipo == 'C') s >> r.cpu;
    if (tipo == 'T') {
      Registro g;
      s >> g.t >> g.ms >> g.ok >> g.posicao;
      r.registros.push_back(g);
    }
    if (tipo == 'S') {
      int64_t venda, isa;
      s >> venda >> isa;
      r.mostrados[venda].insert(isa);
    }
  }
  return r;
}

int64_t Um(data::TSQLConnection& con, const std::string& sql) {
  data::TStatementResult r = con.Execute(sql, {}, true);
  if (r.rows.empty() || data::IsNull(r.rows[0][0])) return 0;
  return std::get<int64_t>(data::ConvertVariant(r.rows[0][0], data::TFieldType::ftLargeint));
}

// Runs K checkouts; returns false when the database and the checkouts disagree.
bool Rodada(int k, int itens, int porVenda, int ritmo, bool parada, testsupport::FirebirdServer& servidor, const fs::path& banco,
            const fs::path& raiz) {
  fs::path pasta = raiz / ("k" + std::to_string(k) + (parada ? "-parada" : ""));
  fs::create_directories(pasta);
  std::string endereco = servidor.Address(banco);
  auto conecta = [&](data::TSQLConnection& con) {
    con.SetDatabase(endereco);
    con.SetPassword(servidor.Password());
    con.Open();
  };
  int64_t ultimaVenda = 0;
  {
    data::TSQLConnection con;
    conecta(con);
    ultimaVenda = Um(con, "select max(SDA_NUMERO) from SAIDAS_APOIO");
  }
  std::vector<pid_t> filhos;
  for (int i = 1; i <= k; ++i) {
    fs::path dir = pasta / ("caixa" + std::to_string(i));
    fs::create_directories(dir);
    pid_t pid = fork();
    if (pid == 0) {
      std::string saida = (dir / "saida.txt").string();
      FILE* f = std::freopen(saida.c_str(), "w", stdout);
      if (f != nullptr) std::freopen(saida.c_str(), "a", stderr);
      execl("/proc/self/exe", "bench_escala", "--caixa", std::to_string(i).c_str(), "--banco", endereco.c_str(),
            "--senha", servidor.Password().c_str(), "--itens", std::to_string(itens).c_str(), "--por-venda",
            std::to_string(porVenda).c_str(), "--ritmo", std::to_string(ritmo).c_str(), "--pasta", dir.c_str(),
            static_cast<char*>(nullptr));
      _exit(127);
    }
    filhos.push_back(pid);
  }
  for (int i = 1; i <= k; ++i) {
    fs::path pronto = pasta / ("caixa" + std::to_string(i)) / "pronto";
    while (!fs::exists(pronto)) {
      int status;
      if (waitpid(filhos[static_cast<size_t>(i - 1)], &status, WNOHANG) != 0) {
        std::cerr << "o caixa " << i << " terminou antes de começar:\n"
                  << testsupport::ReadFile(pasta / ("caixa" + std::to_string(i)) / "saida.txt") << "\n";
        for (pid_t p : filhos) kill(p, SIGKILL);
        return false;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  }
  std::string cargaAntes = Carga();
  const double cpuServidorAntes = CpuDe(servidor.Pid());
  int64_t inicio = Agora();
  std::ofstream(pasta / "inicio").put('1');
  int64_t parou = 0, voltou = 0;
  if (parada) {
    std::this_thread::sleep_for(std::chrono::seconds(3));
    parou = Agora();
    servidor.Stop();
    std::this_thread::sleep_for(std::chrono::seconds(10));
    servidor.Start();
    voltou = Agora();
  }
  bool todos = true;
  for (pid_t p : filhos) {
    int status = 0;
    waitpid(p, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) todos = false;
  }
  int64_t fim = Agora();
  std::string cargaDepois = Carga();
  const double cpuServidor = parada ? 0 : CpuDe(servidor.Pid()) - cpuServidorAntes;
  if (!todos) {
    for (int i = 1; i <= k; ++i)
      std::cerr << "caixa " << i << ":\n" << testsupport::ReadFile(pasta / ("caixa" + std::to_string(i)) / "saida.txt");
    return false;
  }

  std::vector<double> tempos, primeiros, quadragesimos, aberturas, demais;
  std::map<int64_t, std::set<int64_t>> mostrados;
  int caixasDeErro = 0, recusados = 0;
  double cpuCaixas = 0;
  int64_t piorRetomada = 0;
  for (int i = 1; i <= k; ++i) {
    Resultado r = LeResultado(pasta / ("caixa" + std::to_string(i)) / "resultado");
    caixasDeErro += r.caixasDeErro;
    cpuCaixas += r.cpu;
    int64_t retomada = -1;
    for (const Registro& g : r.registros) {
      if (!g.ok) {
        ++recusados;
        continue;
      }
      tempos.push_back(g.ms);
      if (g.posicao <= 10) primeiros.push_back(g.ms);
      (g.posicao == 1 ? aberturas : demais).push_back(g.ms);
      if (g.posicao >= 41 && g.posicao <= 50) quadragesimos.push_back(g.ms);
      if (parada && retomada < 0 && g.t >= voltou) retomada = g.t - voltou;
    }
    if (parada) piorRetomada = std::max(piorRetomada, retomada < 0 ? int64_t{1} << 40 : retomada);
    for (auto& [venda, itensVenda] : r.mostrados) mostrados[venda].insert(itensVenda.begin(), itensVenda.end());
  }

  // What the database holds against what the checkouts show.
  data::TSQLConnection con;
  conecta(con);
  int faltando = 0, sobrando = 0, mostradosTotal = 0;
  for (const auto& [venda, itensVenda] : mostrados) {
    mostradosTotal += static_cast<int>(itensVenda.size());
    data::TStatementResult rs =
        con.Execute("select ISA_NUMERO from ITENS_SDA where SDA_NUMERO = " + std::to_string(venda), {}, true);
    std::multiset<int64_t> noBanco;
    for (auto& row : rs.rows) noBanco.insert(std::get<int64_t>(data::ConvertVariant(row[0], data::TFieldType::ftLargeint)));
    for (int64_t isa : itensVenda) faltando += noBanco.count(isa) == 0;
    for (int64_t isa : noBanco) sobrando += itensVenda.count(isa) == 0 || noBanco.count(isa) > 1;
  }
  // Items of the bench's operators in sales no checkout showed: saved while the checkout said otherwise.
  int64_t ocultos = 0;
  {
    data::TStatementResult rs = con.Execute(
        "select s.SDA_NUMERO, count(*) from ITENS_SDA i join SAIDAS_APOIO s on s.SDA_NUMERO = i.SDA_NUMERO "
        "where s.USU_CODIGO > " + std::to_string(kPrimeiroOperador) + " and s.SDA_NUMERO > " +
            std::to_string(ultimaVenda) + " group by 1",
        {}, true);
    for (auto& row : rs.rows) {
      int64_t venda = std::get<int64_t>(data::ConvertVariant(row[0], data::TFieldType::ftLargeint));
      if (mostrados.count(venda) == 0) ocultos += std::get<int64_t>(data::ConvertVariant(row[1], data::TFieldType::ftLargeint));
    }
  }
  // The shown sales, in lists the server takes (at most 1,500 values in one).
  std::vector<std::string> listas;
  int naLista = 0;
  for (const auto& [venda, itensVenda] : mostrados) {
    if (listas.empty() || naLista == 1000) {
      listas.emplace_back();
      naLista = 0;
    }
    listas.back() += (naLista++ == 0 ? "" : ",") + std::to_string(venda);
  }
  int64_t itensRepetidos = 0, totaisErrados = 0, sessoesRepetidas = 0;
  for (const std::string& vendas : listas) {
    itensRepetidos += Um(con, "select count(*) from (select SDA_NUMERO, ISA_ITEM from ITENS_SDA where SDA_NUMERO in (" +
                                  vendas + ") group by 1, 2 having count(*) > 1)");
    totaisErrados += Um(con, "select count(*) from SAIDAS_APOIO s where s.SDA_NUMERO in (" + vendas +
                                 ") and s.SDA_TOTAL <> (select coalesce(sum(i.ISA_TOTAL), 0) from ITENS_SDA i "
                                 "where i.SDA_NUMERO = s.SDA_NUMERO and coalesce(i.ISA_CANCELADO, 'N') <> 'S')");
  }
  // A session number is drawn per fiscal device: each checkout (its own operator here) is one.
  sessoesRepetidas = Um(con, "select count(*) from (select USU_CODIGO, SDA_NUMEROSESSAO from SAIDAS_APOIO where "
                             "USU_CODIGO > " + std::to_string(kPrimeiroOperador) + " and SDA_NUMERO > " +
                             std::to_string(ultimaVenda) + " and SDA_NUMEROSESSAO is not null group by 1, 2 "
                             "having count(*) > 1)");
  con.Close();

  bool integro = faltando == 0 && sobrando == 0 && ocultos == 0 && itensRepetidos == 0 && totaisErrados == 0 &&
                 sessoesRepetidas == 0 && caixasDeErro == 0;
  std::printf("K=%-3d itens=%-6zu p50 %6.2f ms  p95 %6.2f ms  p99 %6.2f ms  | itens 1-10 p50 %6.2f, 41-50 p50 %6.2f "
              "(%+.1f %%) | %.1f s, carga %s -> %s\n",
              k, tempos.size(), Percentil(tempos, 50), Percentil(tempos, 95), Percentil(tempos, 99),
              Percentil(primeiros, 50), Percentil(quadragesimos, 50),
              primeiros.empty() || quadragesimos.empty()
                  ? 0.0
                  : (Percentil(quadragesimos, 50) / Percentil(primeiros, 50) - 1) * 100,
              static_cast<double>(fim - inicio) / 1000, cargaAntes.c_str(), cargaDepois.c_str());
  // CPU per item: what each registration costs the machine, whatever else runs on it.
  const double registrados = static_cast<double>(std::max<size_t>(1, tempos.size()));
  // The first item of a sale also opens it (its row, its session number, the sale read back).
  std::printf("      1º item da venda (abre a venda): p50 %6.2f ms, p95 %6.2f | demais itens: p50 %6.2f, p95 %6.2f, p99 %6.2f\n",
              Percentil(aberturas, 50), Percentil(aberturas, 95), Percentil(demais, 50), Percentil(demais, 95),
              Percentil(demais, 99));
  if (parada)
    std::printf("      CPU por item: caixa %.2f ms\n", cpuCaixas / registrados);
  else
    std::printf("      CPU por item: caixa %.2f ms, servidor %.2f ms\n", cpuCaixas / registrados, cpuServidor / registrados);
  if (parada)
    std::printf("      servidor parado %.1f s; recusados enquanto fora: %d; pior retomada após a volta: %.2f s\n",
                static_cast<double>(voltou - parou) / 1000, recusados, static_cast<double>(piorRetomada) / 1000);
  std::printf("      integridade: %d itens mostrados em %zu vendas; faltando %d, sobrando %d, fora das vendas "
              "mostradas %lld, item repetido %lld, total errado %lld, sessão repetida %lld, caixas de erro %d: %s\n",
              mostradosTotal, mostrados.size(), faltando, sobrando, static_cast<long long>(ocultos),
              static_cast<long long>(itensRepetidos), static_cast<long long>(totaisErrados),
              static_cast<long long>(sessoesRepetidas), caixasDeErro, integro ? "OK" : "FALHOU");
  std::fflush(stdout);
  return integro && (!parada || piorRetomada <= 5000);
}

int Bancada(int argc, char** argv) {
  std::vector<int> ks;
  std::stringstream lista(Arg(argc, argv, "--k", "1,10,30"));
  for (std::string s; std::getline(lista, s, ',');) ks.push_back(std::stoi(s));
  bool parada = Opcao(argc, argv, "--parada");
  // With a stop, enough items that every checkout is still typing when the server comes back.
  int itens = std::stoi(Arg(argc, argv, "--itens", parada ? "1500" : "200"));
  int porVenda = std::stoi(Arg(argc, argv, "--por-venda", "50"));
  int ritmo = std::stoi(Arg(argc, argv, "--ritmo", "0"));
  bool sync = Opcao(argc, argv, "--sync");

  testsupport::TempDir raiz;
  testsupport::FirebirdServer servidor(raiz.Path() / "servidor");
  fs::path banco = raiz.Path() / "CENTRAL.FDB";
  std::cout << "montando a loja (" << kProdutos << " produtos)...\n" << std::flush;
  testsupport::CreateDatabase(banco, {"schema.sql", "demo-store.sql"});
  std::string operadores;
  for (int i = 1; i <= 64; ++i) {
    std::string n = std::to_string(kPrimeiroOperador + i);
    operadores += "insert into USUARIOS (USU_CODIGO, USU_APELIDO, USU_PASS, LOJ_CODIGO, USU_LIVRE, USU_SEXO, "
                  "USU_DESC_CAIXA, USU_DESCMAIORJUROS, USU_FUNDODECAIXA, USU_PERCDESCPDV, USU_PERFIS, FUN_CODIGO, "
                  "USU_SITUACAO, USU_DTABERT) select " + n + ", 'CAIXA " + n + "', USU_PASS, LOJ_CODIGO, USU_LIVRE, "
                  "USU_SEXO, USU_DESC_CAIXA, USU_DESCMAIORJUROS, USU_FUNDODECAIXA, USU_PERCDESCPDV, USU_PERFIS, "
                  "FUN_CODIGO, USU_SITUACAO, CURRENT_DATE from USUARIOS where USU_CODIGO = 1;\n";
  }
  Isql(servidor, banco,
       "set term ^;\nexecute block as declare i integer = 0; declare c varchar(14); begin "
       "while (i < " + std::to_string(kProdutos) + ") do begin c = 'B' || i; "
       "insert into PRODUTOS (PRO_CODIGO, PRO_TIPO, PRO_DESCFISCAL, PRO_DESCRICAO, PRO_CODIGOBAR, PRO_UNIDADE, "
       "PRO_NCM, PRO_FRACIONADO, PRO_ESTOQUE, PRO_SITUACAO, GRU_CODIGO) "
       "values (:c, 'P', 'PRODUTO DE TESTE ' || :i, 'PRODUTO DE TESTE ' || :i, '789' || lpad(:i, 10, '0'), 'UN', "
       "'10063021', 'N', 'P', 'A', 1); "
       "insert into ESTOQUE (PRO_CODIGO, LOJ_CODIGO, PRO_PRECO1, EST_APOIO, EST_QUANTIDADE, PRO_EMITEFISCO, "
       "PRO_IMPOSTO, NAF_CFOP, ICM_CODIGO, PIS_CODIGO, COF_CODIGO) values (:c, 1, 9.99, 100000, 100000, 'S', '0', "
       "5102, 0, 1, 1); i = i + 1; end end^\nset term ;^\n" + operadores +
       "update USUARIOS set USU_DTABERT = CURRENT_DATE, USU_DTFECH = NULL;\ncommit;\n",
       raiz.Path());
  if (sync) testsupport::RunProgramOrThrow({"gfix", "-write", "sync", "-user", "SYSDBA", banco.string()});
  // A store's server keeps its database in its page cache. The server's own default, 2,048 pages of
  // 8 KB, holds less than half of this store (about 40 MB with its 100,000 products): every look-up of
  // a product would push out pages the next write needs, and the bench would time page replacement.
  testsupport::RunProgramOrThrow(
      {"gfix", "-buffers", std::to_string(kPaginasEmCache), "-user", "SYSDBA", banco.string()});
  servidor.Start();
  std::cout << "servidor " << servidor.Pid() << " na porta " << servidor.Port() << (sync ? ", forced writes" : "")
            << ", cache de " << kPaginasEmCache << " páginas; " << itens << " itens por caixa, " << porVenda << " por venda"
            << (ritmo > 0 ? ", um código a cada " + std::to_string(ritmo) + " ms depois do item" : std::string()) << "\n"
            << std::flush;
  bool ok = true;
  for (int k : ks) ok = Rodada(k, itens, porVenda, ritmo, parada, servidor, banco, raiz.Path()) && ok;
  servidor.Stop();
  return ok ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  testsupport::UsePrivateFirebirdEnvironment();
  try {
    if (Opcao(argc, argv, "--caixa")) return Caixa(argc, argv);
    return Bancada(argc, argv);
  } catch (const std::exception& e) {
    std::cerr << e.what() << "\n";
    return 2;
  }
}
