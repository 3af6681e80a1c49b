// The login state and the shared local tables: the client datasets that read the terminal's local
// table files, the logged user and the store's settings copied out at login, the answers of the
// supervisor dialogs, two small code tables, the stock reversal and the audit log line.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "platform/data/ClientDataSet.h"
#include "platform/rtl/Currency.h"

namespace foundation {

class Tdma {
 public:
  Tdma();
  ~Tdma();
  Tdma(const Tdma&) = delete;
  Tdma& operator=(const Tdma&) = delete;

  // Local datasets, read from the files of sPastaBase + "Dados\" (see LocalFiles).
  platform::data::TClientDataSet cdsLogin, cdsUsua, cdsLoja, cdsCplo, cdsForm, cdsPlan, cdsJuro, cdsSoft;
  platform::data::TClientDataSet cdsTerm, cdsTimp, cdsMaqu, cdsBanc, cdsFunc, cdsPres, cdsSitu, cdsMuni;
  platform::data::TClientDataSet cdsNatu, cdsCPis, cdsCCof, cdsCipi, cdsCicm, cdsTcim;

  // In-memory code tables: TIP_CODIGO/TIP_DESCRICAO and DTD_CODIGO/DTD_DESCRICAO.
  platform::data::TClientDataSet cdsTipo, cdsDstd;
  // Totals per payment form of the till summary (FPG_CODIGO, FPG_DESCRICAO, FPG_VLCRED, FPG_VLDEB,
  // FPG_QTDE), filled by that screen.
  platform::data::TClientDataSet cdsFpCx;

  platform::data::TSQLQuery qrEstorna_Estoque;  // EXECUTE PROCEDURE ESTORNAR_ESTOQUE(:NUMERO,:OPCAO)
  platform::data::TSQLQuery qrGerarLogs;        // execute procedure G_LOGS(...)
  platform::data::TSQLQuery qrCons_Fin;         // SELECT * FROM CONSULTA_FINANCEIRO(:CLI_CODIGO)
  platform::data::TSQLQuery qrCarne;            // DADOS_CARNE(:CLI_CODIGO, :SDA_NUMERO) by REC_DATAVENC
  platform::data::TDataSetProvider dspCarne;
  platform::data::TClientDataSet cdsCarne;

  // The dataset of each local table file, with the file's name in Dados.
  std::vector<std::pair<platform::data::TClientDataSet*, std::string>> LocalFiles();
  // Gives each local dataset its file below pastaBase (the Windows form, ending in a backslash);
  // a dataset open on an older file is closed.
  void AtribuiArquivos(const std::string& pastaBase);
  // Closes every local dataset, so that the next use reads the files again (also logs the user out).
  void FechaArquivos();
  // Someone is logged in while cdsLogin is open and on a row.
  bool UsuarioLogado() const { return cdsLogin.Active() && !cdsLogin.IsEmpty(); }

  // Returns the stock of sale Numero; on a database error its text goes to uFuncoes::sMensagemErro
  // (cleared first) and nothing is raised.
  void Estornar_Estoque(int Numero, const std::string& Opcao);
  // Audit line through G_LOGS; quantity and value go as money rounded to 4 decimals. Errors go to the
  // caller.
  void GerarLogs(int usu_codigo, int log_noregistro, const std::string& log_descricao, double log_qtde,
                 double log_valor, const std::string& log_doc, int usu_codigl, int log_operacao);

  // Every login field below (user, store, profile values, interest) back to its default before a
  // store is loaded, so nothing of an earlier login or store is left: texts empty, numbers 0, except
  // the decimals of quantities and prices (2) and profiles 179 ("S") and 180 ("1").
  void LimpaLogin();

  // Login state (texts start empty, numbers zero).
  int Usu_CodigoI = 0;
  std::string Usu_CodigoA;
  int Loj_CodigoI = 0;
  std::string Loj_CodigoA;
  std::string Loj_Nome, Loj_Fantasia, Loj_Nomeabr, Loj_Endereco, Loj_Cep, Loj_Bairro, Loj_Cidade, Loj_Uf, Loj_Fone,
      Loj_Fax, Loj_Celular, Loj_Cnpj, Loj_Cgf, Loj_CRT, Loj_Email, Loj_Contato;
  int Loj_Qtdecimalquant = 0;
  int Loj_Qtdecimalpreco = 0;
  std::string loj_perfil61, loj_perfil65, loj_perfil87, loj_perfil100, loj_perfil103, loj_perfil107, loj_perfil108,
      loj_perfil110, loj_perfil118, loj_perfil126, loj_perfil127, loj_perfil161, loj_perfil178, loj_perfil180,
      loj_perfil195, loj_perfil198, loj_perfil248, loj_perfil249, loj_perfil270, loj_perfil285, loj_perfil300,
      loj_perfil301, loj_perfil379;
  int loj_perfil118Valor = 0;
  std::string loj_vendedor, loj_saldoanterior, loj_autoselecionarbaixasreceber, loj_transcombiometria,
      loj_compinstantaneo, loj_nocomp_fluxo, loj_EstoqueApoio, loj_Pdvcomfinanceiro, loj_obspdv, loj_prioriapreco,
      loj_preco, loj_AdicRefDescricao, loj_codcodigobarras;
  platform::rtl::Currency loj_diasliquidacao, loj_diasvencido, loj_perfil237, loj_perfil356, loj_perfil359,
      loj_margemfiscal;
  platform::rtl::Currency Jme_Juros;
  int iPerfil = 0;
  std::string sCampo;
  platform::rtl::Currency nDesconto;
  bool lResposta = false;
  std::string sTipo;
  std::string sLocal;

 private:
  void CriaTabelaCodigos(platform::data::TClientDataSet& cds, const std::string& campoCodigo,
                         const std::string& campoDescricao, int tamanho, const std::vector<std::string>& linhas);
};

extern Tdma* dma;

}  // namespace foundation
