/*
 * Holds the login state and the datasets read from the local table files, and runs the stock
 * reversal and audit log procedures on the central connection. AtribuiArquivos and FechaArquivos
 * both walk the list given by LocalFiles, so a dataset missing there is neither given its file nor
 * closed. Being logged in is not a flag: it follows from cdsLogin being open with a row, and
 * uFuncoes reaches that row through LoginAtual. The store and user values are plain copies, which
 * LimpaLogin resets independently of the datasets.
 */
#include "foundation/Tdma.h"

#include "foundation/TdmCon.h"
#include "foundation/uFuncoes.h"
#include "platform/data/DbError.h"
#include "platform/rtl/Paths.h"
#include "platform/rtl/StrUtils.h"

namespace foundation {

namespace data = platform::data;
namespace rtl = platform::rtl;
using data::TFieldType;

Tdma* dma = nullptr;

Tdma::Tdma() : dspCarne(qrCarne) {
  // Only the first instance becomes dma and supplies LoginAtual; later ones leave both alone.
  // LoginAtual returns null while nobody is logged in, so its callers must test the result.
  if (!dma) {
    dma = this;
    uFuncoes::LoginAtual = [this]() -> data::TDataSet* { return UsuarioLogado() ? &cdsLogin : nullptr; };
  }
  // The connection is looked up once, here. TdmCon must therefore be constructed before this
  // class, or the four queries keep a null connection.
  data::TSQLConnection* con = dmCon ? &dmCon->sqlCon : nullptr;
  qrEstorna_Estoque.SetSQLConnection(con);
  qrEstorna_Estoque.SetSQL("EXECUTE PROCEDURE ESTORNAR_ESTOQUE(:NUMERO,:OPCAO)");
  qrGerarLogs.SetSQLConnection(con);
  qrGerarLogs.SetSQL("execute procedure G_LOGS(:usu_codigo, :log_noregistro, :log_descricao, :log_qtde, :log_valor, "
                     ":log_doc, :usu_codigl, :log_operacao)");
  qrCons_Fin.SetSQLConnection(con);
  qrCons_Fin.SetSQL("SELECT *  FROM  CONSULTA_FINANCEIRO(:CLI_CODIGO)");
  qrCarne.SetSQLConnection(con);
  qrCarne.SetSQL("SELECT * FROM DADOS_CARNE(:CLI_CODIGO, :SDA_NUMERO) ORDER BY REC_DATAVENC");
  cdsCarne.SetProvider(&dspCarne);

  CriaTabelaCodigos(cdsTipo, "TIP_CODIGO", "TIP_DESCRICAO", 12, {"C-CRÉDITO", "D-DÉBITO"});
  CriaTabelaCodigos(cdsDstd, "DTD_CODIGO", "DTD_DESCRICAO", 20, {"B-BANCO", "T-TESOURARIA", "O-OUTROS"});

  // Only the fields are declared; unlike the two code tables, this dataset is neither created nor
  // filled here.
  cdsFpCx.AddFieldDef({.name = "FPG_CODIGO", .type = TFieldType::ftInteger});
  cdsFpCx.AddFieldDef({.name = "FPG_DESCRICAO", .type = TFieldType::ftString, .size = 40});
  cdsFpCx.AddFieldDef({.name = "FPG_VLCRED", .type = TFieldType::ftBCD, .scale = 2});
  cdsFpCx.AddFieldDef({.name = "FPG_VLDEB", .type = TFieldType::ftBCD, .scale = 2});
  cdsFpCx.AddFieldDef({.name = "FPG_QTDE", .type = TFieldType::ftInteger});
}

Tdma::~Tdma() {
  if (dma != this) return;
  dma = nullptr;
  uFuncoes::LoginAtual = nullptr;
}

// Each row is "<code>-<description>": the code is the first character, the description the text
// from the third character on, up to the field's size.
void Tdma::CriaTabelaCodigos(data::TClientDataSet& cds, const std::string& campoCodigo,
                             const std::string& campoDescricao, int tamanho, const std::vector<std::string>& linhas) {
  // The old fields are removed first, so that the table holds just the two defined below.
  cds.Close();
  cds.ClearFields();
  cds.AddFieldDef({.name = campoCodigo, .type = TFieldType::ftString, .size = 1});
  cds.AddFieldDef({.name = campoDescricao, .type = TFieldType::ftString, .size = tamanho});
  cds.CreateDataSet();
  for (const std::string& linha : linhas) {
    cds.Append();
    // MidStr counts from 1: "C-CRÉDITO" gives the code "C" and, from position 3, the description
    // "CRÉDITO"; the hyphen is skipped.
    cds.FieldByName(campoCodigo).SetAsString(rtl::MidStr(linha, 1, 1));
    cds.FieldByName(campoDescricao).SetAsString(rtl::MidStr(linha, 3, tamanho));
    cds.Post();
  }
  // Merging turns the appended rows into original data, so they do not stand as pending inserts in
  // the change log.
  cds.MergeChangeLog();
  cds.First();
}

std::vector<std::pair<data::TClientDataSet*, std::string>> Tdma::LocalFiles() {
  // Usuarios.cds is listed twice on purpose: cdsUsua and cdsLogin read the same file with separate
  // cursors, so searching for a user in cdsUsua does not change who is logged in.
  return {{&cdsJuro, "Juros.cds"},        {&cdsLoja, "Lojas.cds"},          {&cdsFunc, "Funcionarios.cds"},
          {&cdsPres, "Prestadores.cds"},  {&cdsSitu, "Situacao.cds"},       {&cdsForm, "FormaPag.cds"},
          {&cdsPlan, "Planos.cds"},       {&cdsUsua, "Usuarios.cds"},       {&cdsLogin, "Usuarios.cds"},
          {&cdsMuni, "Municipios.cds"},   {&cdsNatu, "Naturezas.cds"},      {&cdsCPis, "Cstpis.cds"},
          {&cdsCCof, "Cstcofins.cds"},    {&cdsCipi, "Cstipi.cds"},         {&cdsCicm, "Csticms.cds"},
          {&cdsTerm, "Terminais.cds"},    {&cdsSoft, "Softhouse.cds"},      {&cdsTcim, "TabIBPTAX.cds"},
          {&cdsBanc, "Bancos.cds"},       {&cdsCplo, "PerfilLojas.cds"},    {&cdsTimp, "Term_Imp.cds"},
          {&cdsMaqu, "Maquinetas.cds"}};
}

void Tdma::AtribuiArquivos(const std::string& pastaBase) {
  for (auto& [cds, arquivo] : LocalFiles()) {
    // The parts are joined without adding a separator: "c:\Base\" gives "c:\Base\Dados\Juros.cds"
    // before the mapping.
    std::string path = rtl::MapWindowsPath(pastaBase + "Dados\\" + arquivo);
    // A dataset whose path is unchanged stays open, so repeating the call with the same folder
    // keeps the login. A new folder closes cdsLogin too, which logs the user out.
    if (cds->FileName() != path) cds->Close();
    cds->SetFileName(path);
  }
}

// The fields are listed by hand: a login field added to the class must be added here as well, or
// it carries the previous store's value into the next login. The dialog answers, such as lResposta
// and nDesconto, are not touched.
void Tdma::LimpaLogin() {
  Usu_CodigoI = 0;
  Loj_CodigoI = 0;
  for (std::string* texto :
       {&Usu_CodigoA, &Loj_CodigoA, &Loj_Nome, &Loj_Fantasia, &Loj_Nomeabr, &Loj_Endereco, &Loj_Cep, &Loj_Bairro,
        &Loj_Cidade, &Loj_Uf, &Loj_Fone, &Loj_Fax, &Loj_Celular, &Loj_Cnpj, &Loj_Cgf, &Loj_CRT, &Loj_Email,
        &Loj_Contato, &loj_perfil61, &loj_perfil65, &loj_perfil87, &loj_perfil100, &loj_perfil103, &loj_perfil107,
        &loj_perfil108, &loj_perfil110, &loj_perfil118, &loj_perfil126, &loj_perfil127, &loj_perfil161,
        &loj_perfil178, &loj_perfil195, &loj_perfil198, &loj_perfil248, &loj_perfil249, &loj_perfil270,
        &loj_perfil285, &loj_perfil300, &loj_perfil301, &loj_perfil379, &loj_vendedor, &loj_saldoanterior,
        &loj_transcombiometria, &loj_compinstantaneo, &loj_nocomp_fluxo, &loj_EstoqueApoio,
        &loj_Pdvcomfinanceiro, &loj_obspdv, &loj_prioriapreco, &loj_preco, &loj_AdicRefDescricao,
        &loj_codcodigobarras})
    texto->clear();
  // These defaults differ from the initial values in the class, which are empty or 0, so they hold
  // only once this method has run.
  loj_autoselecionarbaixasreceber = "S";
  loj_perfil180 = "1";
  Loj_Qtdecimalquant = 2;
  Loj_Qtdecimalpreco = 2;
  loj_perfil118Valor = 0;
  for (rtl::Currency* valor : {&loj_diasliquidacao, &loj_diasvencido, &loj_perfil237, &loj_perfil356, &loj_perfil359,
                               &loj_margemfiscal, &Jme_Juros})
    *valor = rtl::Currency();
}

void Tdma::FechaArquivos() {
  // The copied user and store fields keep their values; only LimpaLogin resets them.
  for (auto& [cds, arquivo] : LocalFiles()) cds->Close();
}

void Tdma::Estornar_Estoque(int Numero, const std::string& Opcao) {
  // Cleared first, so that empty text afterwards means success. The caller must look at it, since
  // a database error is not raised; exceptions of other types still pass through.
  uFuncoes::sMensagemErro.clear();
  try {
    qrEstorna_Estoque.ParamByName("NUMERO").SetAsInteger(Numero);
    qrEstorna_Estoque.ParamByName("OPCAO").SetAsString(Opcao);
    qrEstorna_Estoque.ExecSQL();
  } catch (const data::EDatabaseError& e) {
    uFuncoes::sMensagemErro = e.Message();
  }
}

void Tdma::GerarLogs(int usu_codigo, int log_noregistro, const std::string& log_descricao, double log_qtde,
                     double log_valor, const std::string& log_doc, int usu_codigl, int log_operacao) {
  qrGerarLogs.ParamByName("usu_codigo").SetAsInteger(usu_codigo);
  qrGerarLogs.ParamByName("log_noregistro").SetAsInteger(log_noregistro);
  qrGerarLogs.ParamByName("log_descricao").SetAsString(log_descricao);
  // The quantity is sent as currency as well: 1.23456 goes as 1.2346.
  qrGerarLogs.ParamByName("log_qtde").SetAsCurrency(rtl::Currency::FromDouble(log_qtde));
  qrGerarLogs.ParamByName("log_valor").SetAsCurrency(rtl::Currency::FromDouble(log_valor));
  qrGerarLogs.ParamByName("log_doc").SetAsString(log_doc);
  qrGerarLogs.ParamByName("usu_codigl").SetAsInteger(usu_codigl);
  qrGerarLogs.ParamByName("log_operacao").SetAsInteger(log_operacao);
  qrGerarLogs.ExecSQL();
}

}  // namespace foundation
