/*
 * Copies database tables into local files in the Dados folder. The constructor ties each table to
 * a file name and a select, and two lists divide the tables into groups. Ausentes picks from such
 * a list the tables whose file does not exist, and GeraArquivos takes a list, reads its tables
 * through their client datasets and commits the resulting XML as one file set. The connection is
 * picked up from dmCon during construction, so dmCon has to exist before this module is made.
 */
#include "foundation/TdmBin.h"

#include "foundation/TdmCon.h"
#include "platform/data/TableFiles.h"
#include "platform/rtl/Paths.h"
#include "platform/rtl/SysUtils.h"

namespace foundation {

namespace data = platform::data;

TdmBin* dmBin = nullptr;

namespace {

// Only prepares the table; nothing is opened until GeraArquivos. The dataset is given the address
// of the table's own provider, so a Tabela must not be moved or copied elsewhere after this.
// Without dmCon the query gets a null connection.
void Define(TdmBin::Tabela& t, const std::string& arquivo, const std::string& sql) {
  t.arquivo = arquivo;
  t.qr.SetSQLConnection(dmCon ? &dmCon->sqlCon : nullptr);
  t.qr.SetSQL(sql);
  t.cds.SetProvider(&t.dsp);
}

}  // namespace

TdmBin::TdmBin() {
  // The first instance becomes the global one; a further instance leaves it alone.
  if (!dmBin) dmBin = this;
  Define(Situ, "Situacao.cds", "select SIT_CODIGO, SIT_DESCRICAO from SITUACAO");
  // The inner join supplies MUN_NOME and also filters: a store whose MUN_CODIGO has no match in
  // MUNICIPIOS does not get into the file.
  Define(Loja, "Lojas.cds",
         "select L.LOJ_CODIGO, L.LOJ_NOME, L.LOJ_FANTASIA, L.LOJ_NOMEABR, L.LOJ_ENDERECO, L.LOJ_CEP, L.LOJ_BAIRRO, "
         "L.LOJ_UF, L.LOJ_FONE, L.LOJ_CELULAR, L.LOJ_FAX, L.LOJ_CNPJ, L.LOJ_CGF, L.LOJ_CONTATO, L.LOJ_EMAIL, "
         "L.LOJ_NUMERO, L.MUN_CODIGO, L.LOJ_CODIGOCONTABIL, L.LOJ_ESTOQUEAPOIO, L.LOJ_PIS, L.LOJ_COFINS, L.LOJ_CNAE, "
         "L.LOJ_SUPERSIMPLES, L.LOJ_CRT, M.MUN_NOME, L.LOJ_PRIMARIA, L.LOJ_NOME_PRIMARIO, L.LOJ_INSC_MUNICIPAL, "
         "L.LOJ_CRTPISCOFINS, L.LOJ_IRPJ, L.PRE_CODIGO, L.LOJ_OBSPDV, L.LOJ_COMPL_ENDERECO, L.LOJ_MARGEMFISCAL, "
         "L.EXP_CODIGO, L.LOJ_OBSNFE, L.LOJ_COD_IDENT_SEFAZ, L.LOJ_CHAVEREQUISICAO, L.LOJ_CNPJFP, L.LOJ_LOGINFP "
         "from LOJAS L inner join MUNICIPIOS M on M.MUN_CODIGO = L.MUN_CODIGO");
  // The sort keeps the rows of one store together, in profile order.
  Define(Cplo, "PerfilLojas.cds",
         "select LOJ_CODIGO, PFL_CODIGO, CPL_PERFIL, CPL_VALOR from CONFIG_PERFIL_LOJAS order by LOJ_CODIGO, PFL_CODIGO");
  Define(Func, "Funcionarios.cds",
         "select FUN_CODIGO, FUN_NOME, FUN_APELIDO, FUN_ENDERECO, FUN_BAIRRO, FUN_CIDADE, FUN_UF, FUN_CEP, FUN_FONE, "
         "FUN_CELULAR, FUN_EMAIL, FUN_CPF, FUN_IDENTIDADE, FUN_SITUACAO, FUN_DATANASC, FUN_DATAADMISSAO, "
         "FUN_DATADEMISSAO, FUN_MAE, FUN_PAI, FUN_CTPS, FUN_SERIE_CTPS, FUN_CNH, FUN_CAT_CNH, FUN_PIS_PASEP, "
         "FUN_TITULO, FUN_ZONA, FUN_NACIONAL, FUN_NATURALIDADE, FUN_SETOR, FCA_CODIGO, FUN_FILHOS, FUN_ESTADOCIVIL, "
         "FUN_MSN, FUN_SKYPE, FUN_DATACADASTRO, FUN_DATAALTERACAO, FUN_AGENCIA, FUN_CONTA, FUN_BANCO, FUN_TITULAR, "
         "FUN_HR_ENT_MAN, FUN_HR_SAI_MAN, FUN_HR_ENT_TAR, FUN_HR_SAI_TAR, FUN_SALBASE, FUN_COMISSAO, FUN_DESCONTO, "
         "LOJ_CODIGO, FUN_DTINICIOFERIAS, FUN_DTFINALFERIAS, FUN_CONJUGE, FUN_GRAUINSTRUCAO, FUN_HAB_PROFISSIONAL, "
         "FUN_LOGINFP from FUNCIONARIOS");
  Define(Pres, "Prestadores.cds",
         "select PRE_CODIGO, PRE_NOME, PRE_APELIDO, PRE_ENDERECO, PRE_BAIRRO, PRE_UF, PRE_CEP, PRE_FONE, PRE_CELULAR, "
         "PRE_EMAIL, PRE_CPF, PRE_IDENTIDADE, PRE_DATANASC, FCA_CODIGO, PRE_DATACADASTRO, PRE_DATAALTERACAO, "
         "PRE_SALBASE, PRE_COMISSAO, LOJ_CODIGO, PRE_CRC, PRE_NUMERO, MUN_CODIGO, PRE_CNPJ, PRE_SITUACAO from PRESTADORES");
  // Only users with situation 'A' are written, so a user missing from the file may still exist in
  // the database.
  Define(Usua, "Usuarios.cds",
         "select USU_CODIGO, USU_APELIDO, USU_PASS, LOJ_CODIGO, USU_LIVRE, USU_SEXO, USU_DESC_CAIXA, "
         "USU_DESCMAIORJUROS, USU_DTABERT, USU_HRABERT, USU_DTFECH, USU_FUNDODECAIXA, USU_PERCDESCPDV, USU_PERFIS, "
         "FUN_CODIGO from USUARIOS where USU_SITUACAO = 'A'");
  Define(Juro, "Juros.cds", "select JME_ANO, JME_JUROS, JME_MULTA from JUROSMENSAL");
  Define(Plan, "Planos.cds", "select PLP_CODIGO, PLP_DESCRICAO, PLP_PARCELAS from PLANOSPAG");
  // The left joins keep a payment form that has no card brand or creditor; its joined columns are
  // then null. BANDEIRAS_CARTOES is joined twice, once for each brand code, and the aliases keep
  // the two descriptions apart.
  Define(Form, "FormaPag.cds",
         "select FPG.FPG_CODIGO, FPG.FPG_DESCRICAO, FPG.FPG_GERARRECLIQ, FPG.FPG_CODIGORES, FPG.FPG_DIASVENCIMENTO, "
         "FPG.FPG_COBRANCA, FPG.FPG_TAXAADM, FPG.FPG_TOTALIZAR_CAIXA, FPG.FPG_TEF, FPG.FPG_SITUACAO, FPG.FPG_TIPO, "
         "FPG.CRE_CODIGO, CRE.CRE_CNPJ, CRE.CRE_NOME, FPG.BAC_CODIGO, BAC.BAC_DESCRICAO as BAC_DESCRICAOCFE, "
         "FPG.ADC_CODIGO, FPG.BCN_CODIGO, BCN.BAC_DESCRICAO as BAC_DESCRICAONFC, FPG.CMP_CODIGO "
         "from FORMASPAG FPG left join BANDEIRAS_CARTOES BAC on BAC.BAC_CODIGO = FPG.BAC_CODIGO "
         "left join BANDEIRAS_CARTOES BCN on BCN.BAC_CODIGO = FPG.BCN_CODIGO "
         "left join CREDORES CRE on CRE.CRE_CODIGO = FPG.CRE_CODIGO "
         "where FPG.FPG_SITUACAO = 'A' order by FPG.FPG_CODIGO");
  Define(Term, "Terminais.cds",
         "select LOJ_CODIGO, TER_CODIGO, ECF_CODIGO, TER_DESCRICAO, TER_SERIAL, TER_NUMINICIAL, TER_OFF_LINE from TERMINAIS");
  Define(Banc, "Bancos.cds", "select BAN_CONTA, BAN_AGENCIA, BAN_BANCO, BAN_TITULAR, BAN_DATAABERTURA from BANCOS");

  // These code lists are sorted by description rather than by code, so the file order follows the
  // text.
  Define(Icms, "Csticms.cds", "select ICM_CODIGO, ICM_DESCRICAO from CST_ICMS order by ICM_DESCRICAO");
  Define(Cofi, "Cstcofins.cds", "select COF_CODIGO, COF_DESCRICAO, CNR_CODIGO from CST_COFINS order by COF_DESCRICAO");
  Define(Ipis, "Cstipi.cds", "select IPI_CODIGO, IPI_DESCRICAO from CST_IPI order by IPI_DESCRICAO");
  Define(Piss, "Cstpis.cds", "select PIS_CODIGO, PIS_DESCRICAO, CNR_CODIGO from CST_PIS order by PIS_DESCRICAO");
  Define(Muni, "Municipios.cds", "select MUN_CODIGO, MUN_NOME from MUNICIPIOS order by MUN_NOME");
  Define(Natu, "Naturezas.cds",
         "select NAF_CFOP, NAF_DESCRICAO, NAF_OPERACAO, NAF_CALCULAICMS, ICM_CODIGO, PIS_CODIGO, COF_CODIGO, "
         "NAF_BAIXAESTOQUE, NAF_PRECOTRANSF, NAF_ITENSSPED, NAF_CFOPINVERSOR, NAF_CFOPAUX, CNR_CODIGO, IPI_CODIGO "
         "from NATUREZASFISCAIS");
  // A left join here, unlike the one for the stores: the row stays even when its municipality is
  // not found, with MUN_NOME null.
  Define(Soft, "Softhouse.cds",
         "select S.SOF_CODIGO, S.SOF_CNPJ, S.SOF_NOME, S.SOF_FANTASIA, S.SOF_CEP, S.SOF_ENDERECO, S.SOF_COMPL_END, "
         "S.SOF_NUMERO, S.SOF_BAIRRO, S.MUN_CODIGO, M.MUN_NOME, S.SOF_UF, S.SOF_FONE1, S.SOF_I_ESTADUAL, "
         "S.SOF_I_MUNICIPAL, S.SOF_NOME_APLICACAO, S.SOF_NOME_EXECUTAVEL, S.SOF_VERSAO, S.SOF_MD5, "
         "S.SOF_VERSAO_ROTEIRO, S.SOF_CONTATO, S.SOF_NUM_LAUDO from SOFTHOUSE S "
         "left join MUNICIPIOS M on M.MUN_CODIGO = S.MUN_CODIGO");
  // Sorted by state and then by NCM, so the rates of one state stand together.
  Define(Tcim, "TabIBPTAX.cds",
         "select TCI_UF, TCI_NCM, TCI_ALIQNAC, TCI_ALIQINT, TCI_ALIQEST, TCI_ALIQMUN, TCI_CHAVE "
         "from TABELA_FONTE_IBPTAX order by TCI_UF, TCI_NCM");
  Define(Timp, "Term_Imp.cds",
         "select TIM_CODIGO, LOJ_CODIGO, TIM_EQUIPAMENTO, TIM_LOCALIZACAO, TIM_ENDERECO from TERMINAIS_IMPRESSOES");
  // As with the users, rows whose situation is not 'A' are left out.
  Define(Maqu, "Maquinetas.cds",
         "select MAQ_CODIGO, MAQ_DESCRICAO, BAN_CONTA, LOJ_CODIGO, MAQ_NUMERO, MAQ_CODIGOADQUIRENTE from MAQUINETAS "
         "where MAQ_SITUACAO = 'A'");
}

TdmBin::~TdmBin() {
  // Clears the global pointer only if it refers to this instance, so destroying a second one does
  // not disturb the first.
  if (dmBin == this) dmBin = nullptr;
}

// The pointers refer to members of this module and are valid only while it lives. A table added to
// the constructor must also be entered in this list or in Auxiliares, otherwise code that works
// from the two lists passes it over.
std::vector<TdmBin::Tabela*> TdmBin::Principais() {
  return {&Situ, &Loja, &Cplo, &Func, &Pres, &Usua, &Juro, &Plan, &Form, &Term, &Banc};
}

std::vector<TdmBin::Tabela*> TdmBin::Auxiliares() {
  return {&Icms, &Cofi, &Ipis, &Piss, &Muni, &Natu, &Soft, &Tcim, &Timp, &Maqu};
}

// The parts are joined without a separator in between, so pastaBase must already end in one:
// "C:\Loja\" gives "C:\Loja\Dados\Bancos.cds" before the path is mapped.
std::string TdmBin::Caminho(const Tabela& tabela, const std::string& pastaBase) {
  return platform::rtl::MapWindowsPath(pastaBase + "Dados\\" + tabela.arquivo);
}

// Tests only that the file exists, not what it contains. The result keeps the order of the input
// and can be passed straight to GeraArquivos; it is empty when no file is missing.
std::vector<TdmBin::Tabela*> TdmBin::Ausentes(const std::vector<Tabela*>& tabelas, const std::string& pastaBase) {
  std::vector<Tabela*> ausentes;
  for (Tabela* t : tabelas)
    if (!platform::rtl::FileExists(Caminho(*t, pastaBase))) ausentes.push_back(t);
  return ausentes;
}

void TdmBin::GeraArquivos(const std::vector<Tabela*>& tabelas, const std::string& pastaBase,
                          const std::function<void(const Tabela&)>& antes, const std::function<void()>& depois) {
  // The same work with the default file operations; the other overload lets the caller supply its
  // own.
  GeraArquivos(tabelas, pastaBase, data::TFileOps::Default(), antes, depois);
}

// Reads every table before the single Commit at the end. If opening a dataset throws, the function
// is left before Commit is reached. The caller's ops must outlive the call, and both callbacks may
// be empty.
void TdmBin::GeraArquivos(const std::vector<Tabela*>& tabelas, const std::string& pastaBase, data::TFileOps& ops,
                          const std::function<void(const Tabela&)>& antes, const std::function<void()>& depois) {
  // The folder is made first, so a first run on an empty base folder has somewhere to write.
  platform::rtl::ForceDirectories(platform::rtl::MapWindowsPath(pastaBase + "Dados"));
  data::TTableFileSet files(ops);
  std::string usuarios;
  std::string usuariosPacote;
  for (Tabela* t : tabelas) {
    std::string caminho = Caminho(*t, pastaBase);
    if (antes) antes(*t);
    // Closing first makes Open fetch the rows anew instead of keeping a dataset that was already
    // open.
    t->cds.Close();
    t->cds.Open();
    std::string pacote = t->cds.XMLData();
    // The XML is held in pacote by now, so the rows need not stay in memory while the next tables
    // are read.
    t->cds.Close();
    // The users table is recognised by its address and held back, so that its file is added after
    // all the others wherever it stands in the list. In Principais it is sixth, with five tables
    // after it.
    if (t == &Usua) {
      usuarios = caminho;
      usuariosPacote = std::move(pacote);
    } else {
      files.Add(caminho, pacote);
    }
    // Reports that the table has been read, not that its file is in place; that comes only with
    // Commit.
    if (depois) depois();
  }
  // The path stays empty when the users table was not in the list, as with Auxiliares, and then
  // there is nothing to add. The path is tested rather than the data, so the decision does not
  // depend on what the table returned.
  if (!usuarios.empty()) files.Add(usuarios, usuariosPacote);
  files.Commit();
}

}  // namespace foundation
