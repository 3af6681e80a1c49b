/*
 * Runs one subsidised sale through the service, from a table of medicines to the final receipt,
 * keeping its working data in members between the calls. InserirProd fills the table; PreSoliticao
 * sends it and writes the authorised amounts back into the rows; ConfirmaPreAutoriza then picks
 * the authorised rows; fConfirmaRec sends that same list with the credentials already loaded.
 * These steps therefore have to run in this order, with no reversal in between, because fEstorno
 * rebuilds the shared medicine list. Each operation creates its own service proxy and releases it
 * on success and on failure alike.
 */
#include "farmpop/UFarmpop.h"

#include "platform/os/Process.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/SysUtils.h"

namespace farmpop {

namespace rtl = platform::rtl;
namespace data = platform::data;

namespace {

// The station identity is one short line; anything longer is not one.
constexpr std::size_t kMaxSaidaGbs = 64 * 1024;

// Writes the form that LerTag reads back: Tag("STATUS", "OK") gives "[<STATUS=OK=STATUS>]". The
// value goes in unescaped, so one that contains its own closing marker would be cut short when
// read.
std::string Tag(const std::string& tag, const std::string& valor) {
  return "[<" + tag + "=" + valor + "=" + tag + ">]";
}

// The request's figures of the current row of the item table.
MedicamentoDTO MedicamentoDaLinha(const data::TClientDataSet& t) {
  // The authorised quantity and the subsidised prices stay at their defaults here;
  // MontaMedicamentosAutorizados adds them once the service has granted them.
  MedicamentoDTO m;
  m.coCodigoBarra = t.FieldByName("CodBarras").AsString();
  m.qtPrescrita = t.FieldByName("QtPrescr").AsFloat();
  m.qtSolicitada = t.FieldByName("QtSoliti").AsFloat();
  m.vlPrecoVenda = t.FieldByName("VlrVda").AsCurrency();
  m.dsUnidApresentacao = t.FieldByName("UnApres").AsString();
  return m;
}

// Only the empty string is refused. A value made of blanks passes and is left to the conversions
// or to the service.
void Exige(const std::string& valor, const char* mensagem) {
  if (valor.empty()) throw rtl::Exception(mensagem);
}

}  // namespace

// With tag "STATUS" and text "[<STATUS=OK=STATUS>]", the value starts after the nine characters of
// the opening marker and ends at "=STATUS>]", giving "OK". A tag that is present with an empty
// value gives the same result as a missing one.
std::string LerTag(const std::string& tag, const std::string& texto) {
  const std::string abre = "[<" + tag + "=";
  const std::size_t inicio = texto.find(abre);
  if (inicio == std::string::npos) return {};
  const std::size_t de = inicio + abre.size();
  // The search starts at the value, so a closing marker standing earlier in the text is not taken
  // for this one.
  const std::size_t fim = texto.find("=" + tag + ">]", de);
  if (fim == std::string::npos) return {};
  return texto.substr(de, fim - de);
}

// The fields have to be defined before CreateDataSet, which opens the table empty and ready for
// InserirProd. The field names are the contract with the other methods, which look them up as
// text.
TFarmpop::TFarmpop() {
  using data::TFieldType;
  CdsTmpProd.AddFieldDef({.name = "CodProd", .type = TFieldType::ftInteger});
  CdsTmpProd.AddFieldDef({.name = "CodBarras", .type = TFieldType::ftString, .size = 13});
  CdsTmpProd.AddFieldDef({.name = "Produto", .type = TFieldType::ftString, .size = 50});
  for (const char* n : {"QtPrescr", "QtSoliti", "QtAutorizada"})
    CdsTmpProd.AddFieldDef({.name = n, .type = TFieldType::ftFloat});
  // Amounts are kept with four decimals and shown with two, so the displayed figure may be rounder
  // than the one sent.
  for (const char* n : {"VlrVda", "VlrMs", "VlrPaciente"})
    CdsTmpProd.AddFieldDef({.name = n, .type = TFieldType::ftBCD, .scale = 4, .displayFormat = "#,##0.00"});
  CdsTmpProd.AddFieldDef({.name = "UnApres", .type = TFieldType::ftString, .size = 8});
  CdsTmpProd.AddFieldDef({.name = "Icms", .type = TFieldType::ftString, .size = 8});
  for (const char* n : {"Quant", "QtDevolvida"}) CdsTmpProd.AddFieldDef({.name = n, .type = TFieldType::ftFloat});
  CdsTmpProd.AddFieldDef({.name = "VlrTotal", .type = TFieldType::ftBCD, .scale = 4, .displayFormat = "#,##0.00"});
  CdsTmpProd.CreateDataSet();
}

TFarmpop::~TFarmpop() = default;

// Setting the current status again raises no event. The new value is stored first, so a handler
// that reads Status() sees it.
void TFarmpop::SetStatus(TStatusFarmPop stNewStatus) {
  if (stNewStatus == status_) return;
  status_ = stNewStatus;
  if (OnStatusChange) OnStatusChange(*this);
}

// Adds one medicine as a row, or throws and leaves the table as it was. The text quantities come
// from input fields, hence the checks for empty values ahead of the conversions.
void TFarmpop::InserirProd(int Par_CodProd, const std::string& Par_Prod, const std::string& Par_CodBarras,
                           const std::string& Par_QtPrescr, const std::string& Par_QtSoliti, double Par_VlrVda,
                           double Par_VlrMs, double Par_VlrPaci, const std::string& Par_UnAPres,
                           const std::string& Par_Icms, const std::string& Par_QtAutoriza, double Par_QtDevolvida) {
  Exige(Par_CodBarras, "Obrigatório Informar O Código de Barras do MEDICAMENTO !");
  Exige(Par_QtPrescr, "Obrigatório Informar Quantidade PRESCRITA/POSOLOGIA !");
  Exige(Par_QtSoliti, "Obrigatório Informar Quantidade SOLICITADA !");
  Exige(Par_UnAPres, "Obrigatório Informar Apresentação do MEDICAMENTO !");
  if (Par_VlrVda == 0) throw rtl::Exception("Preço de venda do produto não INFORMADO !");
  // Every value is converted before the row is added, so a bad one adds nothing.
  const double qtPrescr = rtl::StrToFloat(Par_QtPrescr);
  // The requested quantity and the presentation must be whole numbers, while the prescribed
  // quantity may have decimals.
  const int qtSoliti = rtl::StrToInt(Par_QtSoliti);
  const int unApres = rtl::StrToInt(Par_UnAPres);
  // The presentation is the divisor of the two calculations below, so zero must be stopped here.
  if (unApres <= 0) throw rtl::Exception("Apresentação do MEDICAMENTO deve ser MAIOR que zero !");
  // A blank authorised quantity counts as zero. MontaMedicamentosAutorizados skips such a row
  // until PreSoliticao has filled in what was granted.
  const double qtAutoriza = rtl::Trim(Par_QtAutoriza).empty() ? 0 : rtl::StrToFloat(Par_QtAutoriza);
  const Currency vlrVda = Currency::FromDouble(Par_VlrVda);
  const Currency vlrMs = Currency::FromDouble(Par_VlrMs);
  const Currency vlrPaci = Currency::FromDouble(Par_VlrPaci);
  // The requested units expressed in packages: 30 units with a presentation of 10 give 3, and 15
  // units give 1.5.
  const double quant = static_cast<double>(qtSoliti) / unApres;
  // The sale price is per package: at 12.00, 30 units in packages of 10 give 12.00 * 30 / 10 =
  // 36.00. Dividing last keeps the rounding of a fraction from being multiplied by the quantity.
  const Currency vlrTotal = vlrVda * Currency(qtSoliti) / Currency(unApres);

  data::TClientDataSet& t = CdsTmpProd;
  t.Append();
  try {
    t.FieldByName("CodProd").SetAsInteger(Par_CodProd);
    t.FieldByName("Produto").SetAsString(Par_Prod);
    t.FieldByName("CodBarras").SetAsString(Par_CodBarras);
    t.FieldByName("QtPrescr").SetAsFloat(qtPrescr);
    t.FieldByName("QtSoliti").SetAsFloat(qtSoliti);
    t.FieldByName("VlrVda").SetAsCurrency(vlrVda);
    t.FieldByName("UnApres").SetAsString(Par_UnAPres);
    t.FieldByName("QtAutorizada").SetAsFloat(qtAutoriza);
    t.FieldByName("Icms").SetAsString(Par_Icms);
    t.FieldByName("VlrMs").SetAsCurrency(vlrMs);
    t.FieldByName("VlrPaciente").SetAsCurrency(vlrPaci);
    t.FieldByName("QtDevolvida").SetAsFloat(Par_QtDevolvida);
    t.FieldByName("Quant").SetAsFloat(quant);
    t.FieldByName("VlrTotal").SetAsCurrency(vlrTotal);
    t.Post();
  } catch (...) {
    // Drops the half-filled row; otherwise the table would stay in insert mode with an incomplete
    // medicine.
    t.Cancel();
    throw;
  }
}

// Reads the settings anew for each operation, so a changed host, port or time limit takes effect
// with the next call. Homologacao both selects the host and is passed on to the proxy.
void TFarmpop::CriaServico() {
  TEnderecoServico e;
  e.Host = Homologacao ? HostHomologacao : HostProducao;
  e.Porta = Porta;
  e.Homologacao = Homologacao;
  e.NameSpace = NameSpace;
  e.ArquivoCA = ArquivoCA;
  e.TimeOut = TimeOut;
  servico_ = GetServicoSolicitacaoWS(e);
}

// Does nothing when there is no proxy, so it can follow a failed CriaServico.
void TFarmpop::LiberaServico() { servico_.reset(); }

// On success the proxy stays alive and the status stays as set: the calling method has to release
// the one and, where wanted, reset the other after taking over the answer.
template <class F>
void TFarmpop::Chama(TStatusFarmPop estado, F&& chamada) {
  try {
    // Inside the try, so that a proxy that cannot be created is handled like a failed call.
    CriaServico();
    SetStatus(estado);
    chamada(*servico_);
  } catch (...) {
    if (estado != TStatusFarmPop::stPre) SetStatus(TStatusFarmPop::stIdle);
    LiberaServico();
    throw;
  }
}

// Fills the user data sent with the calls. Only PreSoliticao asks for trimmed values; the other
// callers send them as typed. The result stays in usuario_, and fConfirmaRec relies on that
// because it does not load the credentials itself.
void TFarmpop::Credenciais(bool semBrancos) {
  auto v = [&](const std::string& s) { return semBrancos ? rtl::Trim(s) : s; };
  usuario_.usuarioFarmacia = v(Usuario);
  usuario_.senhaFarmacia = v(Senha);
  usuario_.usuarioVendedor = v(Vendedor);
  usuario_.senhaVendedor = v(SenhaVendedor);
}

std::string TFarmpop::LerDnaEstacao() {
  // This check is repeated from PreSoliticao because the method is public and can be called on its
  // own. An absolute folder keeps the choice of program independent of the current directory.
  if (PathGbs.empty() || PathGbs[0] != '/')
    throw rtl::Exception("Caminho do Arquivo " + ProgramaGbs + " deve ser absoluto: " + PathGbs);
  const std::string programa = rtl::IncludeTrailingPathDelimiter(PathGbs) + ProgramaGbs;
  std::string saida;
  // The limits on time and output keep a program that hangs or never stops writing from holding up
  // the sale.
  const int r = platform::os::RunProgramLimited(
      programa, {"--solicitacao", CpfSoliti, CnpjFarm, CrmMedico, UfCrm, EmissaoReceita}, saida, TempoLimiteGbs,
      kMaxSaidaGbs);
  if (r == platform::os::kProgramTimedOut)
    throw rtl::Exception("O programa " + programa + " não terminou no tempo limite (" +
                         std::to_string(TempoLimiteGbs) + " ms) e foi interrompido");
  if (r == platform::os::kProgramOutputTooLarge)
    throw rtl::Exception("O programa " + programa + " escreveu mais do que uma identificação da estação");
  // A result of -1 counts as a failed start only when nothing was printed. Other exit codes are
  // not examined, and the output is used as it came.
  if (r == -1 && saida.empty()) throw rtl::Exception("Não foi possível executar o programa " + programa);
  return rtl::Trim(saida);
}

// Builds the request from the properties and the table, sends it, and stores the answer in the
// properties and the rows. Everything that can be checked locally comes before the external
// program and the network call, so incomplete input fails quickly and sends nothing.
std::string TFarmpop::PreSoliticao() {
  Exige(Usuario, "Usuário Não INFORMADO !");
  Exige(Senha, "Senha Não INFORMADA !");
  Exige(Vendedor, "Vendedor Não INFORMADO !");
  Exige(SenhaVendedor, "Senha do Vendedor Não INFORMADA !");
  Exige(NrSoliti, "Número da solicitação não INFORMADA !");
  Exige(CrmMedico, "CRM do Médico não INFORMADO !");
  Exige(UfCrm, "UF do CRM do Médico não INFORMADO !");
  Exige(EmissaoReceita, "Emissão da Receita não INFORMADA !");
  Exige(CpfSoliti, "CPF do Paciente não INFORMADO !");
  if (PathGbs.empty()) throw rtl::Exception("Caminho do Arquivo " + ProgramaGbs + " não foi Informado!");
  if (PathGbs[0] != '/')
    throw rtl::Exception("Caminho do Arquivo " + ProgramaGbs + " deve ser absoluto: " + PathGbs);
  if (!rtl::FileExists(rtl::IncludeTrailingPathDelimiter(PathGbs) + ProgramaGbs))
    throw rtl::Exception("Arquivo" + PathGbs + ProgramaGbs + " não foi Encontrado!");

  Credenciais(true);

  data::TClientDataSet& t = CdsTmpProd;
  if (t.IsEmpty()) throw rtl::Exception("Nenhum MEDICAMENTO INFORMADO !");
  // The list is rebuilt from the rows each time, so repeating the request does not send a medicine
  // twice.
  medicamentos_.clear();
  for (t.First(); !t.Eof(); t.Next()) medicamentos_.push_back(MedicamentoDaLinha(t));

  solicitacao_ = SolicitacaoDTO{};
  solicitacao_.arrMedicamentoDTO = medicamentos_;
  solicitacao_.coSolicitacaoFarmacia = NrSoliti;
  // The property holds only a date, so the current time of day is added: a prescription of the
  // 10th sent at 14:30 goes out as the 10th, 14:30.
  solicitacao_.dtEmissaoReceita = rtl::StrToDate(EmissaoReceita) + rtl::Time();
  solicitacao_.nuCnpj = CnpjFarm;
  solicitacao_.nuCpf = CpfSoliti;
  solicitacao_.nuCrm = CrmMedico;
  solicitacao_.sgUfCrm = UfCrm;
  // Comes last in the request because it may take up to TempoLimiteGbs; a bad date has already
  // thrown by then.
  solicitacao_.dnaEstacao = LerDnaEstacao();

  // The status stays stPre after the call, also when it fails.
  Chama(TStatusFarmPop::stPre,
        [&](ServicoSolicitacaoWS& s) { autorizacao_ = s.executarSolicitacao(solicitacao_, usuario_); });
  const AutorizacaoDTO& a = autorizacao_;
  const std::string resultado = Tag("MENSAGEM", a.descMensagemErro) + "  " + Tag("NUAUTORIZA", a.nuAutorizacao) +
                                Tag("INAUTORIZA", a.inAutorizacaoSolicitacao);
  // Replaces the requested list with the one in the answer. ConfirmaPreAutoriza builds it again
  // from the table.
  medicamentos_ = a.arrMedicamentoDTO;
  CodRetPre = a.inAutorizacaoSolicitacao;
  NuAutorizacao = a.nuAutorizacao;
  MensagemRetorno = a.descMensagemErro;
  LiberaServico();

  // Only these two answer codes bring amounts into the table. With another code the rows keep
  // their earlier authorised values.
  if (a.inAutorizacaoSolicitacao == "00S" || a.inAutorizacaoSolicitacao == "01S") {
    for (const MedicamentoDTO& m : a.arrMedicamentoDTO) {
      // The barcode links the answer to the row. A medicine in the answer that has no row is
      // passed over.
      if (!t.Locate("CodBarras", data::Variant(m.coCodigoBarra))) continue;
      t.Edit();
      t.FieldByName("QtAutorizada").SetAsFloat(m.qtAutorizada);
      t.FieldByName("VlrMs").SetAsCurrency(m.vlPrecoSubsidiadoMS);
      t.FieldByName("VlrPaciente").SetAsCurrency(m.vlPrecoSubsidiadoPaciente);
      t.Post();
    }
  }
  return resultado;
}

// Collects the rows with an authorised quantity above zero. An empty table throws, but a table in
// which nothing was authorised gives an empty list.
void TFarmpop::MontaMedicamentosAutorizados() {
  data::TClientDataSet& t = CdsTmpProd;
  if (t.IsEmpty()) throw rtl::Exception("Nenhum MEDICAMENTO INFORMADO !");
  medicamentos_.clear();
  for (t.First(); !t.Eof(); t.Next()) {
    if (t.FieldByName("QtAutorizada").AsFloat() <= 0) continue;
    MedicamentoDTO m = MedicamentoDaLinha(t);
    m.qtAutorizada = t.FieldByName("QtAutorizada").AsFloat();
    m.vlPrecoSubsidiadoMS = t.FieldByName("VlrMs").AsCurrency();
    m.vlPrecoSubsidiadoPaciente = t.FieldByName("VlrPaciente").AsCurrency();
    medicamentos_.push_back(std::move(m));
  }
}

// Needs NuAutorizacao from the pre-request, as well as the fiscal receipt number in Nrcupom.
std::string TFarmpop::ConfirmaPreAutoriza() {
  confirmacao_ = ConfirmacaoDTO{};
  confirmacao_.nuCupomFiscal = Nrcupom;
  confirmacao_.nuAutorizacao = NuAutorizacao;
  confirmacao_.coSolicitacaoFarmacia = NrSoliti;
  // The confirmation itself carries no medicines. The list is prepared here for fConfirmaRec,
  // which sends medicamentos_ as it finds it.
  MontaMedicamentosAutorizados();
  Credenciais(false);
  Chama(TStatusFarmPop::stConfirmaAut,
        [&](ServicoSolicitacaoWS& s) { confirmacaoAut_ = s.confirmarAutorizacao(confirmacao_, usuario_); });
  const ConfirmacaoAutorizacaoDTO& c = confirmacaoAut_;
  const std::string resultado = Tag("MENSAGEM", c.descMensagemErro) + Tag("STATUS", c.statusConfirmacao) +
                                Tag("INAUTORIZA", c.inAutorizacaoSolicitacao) + Tag("NOMEPACI", c.noPessoa);
  MensagemRetorno = c.descMensagemErro;
  StatusConfirma = c.statusConfirmacao;
  CodRetPre = c.inAutorizacaoSolicitacao;
  NomeSoliti = c.noPessoa;
  SetStatus(TStatusFarmPop::stIdle);
  LiberaServico();
  return resultado;
}

// Takes the medicine list as the previous step left it, so ConfirmaPreAutoriza must have run
// before.
void TFarmpop::MontaRecebimento() {
  recebimento_ = RecebimentoDTO{};
  recebimento_.arrMedicamentoDTO = medicamentos_;
  recebimento_.nuAutorizacao = NuAutorizacao;
  recebimento_.nuCupomFiscal = Nrcupom;
}

// Confirms the receipt and saves the linked text. Storing the answer and writing the file both
// happen inside the call passed to Chama, so a failed save also returns the status to stIdle and
// releases the proxy.
std::string TFarmpop::fConfirmaRec() {
  // Refused before the receipt is confirmed: a confirmed receipt whose linked text has nowhere to go
  // would be lost.
  if (rtl::Trim(VinculadoTXT).empty()) throw rtl::Exception("Arquivo do Cupom Vinculado não INFORMADO !");
  MontaRecebimento();
  std::string resultado;
  Chama(TStatusFarmPop::stConfirmaRec, [&](ServicoSolicitacaoWS& s) {
    confirmacaoRec_ = s.confirmarRecebimento(recebimento_, usuario_);
    const ConfirmacaoRecebimentoDTO& c = confirmacaoRec_;
    resultado = Tag("MENSAGEM", c.mensagemRetorno) + "  " + Tag("CODRETORNO", c.codigoRetorno) +
                Tag("STATUS", c.statusRecebimento);
    SetStatus(TStatusFarmPop::stVinculado);
    // The properties are set before the file is written, so they hold the service's answer even
    // when saving throws and no answer text is returned.
    MensagemRetorno = c.mensagemRetorno;
    CodRetPre = c.codigoRetorno;
    StatusConfirma = c.statusRecebimento;
    // The service separates the lines with "@": "A@B" is saved as two lines, A and B.
    rtl::SaveFileAtomic(VinculadoTXT, rtl::StringReplace(c.cupomVinculado, "@", "\r\n", rtl::rfReplaceAll));
  });
  SetStatus(TStatusFarmPop::stIdle);
  LiberaServico();
  return resultado;
}

// A reversal is described by barcode and returned quantity alone, so the prices and the other
// quantities are left out. Rows with nothing returned are skipped.
void TFarmpop::MontaMedicamentosEstorno() {
  data::TClientDataSet& t = CdsTmpProd;
  medicamentos_.clear();
  for (t.First(); !t.Eof(); t.Next()) {
    if (t.FieldByName("QtDevolvida").AsFloat() <= 0) continue;
    MedicamentoDTO m;
    m.coCodigoBarra = t.FieldByName("CodBarras").AsString();
    m.qtDevolvida = t.FieldByName("QtDevolvida").AsFloat();
    medicamentos_.push_back(std::move(m));
  }
}

// Reverses an authorisation, wholly or in part, according to the QtDevolvida of the rows. It loads
// its own credentials and list and needs only NuAutorizacao and CnpjFarm from the properties.
std::string TFarmpop::fEstorno() {
  MontaMedicamentosEstorno();
  Credenciais(false);
  estorno_ = EstornoDTO{};
  estorno_.arrMedicamentoDTO = medicamentos_;
  estorno_.nuAutorizacao = NuAutorizacao;
  estorno_.nuCnpj = CnpjFarm;
  Chama(TStatusFarmPop::stEstorno,
        [&](ServicoSolicitacaoWS& s) { confirmacaoEst_ = s.executarEstorno(estorno_, usuario_); });
  const ConfirmacaoEstornoDTO& c = confirmacaoEst_;
  const std::string resultado = Tag("MENSAGEM", c.descMensagemErro) + "  " + Tag("CODRETORNO", c.nuEstorno) +
                                Tag("SITUACAO", c.inSituacaoEstorno);
  CodRetPre = c.inSituacaoEstorno;
  // Overwrites the request number, so a new sale on the same object has to set NrSoliti again
  // before PreSoliticao.
  NrSoliti = c.nuEstorno;
  SetStatus(TStatusFarmPop::stIdle);
  LiberaServico();
  return resultado;
}

// Searches the period from DataINI to DataFIM. It does not go through Chama because a search
// leaves the status alone, so it handles the release of the proxy itself. The answer reaches the
// caller through OnMensagem, in four separate messages, and the returned text is empty.
std::string TFarmpop::fPesquisa() {
  try {
    CriaServico();
    Credenciais(false);
    pesquisa_ = PesquisaDTO{};
    pesquisa_.dataInicio = rtl::StrToDate(DataINI);
    pesquisa_.dataFim = rtl::StrToDate(DataFIM);
    pesquisa_.nuCnpjMatriz = CnpjFarm;
    pesquisa_.statusTransacao = "2F";
    retornoPesquisa_ = servico_->pesquisarAutorizacoes(pesquisa_, usuario_);
    const RetornoPesquisaDTO& r = retornoPesquisa_;
    // Without a handler the answer is only kept in retornoPesquisa_.
    if (OnMensagem) {
      OnMensagem(r.statusTransacao);
      OnMensagem(r.codigoRetorno);
      OnMensagem(r.mensagemRetorno);
      OnMensagem(std::to_string(r.totalTransacoesPagina));
    }
  } catch (...) {
    LiberaServico();
    throw;
  }
  LiberaServico();
  return {};
}

}  // namespace farmpop
