// The main screen's data import ("950*") and export ("951*") between the terminal's local database
// and the server.
#include "foundation/TdmCon.h"
#include "foundation/TfM_Expo01.h"
#include "foundation/TfM_Impo01.h"
#include "foundation/TfPrincipal.h"
#include "foundation/uFuncoes.h"
#include "platform/os/Network.h"
#include "platform/rtl/Paths.h"
#include "platform/rtl/SysUtils.h"

namespace foundation {

namespace rtl = platform::rtl;
namespace uf = foundation::uFuncoes;

namespace {
constexpr const char* kNovaOperacao = "Digite uma nova operação: ";
}

void TfPrincipal::AtualizaDados(bool exportar) {
  struct Reinicia {
    TfPrincipal* tela;
    ~Reinicia() { tela->LimpaEntrada(); }
  } reinicia{this};
  if (!(Rede != nullptr ? Rede : platform::os::Network::Default())->InternetConnected()) {
    Mensagens("PC Internet Indisponível", kNovaOperacao);
    return;
  }
  if (exportar) {
    if (uf::sConexao1 == uf::sConexao2) {
      Mensagens("Conexões devem ser diferente", kNovaOperacao);
      return;
    }
    // Off line: the server must answer before anything is sent to it.
    if (uf::lModoOffLine) {
      try {
        TdmCon::ConectaBanco(dmCon->sqlConVer, uf::sConexao1, uf::sSenhaConexao1);
        dmCon->sqlConVer.Close();
      } catch (const std::exception&) {
        dmCon->sqlConVer.Close();
        Mensagens("Conexão com Servidor não Localizada!", kNovaOperacao);
        return;
      }
    }
  }
  // The terminal's local database: the connection of the settings that names its file.
  platform::data::TSQLConnection& local = dmCon->sqlConLocal;
  local.Close();
  const std::string arquivo = ArquivoBancoLocal();
  const std::string* senha = rtl::SameText(uf::sConexao1, arquivo)   ? &uf::sSenhaConexao1
                             : rtl::SameText(uf::sConexao2, arquivo) ? &uf::sSenhaConexao2
                                                                     : nullptr;
  if (senha != nullptr) {
    try {
      // The file's names in the letter case they have on this machine's disk.
      TdmCon::ConectaBanco(local, rtl::ExistingPathIgnoringCase(rtl::MapWindowsPath(arquivo)), *senha);
    } catch (const std::exception&) {
      local.Close();
    }
  }
  if (!local.Connected()) {
    Mensagens("Sem Conexão com o Servidor", kNovaOperacao);
    return;
  }
  struct Fecha {
    platform::data::TSQLConnection& conexao;
    ~Fecha() { conexao.Close(); }
  } fecha{local};
  if (exportar) {
    TfM_Expo01* tela = nullptr;
    uf::AbreFormulario(tela, "USU_PERFIS", 199);
  } else {
    TfM_Impo01* tela = nullptr;
    uf::AbreFormulario(tela, "USU_PERFIS", 199);
  }
}

}  // namespace foundation
