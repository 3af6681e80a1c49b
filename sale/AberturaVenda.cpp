/*
 * Takes a sale from the operator's key press to a stored row, and later puts a customer on it.
 * TeclaInsert checks the user, the cash and the till, resumes a pending sale or asks for customer
 * and seller, then calls AbreCupom, which runs the customer's checks and has CriaCupom write the
 * row. The steps share globals: uf::iRetorno holds a customer code on entry to AbreCupom and the
 * sale number once the row is written, and dma->lResposta carries the answer to a release request.
 * estadoSimuladoEcf gates the opening: from tpsSubTotal on, AbreCupom refuses to start.
 */
#include "sale/AberturaVenda.h"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "foundation/Tdma.h"
#include "foundation/Tdmb.h"
#include "foundation/TfPrincipal.h"
#include "foundation/uFuncoes.h"
#include "platform/data/DbError.h"
#include "platform/rtl/System.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"
#include "sale/ApoioVenda.h"
#include "sale/EstadoVenda.h"
#include "sale/PesquisaVendas.h"
#include "sale/RegistroItem.h"
#include "sale/Tdmv.h"
#include "sale/TfAbreCab.h"
#include "till/core/Caixa.h"

namespace sale {

namespace data = platform::data;
namespace rtl = platform::rtl;
namespace uf = foundation::uFuncoes;
using foundation::dma;
using rtl::Currency;

namespace {

void Aviso(const std::string& texto) { Tela().Avisos(texto); }

// The first of the customer's events that is set, in the order given ("BQ", "SP", "LN" ...); "" for none.
std::string PrimeiroEvento(const std::vector<std::pair<const char*, std::string>>& eventos) {
  for (const auto& [nome, marca] : eventos)
    if (marca == "S") return nome;
  return "";
}

}  // namespace

// A store limit of 0 or less is switched off, and with both off the query is not run. PDV is
// tested first and wins when both limits are reached. With loj_diasvencido 30 and 45 days overdue
// the result is "PDV" and dias is 45; with that limit at 0, loj_diasliquidacao 10 and 12 days
// late, it is "PPDA" and 12. A customer without a row counts as 0 days.
std::string EventoFinanceiro(int cliente, int& dias) {
  dias = 0;
  Currency vencido = dma->loj_diasvencido, liquidacao = dma->loj_diasliquidacao;
  if (vencido <= Currency(0) && liquidacao <= Currency(0)) return "";
  data::TSQLQuery& q = dma->qrCons_Fin;
  q.Close();
  q.ParamByName("CLI_CODIGO").SetAsInteger(cliente);
  q.Open();
  std::string evento;
  Currency diasVencido = q.IsEmpty() ? Currency(0) : q.FieldByName("REC_DIASVENCIDO").AsCurrency();
  Currency diasAtraso = q.IsEmpty() ? Currency(0) : q.FieldByName("REC_DIASATRASO").AsCurrency();
  if (vencido > Currency(0) && diasVencido >= vencido) {
    evento = "PDV";
    dias = static_cast<int>(diasVencido.Trunc());
  } else if (liquidacao > Currency(0) && diasAtraso >= liquidacao) {
    evento = "PPDA";
    dias = static_cast<int>(diasAtraso.Trunc());
  }
  q.Close();
  return evento;
}

namespace {

// The release of an overdue-receivables event; the prefix is "EVENTO" when a sale opens and "Evento"
// when a customer is put on a sale.
void LiberaEventoFinanceiro(const std::string& prefixo, const std::string& evento, int dias) {
  std::string d = std::to_string(dias);
  if (evento == "PDV")
    LiberaDireito(prefixo + " PDV - " + d + " dias ", prefixo + " PDV  - " + d + " dias.", "Informe sua senha: ", 36);
  else
    LiberaDireito(prefixo + " PPDA - " + d + " dias ", prefixo + " PPDA - " + d + " dias ", "Informe sua senha: ", 36);
}

// Takes the whole part of the store's value under PFL_CODIGO 217; a missing row, or a value of 0
// or less, falls back to 5102. cdsCplo is opened when needed and left open.
int CfopDaLoja() {
  data::TClientDataSet& cplo = dma->cdsCplo;
  if (!cplo.Active()) cplo.Open();
  if (cplo.Locate("LOJ_CODIGO;PFL_CODIGO", {data::Variant(int64_t{dma->Loj_CodigoI}), data::Variant(int64_t{217})})) {
    int64_t v = cplo.FieldByName("CPL_VALOR").AsCurrency().Trunc();
    if (v > 0) return static_cast<int>(v);
  }
  return 5102;
}

}  // namespace

// A limit of 0 or less turns the check off before the query is run. With a limit of 500, cash of
// 500 still passes, while 620 returns false with an excess of 120 in the message.
bool VerificaLimiteCaixa() {
  if (dma->loj_perfil359 <= Currency(0)) return true;
  data::TSQLQuery& q = dmv->qrSaldoCaixaDinheiro;
  q.Close();
  q.ParamByName("USU_CODIGO").SetAsInteger(dma->Usu_CodigoI);
  q.ParamByName("LOJ_CODIGO").SetAsInteger(dma->Loj_CodigoI);
  q.Open();
  Currency saldo = q.FieldByName("CXA_VALORPAGO").AsCurrency();
  q.Close();
  if (saldo <= dma->loj_perfil359) return true;
  Mensagem("Efetue Sangria. Valor Ultrapassou " + uf::FormataValor((saldo - dma->loj_perfil359).ToDouble()),
           kNovaOperacaoTecla);
  return false;
}

void TeclaInsert() {
  foundation::TfPrincipal& tela = Tela();
  tela.OcultaAbas();
  if (UsuarioLogado() && !VerificaLimiteCaixa()) return;
  DescontoPendente = AcrescimoPendente = PrecoLivre = 0;
  if (!UsuarioLogado()) {
    Mensagem("Nenhum Usuário Logado", kNovaOperacaoTecla);
    return;
  }
  if (!till::core::VerificaCaixa("V")) return;
  tela.MostraAbaItens();
  if (!TemDireitoUsuario(271)) {
    Mensagem("Usuário sem acesso!", kNovaOperacaoTecla);
    return;
  }
  data::TClientDataSet& saia = dmv->cdsSaia;
  if (saia.Active()) {
    // Reads the sale in hand again by its own number, so that VendaPendente judges the fresh row.
    uf::AbreCdsParametro(saia, saia.IsEmpty() ? "" : saia.FieldByName("SDA_NUMERO").AsString(), "SDA_NUMERO", "I");
    if (VendaPendente()) {
      Mensagem("Já existe um DAV aberto pendente", kNovaOperacaoTecla);
      estadoSimuladoEcf = tpsVenda;
      ContadorTransacoesTEF = -1;
      return;
    }
  }
  // Copy counts from 1, so this is the 141st character of the user's profile string. Only an "N"
  // there starts the search for a sale to resume; any other character, or a shorter string, goes
  // straight to the free till.
  if (rtl::Copy(dma->cdsLogin.FieldByName("USU_PERFIS").AsString(), 141, 1) == "N") {
    TFiltroVendas filtro = FiltroVendasPendentes(dma->Loj_CodigoI, dma->Usu_CodigoI, uf::dDataServidor);
    filtro.Condicoes.push_back({"SDA.SDA_ESPECIE", "=", {data::Variant(EspecieVenda())}});
    uf::iRetorno = PesquisaVendas(filtro);
    // A positive iRetorno is the number of the sale found. It is resumed only when it has items;
    // without them the till is left free and the opening goes on below.
    if (uf::iRetorno > 0) {
      uf::AbreCdsParametro(saia, std::to_string(uf::iRetorno), "SDA_NUMERO", "I");
      if (!dmv->cdsItsa.IsEmpty()) {
        Mensagem("Já existe uma venda aberta!", kNovaOperacaoTecla);
        Aviso("Modo de Venda");
        estadoSimuladoEcf = tpsVenda;
        return;
      }
      Aviso("Caixa Livre");
      estadoSimuladoEcf = tpsLivre;
      Aviso("Lumivendo-e 7.1");
    } else {
      Aviso("Caixa Livre");
      estadoSimuladoEcf = tpsLivre;
    }
  } else {
    Aviso("Caixa Livre");
    estadoSimuladoEcf = tpsLivre;
  }
  uf::lExigeFormaTef = false;
  ContadorTransacoesTEF = 0;
  uf::nAuxiliar2 = uf::nSaldoRestante = uf::nAuxiliar1 = 0;
  if (VendaPendente() && saia.FieldByName("SDA_SUBTOTALIZOU").AsString() == "S" && !dmv->cdsFisa.IsEmpty()) {
    uf::sEstadoCaixa = "em modo de Pagamento";
    Mensagem("em Pagamento");
    return;
  }
  uf::sCodigoVendedor.clear();
  platform::vcl::Application->ProcessMessages();
  bool mostrada = false;
  uf::AbreFormulario(
      [&mostrada]() -> std::unique_ptr<platform::vcl::TForm> {
        mostrada = true;
        auto form = std::make_unique<TfAbreCab>(nullptr);
        fAbreCab = form.get();
        return form;
      },
      "USU_PERFIS", 199);
  fAbreCab = nullptr;
  platform::vcl::Application->ProcessMessages();
  // When AbreFormulario does not build the form, iRetorno may still hold the sale number left by
  // the search above, which AbreCupom would take for a customer code; 1 stands for the consumer.
  if (!mostrada) uf::iRetorno = 1;
  if (uf::iRetorno == -1) {
    Mensagem("Operação Abortada!");
    tela.LimpaEntrada();
    return;
  }
  if (dma->loj_vendedor == "S") {
    Mensagem("VENDEDOR", "Informe o Código: ");
    std::string codigo;
    // Leaving the box or giving a blank code is accepted, and the sale then carries no seller.
    // Text that is not a number becomes -1 and is refused like a code not found in cdsFunc.
    if (platform::vcl::InputQuery("VENDEDOR", "Informe o Código:", codigo)) uf::sCodigoVendedor = rtl::Trim(codigo);
    if (!uf::sCodigoVendedor.empty()) {
      int vendedor = rtl::StrToIntDef(uf::sCodigoVendedor, -1);
      data::TClientDataSet& func = dma->cdsFunc;
      if (!func.Active()) func.Open();
      if (vendedor < 0 || !func.Locate("FUN_CODIGO", data::Variant(int64_t{vendedor}))) {
        Mensagem("Vendedor não Cadastrado!");
        return;
      }
    }
  }
  if (uf::iRetorno <= 0) uf::iRetorno = 1;
  AbreCupom();
}

void AbreCupom() {
  if (estadoSimuladoEcf >= tpsSubTotal) {
    Mensagem(uf::lEmissaoNfce ? "NFC-e em Pagamento" : "CF-e em Pagamento");
    Aviso("Modo de Pagamento");
    return;
  }
  // The consumer, code 1, skips these checks. lResposta starts as true so that a customer with no
  // event passes, and is set to false before the supervisor's password is asked, so only a granted
  // release lets the opening go on.
  if (Tela().ValidaPerfil103() && uf::iRetorno > 1) {
    dma->lResposta = true;
    std::string evento =
        PrimeiroEvento({{"BQ", uf::sClienteBloqueio}, {"SP", uf::sClienteSpc}, {"LN", uf::sClienteLN}});
    if (!evento.empty()) {
      Mensagem("EVENTO " + evento + " ");
      dma->lResposta = false;
      Tela().SolicitaSenhaSupervisor("USU_PERFIS", 36);
      if (!dma->lResposta) return;
    }
    int dias = 0;
    std::string financeiro = EventoFinanceiro(uf::iRetorno, dias);
    if (!financeiro.empty()) LiberaEventoFinanceiro("EVENTO", financeiro, dias);
    if (!dma->lResposta) {
      Mensagem("Operação não autorizada");
      return;
    }
  }
  uf::lItemLancado = false;
  Mensagem(uf::lEmissaoNfce ? "Abrindo NFCe..." : "Abrindo CF-e...");
  data::TClientDataSet& clie = foundation::dmc->cdsClie;
  if (uf::iRetorno >= 2 && clie.Active() && !clie.IsEmpty() &&
      clie.FieldByName("CLI_CODIGO").AsInteger() == uf::iRetorno && clie.FieldByName("CLI_SITUACAO").AsString() == "I") {
    Mensagem("CLIENTE Inativo");
    return;
  }
  CriaCupom();
}

std::string SerieDispositivoFiscal() {
  std::string serie = rtl::Trim(Tela().edtNumMFESAT->Text());
  // Only a serial made of digits alone is padded, up to nine places: "12345" becomes "000012345".
  // An empty one, or one of nine characters or more, is returned as trimmed.
  if (!serie.empty() && serie.size() < 9 && uf::ApenasNumeros(serie) == serie) serie.insert(0, 9 - serie.size(), '0');
  return serie;
}

namespace {

// Whether a sale of the store's fiscal device (serie) carries session number numero.
bool SessaoUsada(int numero, const std::string& serie) {
  data::TSQLQuery& sess = dmv->qrInfoSess;
  sess.Close();
  sess.ParamByName("LOJ_CODIGO").SetAsInteger(dma->Loj_CodigoI);
  sess.ParamByName("SDA_NUMEROSESSAO").SetAsInteger(numero);
  sess.ParamByName("SDA_NUMEROSAT").SetAsString(serie);
  sess.Open();
  bool usado = !sess.IsEmpty();
  sess.Close();
  return usado;
}

// Draws until usada finds a number no sale of the device carries.
int SessaoLivre(const std::function<int()>& sorteia, const std::function<bool(int, const std::string&)>& usada) {
  // The serial is read once, so each draw is checked against the same device. The number of draws
  // has no limit: the loop ends with a free number or when a call throws.
  const std::string serie = SerieDispositivoFiscal();
  while (true) {
    int numero = sorteia ? sorteia() : uf::NumeroAleatorio();
    // Session 0 is no session: the issue would draw another one, unchecked.
    if (numero <= 0) continue;
    if (!usada(numero, serie)) return numero;
  }
}

}  // namespace

int NumeroSessaoLivre(const std::function<int()>& sorteia) { return SessaoLivre(sorteia, SessaoUsada); }

// Fills a new row under a key taken beforehand, applies it, and reads it back inside the same
// transaction where it can. A std::exception on the way ends in the handler below, which drops the
// unsaved row and tells the operator.
void CriaCupom() {
  foundation::TfPrincipal& tela = Tela();
  data::TClientDataSet& saia = dmv->cdsSaia;
  bool nfce = EmiteNfce();
  try {
    tela.EscreveRodape(" ");
    if (!saia.Active()) uf::AbreCdsParametro(saia, "", "SDA_NUMERO", "I");
    int cliente = uf::iRetorno >= 1 ? uf::iRetorno : 1;
    // The first draw is checked by the request that also takes the new sale's key and its first item's
    // and reads the customer for the header's check; any later draw by the check alone.
    std::optional<Tdmv::TAberturaLida> lida;
    // Drops the customer kept by dmv on each way out of the try block, exceptions included; it
    // stands before the reading so that a failure there is covered too.
    struct Esquece {
      ~Esquece() { dmv->EsqueceClienteLido(); }
    } esquece;
    // lida is empty only on the first draw. If that number is already used, the next goes through
    // SessaoUsada while the keys already taken stay in lida, so no second pair is taken.
    // SessaoLivre returns only after at least one check, which is why lida can be read below
    // without a test.
    uf::iNumeroSessao = SessaoLivre({}, [&](int numero, const std::string& serie) {
      if (lida) return SessaoUsada(numero, serie);
      lida = dmv->LeAberturaVenda(numero, dma->Loj_CodigoI, serie, cliente);
      return lida->sessaoUsada;
    });
    const int numero = static_cast<int>(lida->venda);

    saia.Append();
    auto campo = [&saia](const char* n) -> data::TField& { return saia.FieldByName(n); };
    campo("SDA_NUMEROSESSAO").SetAsInteger(uf::iNumeroSessao);
    campo("SIT_CODIGO").SetAsInteger(1);
    campo("CLI_CODIGO").SetAsInteger(cliente);
    if (uf::lConsumidorIdentificado) {
      campo("SDA_CPFCNPJ").SetAsString(rtl::Copy(uf::sCpfCnpjConsumidor, 1, 14));
      campo("SDA_NOMECLI").SetAsString(rtl::Copy(uf::sNomeConsumidor, 1, 60));
    }
    campo("USU_CODIGO").SetAsInteger(dma->Usu_CodigoI);
    campo("LOJ_CODIGO").SetAsInteger(dma->Loj_CodigoI);
    if (int vendedor = rtl::StrToIntDef(uf::sCodigoVendedor, 0); vendedor > 0) campo("FUN_CODIGO").SetAsInteger(vendedor);
    rtl::TDateTime agora = rtl::Time();
    campo("SDA_HORA").SetAsDateTime(agora);
    campo("SDA_HORABAIXA").SetAsDateTime(agora);
    campo("SDA_DATA").SetAsDateTime(uf::dDataServidor);
    campo("SDA_DATAEMISSAONF").SetAsDateTime(uf::dDataServidor);
    campo("SDA_SERIE").SetAsString("1");
    campo("SDA_ESPECIE").SetAsString(EspecieVenda());
    campo("SDA_FORMAEMISSAO").SetAsString("0");
    campo("SDA_FORMAEMISSAODESCRICAO").SetAsString("SEM EMISSÃO");
    for (const char* n : {"SDA_TOTAL", "SDA_QUANTIDADE", "SDA_DESCONTO", "SDA_PERCDESC", "SDA_PERCACRESC", "SDA_ACRESCIMO",
                          "SDA_LIQUIDO", "SDA_VRTOTALNF", "SDA_VRCANC", "SDA_VRBASECALC", "SDA_VRICMS", "SDA_TROCO",
                          "SDA_PROMOCIONAL"})
      campo(n).SetAsCurrency(0);
    campo("SDA_SUBTOTALIZOU").SetAsString("N");
    campo("SDA_PRAZO").SetAsString(cliente > 1 ? "1" : "0");
    campo("NAF_CFOP").SetAsInteger(CfopDaLoja());
    campo("SDA_OPERACAO").SetAsString("C");
    if (int terminal = rtl::StrToInt(uf::sNumeroTerminal.empty() ? "0" : uf::sNumeroTerminal); terminal > 0)
      campo("TER_CODIGO").SetAsInteger(terminal);
    campo("SDA_NUMERO").SetAsInteger(numero);
    saia.Post();
    // The new sale as a reading of it shows it (the database's defaults, the customer's and the state's
    // columns), read in the insert's own transaction, in the insert's request where it can: once
    // committed it is not read again.
    std::vector<std::pair<std::string, data::Variant>> cabecalho;
    bool lidoNoBloco = false;
    data::TDataSetProvider& dsp = dmv->dspSaia;
    // Handles just one row: the insert whose key is numero, with both keys compared as large
    // integers. When InsereELeCabecalho returns nothing the row is not marked as applied, which
    // leaves the insert to the provider.
    dsp.BeforeUpdateRecord = [&](data::TUpdateKind tipo, data::TUpdateRow& linha) {
      const data::Variant chave(int64_t{numero});
      if (tipo != data::TUpdateKind::ukInsert || lidoNoBloco ||
          data::ConvertVariant(linha.Value("SDA_NUMERO"), data::TFieldType::ftLargeint) != chave)
        return;
      cabecalho = dmv->InsereELeCabecalho(linha.Insert(), numero);
      if (cabecalho.empty()) return;
      linha.SetApplied();
      lidoNoBloco = true;
    };
    // Second chance to read the header, when the insert did not bring it back. A lost connection
    // is thrown on; another failure leaves cabecalho empty, and AbreCdsParametro reads the sale
    // after the commit.
    dsp.BeforeCommit = [&] {
      if (lidoNoBloco) return;
      cabecalho.clear();
      try {
        cabecalho = dmv->LeCabecalhoVenda(numero);
      } catch (const data::EFirebirdError& e) {
        if (e.ConnectionLost()) throw;  // the commit cannot go either
      } catch (const std::exception&) {
        // Read after the commit, as any sale.
      }
    };
    // Both hooks capture locals of this function by reference, while the provider belongs to dmv
    // and outlives the call. They must be removed on each way out, or a later update would run
    // them on dead variables.
    struct Solta {
      data::TDataSetProvider& dsp;
      ~Solta() {
        dsp.BeforeUpdateRecord = nullptr;
        dsp.BeforeCommit = nullptr;
      }
    } solta{dsp};
    if (saia.ApplyUpdates(0) != 0) {
      saia.Cancel();
      saia.CancelUpdates();
      Mensagem(nfce ? "NFCe não Aberto" : "CFe não Aberto");
      Aviso("Caixa Livre");
      estadoSimuladoEcf = tpsLivre;
    } else {
      // From here on iRetorno is the sale number, no longer the customer code. It is compared with
      // numero because the reserved item key and the header read in the transaction belong to that
      // number alone.
      uf::iRetorno = saia.FieldByName("SDA_NUMERO").AsInteger();
      // Its first item takes the key taken with the sale's.
      if (uf::iRetorno == numero) ReservaPrimeiroItem(numero, lida->item);
      if (!cabecalho.empty() && uf::iRetorno == numero) {
        // Where the sale's reading by AbreCdsParametro would leave it: the parameter on the new sale, the
        // row as read, its (new, empty) details as they are.
        data::TParam* param = saia.Params().FindParam("SDA_NUMERO");
        if (param == nullptr) param = &saia.Params().Add("SDA_NUMERO");
        param->SetAsInteger(numero);
        saia.SetServerValues(cabecalho);
      } else {
        uf::AbreCdsParametro(saia, std::to_string(uf::iRetorno), "SDA_NUMERO", "I");
      }
      Mensagem(nfce ? "NFCe Aberto" : "CFe Aberto");
      Aviso("Modo de Venda");
      estadoSimuladoEcf = tpsVenda;
    }
    ContadorTransacoesTEF = -1;
    tela.LimpaEntrada();
  } catch (const std::exception& e) {
    // Cancel drops a row still being edited; one already posted but not applied sits in the change
    // log and needs CancelUpdates.
    if (saia.Active()) {
      saia.Cancel();
      if (saia.ChangeCount() > 0) saia.CancelUpdates();
    }
    // A link lost on the way is told as an item's is: the footer tells the server's state.
    const auto* fb = dynamic_cast<const data::EFirebirdError*>(&e);
    if (fb != nullptr && fb->ConnectionLost()) Mensagem("Sem conexão com o servidor: item não registrado");
    else Mensagem(std::string("Erro: ") + e.what());
  }
}

// Checks the event, the overdue receivables and the credit limit in that order, and writes the
// code to the sale only at the end, so a refusal at any step leaves the sale row as it was.
void AtribuiCliente(int codigo) {
  dma->lResposta = true;
  data::TClientDataSet& clie = foundation::dmc->cdsClie;
  uf::AbreCdsParametro(clie, std::to_string(codigo), "CLI_CODIGO", "I");
  if (clie.IsEmpty()) {
    Mensagem("Cliente não cadastrado", "Informe sua senha: ");
    return;
  }
  if (clie.FieldByName("CLI_SITUACAO").AsString() == "I") {
    Mensagem("Cliente Inativo", "Informe sua senha: ");
    return;
  }
  // Only a sale-only terminal (profile 103 "S") skips the checks; a missing profile counts as "N".
  if (dma->loj_perfil103 != "S") {
    // The order differs from AbreCupom's: a customer marked both LN and SP is reported as "LN"
    // here and as "SP" there.
    std::string evento = PrimeiroEvento({{"BQ", clie.FieldByName("CLI_BLOQUEIO").AsString()},
                                         {"LN", clie.FieldByName("CLI_LN").AsString()},
                                         {"SP", clie.FieldByName("CLI_SPC").AsString()}});
    if (!evento.empty())
      LiberaDireito("Evento " + evento, evento == "LN" ? "Evento LN" : "Evento " + evento + " ", "Informe sua senha: ", 36);
    if (dma->lResposta) {
      int dias = 0;
      std::string financeiro = EventoFinanceiro(codigo, dias);
      if (!financeiro.empty()) LiberaEventoFinanceiro("Evento", financeiro, dias);
    }
    if (!dma->lResposta) {
      Mensagem("Operação não autorizada");
      return;
    }
    Currency limite = clie.FieldByName("CLI_LIMITE").AsCurrency();
    if (limite > Currency(0)) {
      data::TSQLQuery& debito = dmv->qrVlrDebi;
      debito.Close();
      debito.ParamByName("CLI_CODIGO").SetAsInteger(codigo);
      debito.Open();
      // The sale in hand counts towards the debt: 800 owed plus a net value of 250 makes 1050,
      // which against a limit of 1000 asks for a release with 50 as the excess. A total equal to
      // the limit passes, and a limit of 0 or less means no check.
      Currency total = debito.FieldByName("REC_VALORTOTAL").AsCurrency() + dmv->cdsSaia.FieldByName("SDA_LIQUIDO").AsCurrency();
      debito.Close();
      if (total > limite) {
        std::string texto = "Vl.Limite: " + uf::FormataValor(limite.ToDouble()) +
                            " Vl.Ultrapassado: " + uf::FormataValor((total - limite).ToDouble());
        LiberaDireito(texto, texto, "Informe sua Senha: ", 36);
        if (!dma->lResposta) {
          Mensagem("Operação não autorizada");
          return;
        }
      }
    }
  }
  data::TClientDataSet& saia = dmv->cdsSaia;
  saia.Edit();
  saia.FieldByName("CLI_CODIGO").SetAsInteger(codigo);
  saia.Post();
  // ApplyUpdates returns the number of errors; when it is not 0 the posted change is withdrawn, so
  // the dataset shows the former customer again.
  if (saia.ApplyUpdates(0) == 0)
    Mensagem("Operação realizada com sucesso");
  else
    saia.CancelUpdates();
}

void AtualizaSituacaoVenda() {
  // No sale in hand counts as state 0. Only state 1 shows the till as busy or in payment; other
  // states show it as free.
  int situacao = VendaEmMaos() ? dmv->cdsSaia.FieldByName("SIT_CODIGO").AsInteger() : 0;
  if (situacao == 1 && dmv->cdsSaia.FieldByName("SDA_SUBTOTALIZOU").AsString() == "S") {
    uf::sEstadoCaixa = "em modo de Pagamento";
    Mensagem("em Pagamento");
  } else if (situacao == 1) {
    uf::sEstadoCaixa = "em modo de Venda";
    Mensagem("Caixa Ocupado");
  } else {
    uf::sEstadoCaixa = "Livre";
    Mensagem("Caixa Livre");
  }
}

}  // namespace sale
