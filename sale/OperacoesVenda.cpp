/*
 * Turns what the operator types or presses into sale operations. A code such as "13*" is looked up
 * in a table whose actions run behind a guard and mostly reset the input line afterwards. Any
 * other text goes down the item path, which opens a sale when none is pending, registers the
 * product, checks stock and saves; F4 and F8 fill the product field and turn their key into Enter
 * to feed that path. The steps share the datasets of dmv and the flag dma->lResposta, which must
 * be set before a step that may refuse.
 */
#include "sale/OperacoesVenda.h"

#include <memory>

#include "foundation/TdmCon.h"
#include "foundation/Tdma.h"
#include "foundation/Tdmp.h"
#include "foundation/TfPrincipal.h"
#include "foundation/TfSh.h"
#include "foundation/uFuncoes.h"
#include "platform/data/Query.h"
#include "platform/os/Network.h"
#include "platform/os/Sounds.h"
#include "platform/rtl/System.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/Dialogs.h"
#include "sale/AberturaVenda.h"
#include "sale/ApoioVenda.h"
#include "sale/BalancaVenda.h"
#include "sale/CarregaDav.h"
#include "sale/Davs.h"
#include "sale/DescontosVenda.h"
#include "sale/EdicoesVenda.h"
#include "sale/EntregasVenda.h"
#include "sale/EstadoVenda.h"
#include "sale/RegistroItem.h"
#include "sale/Tdmv.h"
#include "sale/TfAtalhosGer.h"
#include "sale/TfPesquisas2.h"
#include "sale/TfPesquisas3.h"
#include "till/core/Caixa.h"

namespace sale {

namespace data = platform::data;
namespace rtl = platform::rtl;
namespace uf = foundation::uFuncoes;
using namespace platform::vcl;
using foundation::dma;
using rtl::Currency;

namespace {

// The network set on the main screen wins over the platform's default, so one that is put there
// serves every connection test here.
platform::os::Network& Rede() {
  return foundation::TfPrincipal::Rede != nullptr ? *foundation::TfPrincipal::Rede : *platform::os::Network::Default();
}

void Reinicia() { Tela().LimpaEntrada(); }

bool CaixaParaVenda() { return till::core::VerificaCaixa("V"); }

// An operation of a part of the system that is not built yet.
void NaoDisponivel() {
  Mensagem(kNaoDisponivel);
  Reinicia();
}

// The guards of the code table.
enum class Guarda { Nenhuma, Caixa, Tef, Perfil103Caixa, CaixaPerfil103, Direito205, Internet };

// Tells whether an operation may go on. The two guards with profile 103 make the same two checks
// in opposite order: the first that fails ends the test, so the order decides which refusal the
// operator meets.
bool Passa(Guarda g) {
  switch (g) {
    case Guarda::Nenhuma:
      return true;
    case Guarda::Caixa:
      return CaixaParaVenda();
    case Guarda::Tef:
      if (uf::sUsaTef == "S") return true;
      Mensagem("Terminal sem função de TEF", "");
      return false;
    case Guarda::Perfil103Caixa:
      return Tela().ValidaPerfil103() && CaixaParaVenda();
    case Guarda::CaixaPerfil103:
      return CaixaParaVenda() && Tela().ValidaPerfil103();
    case Guarda::Direito205:
      return true;
    case Guarda::Internet:
      if (Rede().InternetConnected()) return true;
      Mensagem("PC Internet Indisponível");
      // This guard resets the input itself, because its callers return at once on a refusal.
      Reinicia();
      return false;
  }
  // No guard of the enum gets here; it closes the function for a value outside it, as a refusal.
  return false;
}

// The guard runs first, so a closed till or a terminal without TEF is reported as such, and only
// an operator who passes it is told that the operation is not available.
std::function<void(const std::string&)> Indisponivel(Guarda g) {
  return [g](const std::string&) {
    if (Passa(g)) NaoDisponivel();
  };
}

// An operation behind its guard; the input line is reset after it.
std::function<void(const std::string&)> Operacao(Guarda g, void (*acao)()) {
  // The typed text is dropped, which is why only actions without parameters fit here. Actions that
  // read the text are put in the table directly.
  return [g, acao](const std::string&) {
    if (!Passa(g)) return;
    acao();
    Reinicia();
  };
}

// 77*: the promotional total on the operator line and in the information box.
void ValorPromocional() {
  // Must come first: it leaves its result in ValorPromocionalVenda, which the next line reads.
  CalculaValorPromocional();
  std::string valor = uf::FormataValor(ValorPromocionalVenda.ToDouble());
  Mensagem("Vlr. Promocional: " + valor);
  uf::MostraMensagem("Valor Promocional: " + valor, 2);
}

// 27*: the NFC-e stored in contingency is sent again.
void EnviaContingencia(const std::string&) {
  // The test for a sale in hand comes first so that the field is read only when there is a sale.
  // Only emission form "2" counts as contingency.
  bool contingencia = VendaEmMaos() && dmv->cdsSaia.FieldByName("SDA_FORMAEMISSAO").AsString() == "2";
  if (!contingencia) {
    Mensagem("NFCe não foi emitido em contigência...");
    Tela().EscreveRodape("NFCe não foi emitido em contigência...");
    Tela().Avisos("Modo Venda sem Emissão");
    Reinicia();
    return;
  }
  Mensagem("Aguarde Validação e Impressão NFCe...");
  Tela().EscreveRodape("Aguarde Validação e Impressão NFCe...");
  Tela().Avisos("Modo Venda sem Emissão");
  NaoDisponivel();
}

// 24*: the consumer's CPF or CNPJ on the pending sale that has no access key yet.
void DocumentoConsumidor(const std::string& texto) {
  // Copy counts from 1, so position 4 is the first character after "24*", and 14 is the length of
  // a CNPJ: "24*12345678909" gives the 11 digits "12345678909".
  std::string documento = rtl::Copy(texto, 4, 14);
  if (!uf::ValidaCpfCnpj(documento)) {
    Mensagem("Documento Inválido");
    return Reinicia();
  }
  if (!VendaEmMaos()) {
    Mensagem("Nenhum Documento Selecionado");
    return Reinicia();
  }
  data::TClientDataSet& saia = dmv->cdsSaia;
  int situacao = saia.FieldByName("SIT_CODIGO").AsInteger();
  // Situations 1 and 2 pass this test, and 2 is then refused below as already issued, so a
  // document is written only on situation 1 without an access key.
  if (situacao != 1 && situacao != 2) {
    Mensagem("Documento está cancelado");
    return Reinicia();
  }
  // An issued document, or one that already has its access key, keeps the document it was issued with.
  if (situacao == 2 || !rtl::Trim(saia.FieldByName("SDA_CHAVE").AsString()).empty()) {
    Mensagem("Documento já emitido");
    return Reinicia();
  }
  saia.Edit();
  saia.FieldByName("SDA_CPFCNPJ").SetAsString(documento);
  saia.Post();
  // Zero errors are accepted. On a failure the posted change is dropped from the local log, or it
  // would be sent again with the next write of the sale.
  if (saia.ApplyUpdates(0) == 0)
    Mensagem("Documento Gravado com Sucesso");
  else
    saia.CancelUpdates();
  Reinicia();
}

// 68*: NFC-e or CF-e for the next sales.
void AlternaEmissao(const std::string&) {
  if (!UsuarioLogado()) {
    Mensagem("Terminal sem usuário");
    return Reinicia();
  }
  // The flag is flipped first and the two indicators follow it, one put out and the other lit, so
  // that exactly one shows the kind of document in force.
  uf::lEmissaoNfce = !uf::lEmissaoNfce;
  foundation::TfPrincipal& tela = Tela();
  if (uf::lEmissaoNfce) {
    Mensagem("Emissão de NFCe Habilitado");
    tela.AcendeIndicador("SAT", false);
    tela.AcendeIndicador("NFC", true);
  } else {
    Mensagem("Emissão de CF-e Habilitado");
    tela.AcendeIndicador("NFC", false);
    tela.AcendeIndicador("SAT", true);
  }
  Reinicia();
}

void EstadoInternet(const std::string&) {
  Mensagem(Rede().InternetConnected() ? "PC Internet Disponível" : "PC Internet Indisponível");
  Reinicia();
}

// 13*: no item leaves a sale while its extra discount is in force.
void Exclusao(const std::string&) {
  // A refusal by the till leaves at once, without resetting the input here.
  if (!CaixaParaVenda()) return;
  if (VendaEmMaos() && dmv->cdsSaia.FieldByName("SDA_EFETUOUDESCONTOEXTRA").AsString() == "S") {
    Mensagem("Desfazer o desconto extra para prosseguir.");
    return Reinicia();
  }
  ExcluiItem();
  Reinicia();
}

// Without a sale in hand the input is just reset. Situation 3 is refused with a message, 1 and 2
// open the deliveries, and anything else does nothing.
void Entregas(const std::string&) {
  if (!VendaEmMaos()) return Reinicia();
  int situacao = dmv->cdsSaia.FieldByName("SIT_CODIGO").AsInteger();
  if (situacao == 3) {
    Mensagem("Cupom está Cancelado", "Informe o Código");
    return Reinicia();
  }
  if (situacao == 1 || situacao == 2) AbreEntregas();
}

// 88*: the calculator of the devices module.
void Calculadora(const std::string&) {
  if (foundation::fSh != nullptr) foundation::fSh->VUDaCalculadora1.Execute();
  Reinicia();
}

void FechaPrograma(const std::string&) {
  // The input is reset before the close is asked for, while the screen is still in use.
  Reinicia();
  Tela().Close();
}

void DesligaComputador(const std::string&) {
  Mensagem("Encerrando Atividades", "Confirma <enter> sim <esc> não ? ");
  if (uf::MostraDialogo("Encerrando Atividades. Confirma ?", 3, 3, 0) == mrYes) {
    // The database connection is closed before the shutdown is asked for, so that it does not end
    // with the machine going down under it.
    foundation::dmCon->sqlCon.Close();
    uf::DesligaWindows(false, false, false);
  } else {
    Mensagem("Operação Cancelada");
  }
  Reinicia();
}

// Builds the whole table. Entries wrapped in Operacao leave guard and reset to it, while those
// named directly, such as Exclusao or DocumentoConsumidor, make their own checks and resets.
std::vector<TOperacaoVenda> MontaOperacoes() {
  using G = Guarda;
  std::vector<TOperacaoVenda> t;
  // The flag separates codes that must match whole from prefixes, whose text after the code is
  // data, as the number after "24*".
  auto codigo = [&t](const char* c, std::function<void(const std::string&)> acao) { t.push_back({c, false, std::move(acao)}); };
  auto prefixo = [&t](const char* c, std::function<void(const std::string&)> acao) { t.push_back({c, true, std::move(acao)}); };
  codigo("27*", EnviaContingencia);
  codigo("01*", Indisponivel(G::Nenhuma));
  codigo("28*", Operacao(G::Nenhuma, RecalculaCupom));
  codigo("29*", Operacao(G::Nenhuma, AjustaValoresCupom));
  codigo("30*", Indisponivel(G::Nenhuma));
  codigo("25*", Operacao(G::Nenhuma, ConsultaAtendimentosPendentes));
  codigo("54*", Operacao(G::Nenhuma, MostraDescontoExtra));
  codigo("55*", Operacao(G::Nenhuma, EfetuaDescontoExtra));
  codigo("56*", Operacao(G::Nenhuma, DesfazDescontoExtra));
  for (const char* c : {"26*", "78*", "79*"}) codigo(c, Indisponivel(G::Nenhuma));
  prefixo("23*", Indisponivel(G::Caixa));
  prefixo("24*", DocumentoConsumidor);
  codigo("77*", Operacao(G::Nenhuma, ValorPromocional));
  codigo("68*", AlternaEmissao);
  for (const char* c : {"902*", "903*", "904*", "906*"}) codigo(c, Indisponivel(G::Direito205));
  codigo("935*", EstadoInternet);
  for (const char* c : {"950*", "951*"}) codigo(c, Indisponivel(G::Internet));
  // Entered without a guard, and the input line is not reset after it.
  codigo("202*", [](const std::string&) { ModoDav(); });
  for (const char* c : {"02*", "03*", "04*"}) codigo(c, Indisponivel(G::Caixa));
  codigo("06*", Indisponivel(G::Nenhuma));
  codigo("07*", Operacao(G::Caixa, CarregaDavPorNumero));
  for (const char* c : {"08*", "09*", "10*"}) codigo(c, Indisponivel(G::Caixa));
  codigo("11*", Indisponivel(G::Nenhuma));
  codigo("12*", Indisponivel(G::Caixa));
  codigo("13*", Exclusao);
  codigo("14*", Operacao(G::Caixa, AtualizaCupom));
  codigo("15*", Operacao(G::Caixa, EfetuaDesconto));
  codigo("16*", Indisponivel(G::Perfil103Caixa));
  codigo("17*", Operacao(G::Caixa, InformaCliente));
  codigo("18*", Operacao(G::Caixa, InformaObservacao));
  codigo("19*", Indisponivel(G::CaixaPerfil103));
  for (const char* c : {"20*", "21*", "22*"}) codigo(c, Indisponivel(G::Caixa));
  codigo("31*", Operacao(G::Caixa, InformaVendedor));
  codigo("32*", Operacao(G::Caixa, InformaTabelaPrecos));
  codigo("40*", Operacao(G::Caixa, EfetuaAcrescimo));
  for (const char* c : {"59*", "60*", "61*", "62*", "63*", "64*", "65*"}) codigo(c, Indisponivel(G::Tef));
  for (const char* c : {"66*", "67*"}) codigo(c, Indisponivel(G::Nenhuma));
  codigo("70*", Entregas);
  prefixo("71*", FinalizaEntrega);
  prefixo("72*", CancelaEntrega);
  prefixo("75*", ReimprimeEntrega);
  codigo("88*", Calculadora);
  codigo("98*", FechaPrograma);
  codigo("99*", DesligaComputador);
  for (const char* c : {"100*", "101*", "301*", "111*"}) codigo(c, Indisponivel(G::Nenhuma));
  return t;
}

// The stock check of an item about to be saved: short stock asks the release of right 30.
void ConfereEstoque() {
  // The check applies only while stock control is not "N", the store's setting is "P" and the
  // product was not marked as located; otherwise the item goes on unasked.
  if (uf::sControlaEstoque == "N" || dma->loj_EstoqueApoio != "P" || uf::sProdutoLocalizado != "N") return;
  Currency pedida = 0;
  // A local copy of the format, so the comma read as decimal sign here does not change the
  // program's settings.
  rtl::TFormatSettings fs = rtl::FormatSettings;
  fs.DecimalSeparator = ',';
  rtl::TryStrToCurr(uf::RemovePonto(Tela().edtQtde->Text()), pedida, fs);
  // Stock of 5 covers an order of 5 and not one of 6. Zero or negative stock asks for the release
  // whatever the quantity.
  if (EstoqueProduto > Currency(0) && EstoqueProduto >= pedida) return;
  // Starts as a refusal: the caller saves the item only if this flag is true once LiberaDireito
  // has returned.
  dma->lResposta = false;
  LiberaDireito("PRODUTO está com estoque insuficiente", "PRODUTO está com estoque insuficiente", "Informe sua senha: ", 30);
}

// Repeats the last item of the sale by typing it again: code and quantity go to their fields and
// the item path treats them as a new entry, with all its checks.
void TeclaF4(Word& Key) {
  if (!UsuarioLogado()) {
    Mensagem("Nenhum Usuário Logado", kNovaOperacaoTecla);
    return;
  }
  if (!VendaPendente()) return;
  data::TClientDataSet& itsa = dmv->cdsItsa;
  if (itsa.IsEmpty()) {
    Mensagem("Nenhum Item a ser Repetido", kNovaOperacaoTecla);
    return;
  }
  itsa.Last();
  foundation::TfPrincipal& tela = Tela();
  tela.edtCodigoPro->SetText(itsa.FieldByName("PRO_CODIGO").AsString());
  tela.edtQtde->SetText(itsa.FieldByName("ISA_QTDE").AsString());
  // The focus has to be on the product field before the key becomes Enter, since that is the field
  // the Enter is meant for.
  Foca(tela.edtCodigoPro);
  Key = VK_RETURN;
}

// Checks before payment, in this order: user, customer document, cash limit. Only then is the sale
// handed to FinalizaVenda.
void TeclaF6() {
  if (!UsuarioLogado()) {
    Mensagem("Nenhum Usuário Logado", kNovaOperacaoTecla);
    return;
  }
  // A limit of zero switches the rule off. With a limit of 200.00, a sale of 200.00 needs the
  // document and one of 199.99 does not.
  if (dma->loj_perfil237 > Currency(0) && VendaEmMaos() &&
      dmv->cdsSaia.FieldByName("SDA_LIQUIDO").AsCurrency() >= dma->loj_perfil237) {
    // The registered customer's number is tried first and the one typed on the sale second. Only
    // the count of digits is tested here: 11 for a CPF, 14 for a CNPJ.
    std::string documento = uf::ApenasNumeros(dmv->cdsSaia.FieldByName("CLI_CPF_CNPJ").AsString());
    if (documento.size() != 11 && documento.size() != 14)
      documento = uf::ApenasNumeros(dmv->cdsSaia.FieldByName("SDA_CPFCNPJ").AsString());
    if (documento.size() != 11 && documento.size() != 14) {
      Mensagem("CPF/CNPJ não informado", kNovaOperacaoTecla);
      return;
    }
  }
  if (!VerificaLimiteCaixa()) return;
  // FinalizaVenda can be unset, so it is tested before the call; unset, the key answers as not
  // available.
  if (!FinalizaVenda) return NaoDisponivel();
  FinalizaVenda();
}

void TeclaF8(Word& Key) {
  if (!UsuarioLogado()) {
    Mensagem("Nenhum Usuário Logado", kNovaOperacaoTecla);
    return;
  }
  foundation::TfPrincipal& tela = Tela();
  Foca(tela.edtCodigoPro);
  foundation::dmp->sTabela = "Produtos";
  // One character of the user's profile string, counted from 1, holds this permission, and only
  // "N" refuses.
  if (rtl::Copy(dma->cdsLogin.FieldByName("USU_PERFIS").AsString(), 370, 1) == "N") {
    Mensagem("Usuário sem acesso", kNovaOperacaoTecla);
    return;
  }
  std::string codigo;
  // The search comes first and the document is validated after it. When any of the three fails the
  // key stays F8, so no Enter reaches the product field.
  if (!TfPesquisas3::Pesquisa(codigo) || !uf::ValidaDocumentoAberto(dmv->cdsSaia) || codigo.empty()) return;
  // The product field registers the chosen product as an item.
  tela.edtCodigoPro->SetText(codigo);
  Mensagem("Produto: " + codigo, kNovaOperacaoTecla);
  Foca(tela.edtCodigoPro);
  Key = VK_RETURN;
}

void TeclaF9() {
  if (!CaixaParaVenda()) return;
  if (!UsuarioLogado()) {
    Mensagem("Nenhum Usuário Logado", kNovaOperacaoTecla);
    return;
  }
  Mensagem("Pesquisa: ", "<1> por Nome <2> por Código:");
  // Prefilled, so Enter alone chooses the search by name.
  std::string modelo = "1";
  if (!InputQuery("Pesquisa", "=================\r1 - por Nome     \r2 - por Código   \r=================\rInforme o Modelo:",
                  modelo)) {
    Mensagem("Nenhum modelo Informado!", kNovaOperacaoTecla);
    return;
  }
  if (modelo == "1") {
    foundation::dmp->sTabela = "Clientes";
    int cliente = 0;
    std::string nome;
    // Code 1 is turned away together with "none chosen": only customers from 2 up can be put on
    // the sale from this search.
    if (!TfPesquisas2::Pesquisa(cliente, nome) || cliente <= 1) return;
    if (!VendaPendente()) {
      Mensagem("VENDA deve está pendente!", kNovaOperacaoTecla);
      return;
    }
    Mensagem("Cliente: ", "Insere Cliente na Venda ?");
    if (uf::MostraDialogo("Insere Cliente na Venda ?", 3, 3, 0) == mrYes) AtribuiCliente(cliente);
  } else if (modelo == "2") {
    Mensagem("Pesquisa: ", "Informe o Código ?");
    std::string codigo;
    if (!InputQuery("Pesquisa", "Informe o Codigo", codigo)) {
      Mensagem("Nenhum código Informado!", kNovaOperacaoTecla);
      return;
    }
    if (VendaPendente())
      AtribuiCliente(rtl::StrToIntDef(rtl::Trim(codigo), 0));
    else
      Mensagem("VENDA deve está pendente!", kNovaOperacaoTecla);
  }
}

void TeclaF12() {
  if (!UsuarioLogado()) {
    Mensagem("Nenhum Usuário Logado", kNovaOperacaoTecla);
    return;
  }
  data::TClientDataSet& saia = dmv->cdsSaia;
  if (VendaEmMaos()) {
    int situacao = saia.FieldByName("SIT_CODIGO").AsInteger();
    // Blocks only a sale under way: with situation 1 there must be rows in cdsFisa and a key of
    // the full 44 characters. Issued (2) and cancelled (3) sales can be left at any moment.
    bool livre = situacao == 2 || situacao == 3 || (situacao == 1 && dmv->cdsFisa.IsEmpty()) ||
                 rtl::Length(saia.FieldByName("SDA_CHAVE").AsString()) < 44;
    if (!livre) {
      Mensagem("Cupom em Pagamento", kNovaOperacaoTecla);
      return;
    }
  }
  Mensagem("Localizar!", "<1>Chave <2>Venda <3>NFCe <4>SAT");
  std::string modelo = "1";
  if (!InputQuery("Localizar",
                  "================\r1 - Num. Venda  \r2 - Num. Chave  \r3 - Doc. NFC-e  \r4 - Doc. SAT-e  \r"
                  "================\rInforme o Modelo",
                  modelo)) {
    Mensagem("Nenhum modelo Informado!", kNovaOperacaoTecla);
    return;
  }
  Mensagem("Localizar", "Informe o Número: ");
  std::string numero;
  if (!InputQuery("Localizar", "Informe o Número: ", numero)) {
    Mensagem("Nenhum Número Informado!", kNovaOperacaoTecla);
    return;
  }
  numero = rtl::Trim(numero);
  // Only the logged store's sales and, but for user 1, the operator's own.
  std::string sql = "SELECT FIRST 1 SDA.SDA_NUMERO, SDA.USU_CODIGO FROM SAIDAS_APOIO SDA WHERE SDA.LOJ_CODIGO = :LOJ";
  bool todos = dma->Usu_CodigoI == 1;
  // The same condition decides the parameter below. The two must change together, or the query
  // would have a parameter without a value or a value without its parameter.
  if (!todos) sql += " AND SDA.USU_CODIGO = :USU";
  bool procura = true;
  if (modelo == "1")
    sql += " AND SDA.SDA_NUMERO = :VALOR";
  else if (modelo == "2")
    sql += " AND SDA.SDA_CHAVE = :VALOR";
  else if (modelo == "3")
    sql += " AND SDA.SDA_NUMERONF = :VALOR AND SDA.SDA_ESPECIE = '9'";
  else if (modelo == "4")
    sql += " AND SDA.SDA_NUMERONF = :VALOR AND SDA.SDA_ESPECIE = '0'";
  else
    procura = false;
  int encontrado = 0, dono = 0;
  if (procura) {
    data::TSQLQuery q(foundation::dmCon->sqlCon);
    q.SetSQL(sql);
    q.ParamByName("LOJ").SetAsInteger(dma->Loj_CodigoI);
    if (!todos) q.ParamByName("USU").SetAsInteger(dma->Usu_CodigoI);
    if (modelo == "1") {
      int64_t n = 0;
      // The sale number is compared as an integer, and typed text that is not one is searched as
      // -1. The other searches compare text.
      q.ParamByName("VALOR").SetAsInteger(rtl::TryStrToInt64(numero, n) ? n : -1);
    } else {
      q.ParamByName("VALOR").SetAsString(numero);
    }
    q.Open();
    if (!q.IsEmpty()) {
      encontrado = q.FieldByName("SDA_NUMERO").AsInteger();
      dono = q.FieldByName("USU_CODIGO").AsInteger();
    }
  }
  uf::iRetorno = encontrado;
  // Runs for a failed search too, with number 0, so the sale that was in hand is replaced in every
  // case.
  uf::AbreCdsParametro(saia, std::to_string(encontrado), "SDA_NUMERO", "I");
  if (saia.IsEmpty()) {
    Mensagem("Nenhum Registro Localizado!");
  } else if (dono == dma->Usu_CodigoI) {
    Mensagem("Registro Localizado com Sucesso!");
  } else {
    // Only user 1 gets this far, as the query held everyone else to their own sales. Without the
    // USU_LIVRE permission, blank counting as "N", the dataset is reopened on number 0 so that
    // another operator's sale does not stay in hand.
    std::string livre = dma->cdsLogin.FieldByName("USU_LIVRE").AsString();
    if (livre == "N" || dma->cdsLogin.FieldByName("USU_LIVRE").IsNull()) {
      uf::AbreCdsParametro(saia, "0", "SDA_NUMERO", "I");
      Mensagem("Registro não pertence a seu caixa");
    }
  }
}

}  // namespace

const std::vector<TOperacaoVenda>& OperacoesVenda() {
  // Built on the first call and kept until the program ends, so the reference handed out stays
  // valid.
  static const std::vector<TOperacaoVenda> tabela = MontaOperacoes();
  return tabela;
}

void CaminhoItem(const std::string& texto) {
  foundation::TfPrincipal& tela = Tela();
  data::TClientDataSet& saia = dmv->cdsSaia;
  // Tested before the empty text, so even a bare Enter on a subtotalled sale gets the message and
  // the reset.
  if (VendaPendente() && saia.FieldByName("SDA_SUBTOTALIZOU").AsString() == "S") {
    Mensagem("NFCe já sub-totalizada");
    return Reinicia();
  }
  if (texto.empty()) return;
  if (!ServidorDisponivel()) return Reinicia();
  if (!UsuarioLogado()) {
    Mensagem("Terminal sem Usuário");
    return Reinicia();
  }
  // A refusal by the till does not end the method: it skips the opening of a sale, and the state
  // checks below decide what happens.
  if (CaixaParaVenda()) {
    if (!TemDireitoUsuario(271)) {
      Mensagem("Usuário sem acesso!", kNovaOperacaoTecla);
      return;
    }
    ContadorTransacoesTEF = 0;
    uf::nSaldoRestante = uf::nAuxiliar1 = uf::nAuxiliar2 = 0;
    // A closed sale dataset holds no sale either, nor does the last customer's sale once issued or
    // cancelled: the first item opens one. Opening resets the input line; the item keeps the quantity
    // typed for it.
    std::string quantidade = tela.edtQtde->Text();
    if (!VendaPendente()) {
      uf::iRetorno = 1;
      AbreCupom();
      // An opening cut off from the server said so and left no sale: no box for the item on top.
      if (!VendaPendente() && foundation::dmCon != nullptr && foundation::dmCon->ServidorPerdido()) return Reinicia();
    }
    // Put back after the opening, which cleared both fields.
    tela.edtCodigoPro->SetText(texto);
    tela.edtQtde->SetText(quantidade);
  }
  // This text is also a condition: the next line lets the item through only in this mode.
  if (VendaPendente()) uf::sEstadoCaixa = "em modo de Venda";
  if (uf::sEstadoCaixa != "em modo de Venda") return Reinicia();
  if (tela.LbMensagens->Caption() != "Modo de Venda") tela.Avisos("Modo de Venda");
  if (!uf::ValidaDocumentoAberto(saia)) return Reinicia();

  std::string qtde = rtl::Trim(tela.edtQtde->Text());
  rtl::TFormatSettings fs = rtl::FormatSettings;
  fs.DecimalSeparator = ',';
  // "2,5" is read as 2.5 with the comma set above, and blank or unreadable text as 1.
  Currency q = rtl::StrToCurrDef(qtde, Currency(1), fs);
  if (qtde == "0") {
    Mensagem("Qtd. zerada é inválida");
    return Reinicia();
  }
  if (q < Currency(0)) {
    Mensagem("Qtd. Negativa é Inválida");
    return Reinicia();
  }
  if (texto == "0") {
    Bipa();
    Mensagem("PRODUTO inválido");
    dma->lResposta = false;
    return Reinicia();
  }
  if (qtde.empty()) tela.edtQtde->SetText("1");
  data::TClientDataSet& itsa = dmv->cdsItsa;
  // An item left half entered is thrown away first, or RegistraItem would start on a dataset still
  // in insert or edit.
  if (itsa.State() == data::TDataSetState::dsInsert || itsa.State() == data::TDataSetState::dsEdit) {
    itsa.Cancel();
    if (itsa.ChangeCount() > 0) itsa.CancelUpdates();
  }
  // Set before the registration so that a later false can only come from a step of this item.
  dma->lResposta = true;
  RegistraItem();
  // RegistraItem signals an item ready to be saved by leaving the dataset in insert or edit. In
  // any other state there is nothing to save and only the reset remains.
  bool pendente = itsa.State() == data::TDataSetState::dsInsert || itsa.State() == data::TDataSetState::dsEdit;
  if (pendente && dma->lResposta) {
    // Comes after the registration because it compares with EstoqueProduto, the stock of the
    // product being registered, and before the write so that a refusal can still drop the item.
    ConfereEstoque();
    // A write that ended by resetting the input leaves nothing more to reset.
    if (dma->lResposta) {
      if (GravaItem()) return;
    } else {
      RecusaItem("Qtd não autorizada");
    }
  }
  Reinicia();
}

void edtQtdeKeyDown(Word& Key) {
  // Other keys pass untouched, so the quantity is judged only when it is confirmed.
  if (Key != VK_RETURN) return;
  foundation::TfPrincipal& tela = Tela();
  std::string texto = rtl::Trim(tela.edtQtde->Text());
  if (texto.empty()) {
    tela.edtQtde->SetText("1");
  } else {
    rtl::TFormatSettings fs = rtl::FormatSettings;
    fs.DecimalSeparator = ',';
    // 99999 is accepted, while 99999,01 beeps and falls back to 1. Unreadable text counts as 0
    // here and is left in the field.
    if (rtl::StrToCurrDef(texto, Currency(0), fs) > Currency(99999)) {
      Mensagem("Quantidade Inváida", kNovaOperacaoTecla);
      Bipa();
      tela.edtQtde->SetText("1");
    }
  }
  Foca(tela.edtCodigoPro);
  Mensagem("Aguardando Itens", kNovaOperacaoTecla);
}

// Only keys listed here are registered with the main screen, so a new case in TeclaVenda also
// needs its entry in this list.
const std::vector<Word>& TeclasVenda() {
  static const std::vector<Word> teclas = {VK_ESCAPE, VK_F1,  VK_F2,  VK_F3,  VK_F4,     VK_F6, VK_F7,
                                           VK_F8,     VK_F9,  VK_F10, VK_F12, VK_INSERT, VK_END};
  return teclas;
}

// The key comes by reference, and a case may change it: F4 and F8 turn it into Enter, Alt+F4
// clears it.
void TeclaVenda(Word& Key, TShiftState Shift) {
  foundation::TfPrincipal& tela = Tela();
  switch (Key) {
    case VK_ESCAPE:
      // Only raises a flag; whatever is running has to look at it.
      tela.TeclouEsc = true;
      break;
    case VK_F1:
      dma->sTipo = "VDA";
      MostraAtalhos();
      break;
    case VK_F2:
      tela.edtCodigoPro->Clear();
      Foca(tela.edtCodigoPro);
      break;
    case VK_F3:
      tela.edtQtde->SetText("1");
      Foca(tela.edtQtde);
      break;
    case VK_F4:
      // With Alt the key is swallowed, so the combination neither repeats an item nor goes on to
      // close the window.
      if (Shift & ssAlt)
        Key = 0;
      else
        TeclaF4(Key);
      break;
    case VK_F6:
      TeclaF6();
      break;
    case VK_F7:
      actCarregarDAVExecute();
      // The reset belongs to this case because the action is called directly here, without the
      // Operacao wrapper of the code table.
      tela.LimpaEntrada();
      break;
    case VK_F8:
      TeclaF8(Key);
      break;
    case VK_F9:
      TeclaF9();
      break;
    case VK_F10:
      actCarregarCartaoExecute();
      tela.LimpaEntrada();
      break;
    case VK_F12:
      TeclaF12();
      break;
    case VK_INSERT:
      TeclaInsert();
      break;
    case VK_END:
      LePesoBalanca();
      break;
    default:
      break;
  }
}

}  // namespace sale
