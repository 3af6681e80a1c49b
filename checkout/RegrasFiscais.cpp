/*
 * Works out the amounts, codes and texts an NFC-e or CF-e takes from a sale, and handles the steps
 * around its issue: writing the row, answering the Integrador and printing pending card vouchers.
 * The three tax functions share one exact integer product and differ only in how they bring it to
 * cents. The sale and table functions work on shared datasets of dma and dmv, whose cursors they
 * may move.
 */
#include "checkout/RegrasFiscais.h"

#include "foundation/Tdma.h"
#include "foundation/TfPrincipal.h"
#include "foundation/uFuncoes.h"
#include "platform/devices/TVUDaTEFD.h"
#include "platform/data/ClientDataSet.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/Controls.h"
#include "sale/EstadoVenda.h"
#include "sale/Tdmv.h"

namespace checkout {

namespace data = platform::data;
namespace rtl = platform::rtl;
namespace uf = foundation::uFuncoes;
using foundation::dma;
using rtl::Currency;

namespace {

// The exact product of two 4-decimal values, in units of 10^-8 of a percent (10^-10 after ÷ 100).
__int128 Produto(Currency valor, Currency taxa) { return static_cast<__int128>(valor.Raw()) * taxa.Raw(); }
// A count of units of 10^-10 in steps of `escala` units (towards zero) as money.
Currency DeUnidades(__int128 unidades, __int128 escala) {
  // The division drops what lies below the step, so callers round beforehand. 10.00 at 18% is
  // 100000 × 180000 = 18000000000 units; over kQuatroCasas that is raw 18000, or 1.8000.
  return Currency::FromRaw(static_cast<int64_t>(unidades / escala));
}
constexpr __int128 kQuatroCasas = 1000000;     // 10^-4 in units of 10^-10
constexpr __int128 kDuasCasas = 100000000;     // 10^-2 in units of 10^-10

std::string Texto(const data::TDataSet& ds, const char* campo) { return ds.FieldByName(campo).AsString(); }

}  // namespace

Currency EstimativaImposto(Currency valor, Currency taxa) {
  const __int128 p = Produto(valor, taxa);
  // Half a step with the value's own sign goes in before the division, which rounds halves away
  // from zero. 19.999 at 5% gives 0.99995, held as 1.0000 and so 1.00; truncating at once would
  // give 0.99.
  return DeUnidades(p + (p < 0 ? -kQuatroCasas / 2 : kQuatroCasas / 2), kQuatroCasas).Truncate(2);
}

Currency ImpostoArredondadoABNT(Currency valor, Currency taxa) {
  const __int128 p = Produto(valor, taxa);
  const __int128 a = p < 0 ? -p : p;
  __int128 q = a / kDuasCasas;
  const __int128 resto = a % kDuasCasas;
  // The parity of the whole cents settles an exact half: 2.50 at 5% is 12.5 cents and stays 0.12,
  // 2.70 at 5% is 13.5 cents and becomes 0.14. The sign was set aside, so negative values mirror
  // positive ones.
  if (resto * 2 > kDuasCasas || (resto * 2 == kDuasCasas && q % 2 != 0)) ++q;
  const Currency c = DeUnidades(q * kDuasCasas, kQuatroCasas);
  return p < 0 ? -c : c;
}

Currency ImpostoTruncado(Currency valor, Currency taxa) {
  // Dividing and multiplying by the same step clears everything below the cent, towards zero: 2.70
  // at 5% gives 0.13.
  return DeUnidades(Produto(valor, taxa) / kDuasCasas * kDuasCasas, kQuatroCasas);
}

TImpostosAproximados& TImpostosAproximados::operator+=(const TImpostosAproximados& o) {
  federal += o.federal;
  estadual += o.estadual;
  municipal += o.municipal;
  return *this;
}

TImpostosAproximados ImpostosAproximados(const std::string& uf, const std::string& ncm, Currency valor) {
  TImpostosAproximados t;
  data::TClientDataSet& tcim = dma->cdsTcim;
  if (!tcim.Active()) tcim.Open();
  if (!tcim.Locate("TCI_UF;TCI_NCM", {data::Variant(uf), data::Variant(ncm)})) return t;
  // Each share is truncated on its own, so Total() may fall a cent or two below an estimate made
  // on the summed rates.
  auto estimativa = [&](const char* campo) { return EstimativaImposto(valor, tcim.FieldByName(campo).AsCurrency()); };
  t.federal = estimativa("TCI_ALIQNAC");
  t.estadual = estimativa("TCI_ALIQEST");
  t.municipal = estimativa("TCI_ALIQMUN");
  return t;
}

std::string CodigoProdutoDoItem(const data::TDataSet& itsa) {
  const std::string perfil = dma->loj_perfil107;
  // The number only decides whether the code counts as present; the text goes out as stored.
  // "0012" keeps its zeros, while "0", letters or an empty field fall through to PRO_CODIGO.
  if (perfil == "2" && rtl::StrToIntDef(rtl::Trim(Texto(itsa, "PRO_CODIGOCONTABIL")), 0) > 0)
    return Texto(itsa, "PRO_CODIGOCONTABIL");
  if (perfil == "3" && !Texto(itsa, "PRO_CODIGOBAR").empty()) return Texto(itsa, "PRO_CODIGOBAR");
  if (perfil == "4" && !Texto(itsa, "PRO_REF").empty()) return Texto(itsa, "PRO_REF");
  return Texto(itsa, "PRO_CODIGO");
}

bool GTINValido(const std::string& c) {
  // Length comes first: it picks the check-digit routine and guarantees a last character to split
  // off. A 12-digit code is refused here.
  if (c.size() != 8 && c.size() != 13 && c.size() != 14) return false;
  if (uf::TemNaoDigito(c)) return false;
  const std::string corpo = c.substr(0, c.size() - 1);
  const char ultimo = c.back();
  if (c.size() == 8) return ultimo - '0' == uf::DigitoEAN8(corpo);
  if (c.size() == 13) return ultimo - '0' == uf::DigitoEAN13(corpo);
  return std::string(1, ultimo) == uf::DigitoGTIN14(corpo);
}

std::string TextoClienteDaVenda(const data::TDataSet& saia) {
  const std::string cr = "\r";
  std::string t;
  const std::string cadastro = Texto(saia, "CLI_CPF_CNPJ");
  const std::string digitado = Texto(saia, "SDA_CPFCNPJ");
  auto completo = [](const std::string& d) { return d.size() == 11 || d.size() == 14; };
  if (completo(cadastro))
    t = "END.: " + Texto(saia, "CLI_ENDERECO") + "," + Texto(saia, "CLI_NUMERO") + " - CEP: " + Texto(saia, "CLI_CEP") +
        " - " + Texto(saia, "CLI_BAIRRO") + " - " + " - CIDADE: " + Texto(saia, "MUN_NOME") + " - UF: " +
        Texto(saia, "CLI_UF") + " - FONE: " + Texto(saia, "CLI_FONE");
  else if (completo(digitado))
    t = "CLIENTE: " + Texto(saia, "SDA_NOMECLI") + cr + " CPF: " + digitado;
  else
    t = "CLIENTE: " + Texto(saia, "CLI_NOME");
  if (!saia.FieldByName("SDA_OBS").IsNull()) t += cr + " OBS: " + Texto(saia, "SDA_OBS");
  return t;
}

std::string TextoImpostosAproximados(const TImpostosAproximados& t) {
  const std::string cr = "\r";
  return cr + " Tributos Federais: " + uf::FormataValor(t.federal.ToDouble()) + cr +
         " Tributos Estaduais: " + uf::FormataValor(t.estadual.ToDouble()) + cr +
         " Tributos Municipais: " + uf::FormataValor(t.municipal.ToDouble()) + cr +
         " (Conforme Lei Fed. 12.741/2012)";
}

bool GravaVenda(const std::function<void(data::TDataSet&)>& altera) {
  data::TClientDataSet& saia = sale::dmv->cdsSaia;
  saia.Edit();
  altera(saia);
  saia.Post();
  // No error is tolerated, so a refusal gives a non-zero count; CancelUpdates then drops the
  // pending change, which a later write of this dataset would otherwise send again.
  if (saia.ApplyUpdates(0) == 0) return true;
  saia.CancelUpdates();
  return false;
}

void RespostaFiscal() {
  if (!EnviaRespostaFiscal) return;
  // The scan runs to the end and leaves cdsFisa there, so a caller needing a particular payment
  // line must position it again.
  bool comIdentificador = false;
  data::TClientDataSet& fisa = sale::dmv->cdsFisa;
  for (fisa.First(); !fisa.Eof(); fisa.Next())
    if (fisa.FieldByName("FIN_IDPAGAMENTO").AsInteger() > 0) comIdentificador = true;
  if (!comIdentificador) return;
  foundation::TfPrincipal& tela = *foundation::fPrincipal;
  // Each round makes three tries; a yes starts another round, and without a confirmation any other
  // answer ends the loop.
  for (;;) {
    for (int tentativa = 1; tentativa <= 3; ++tentativa) {
      tela.Mensagens("Enviando resposta fiscal ao Integrador (" + std::to_string(tentativa) + "/3)",
                     "Digite uma nova operação: ");
      if (EnviaRespostaFiscal()) return;
    }
    if (uf::MostraDialogo("O Integrador não confirmou a resposta fiscal. Tentar novamente?", 3, 3, 0) !=
        platform::vcl::mrYes) {
      tela.Mensagens("Resposta fiscal do Integrador pendente", "Digite uma nova operação: ");
      tela.EscreveRodape("Resposta fiscal do Integrador pendente");
      return;
    }
  }
}

void ImprimeTransacoesPendentes() {
  foundation::TfPrincipal& tela = *foundation::fPrincipal;
  if (!tela.VUDaTEFD1) return;
  // The vouchers go through the register's report state; the till is back where it was afterwards
  // (free after an issued document, so the next customer's first scan opens a sale).
  const sale::tEstadoEcfSimulado antes = sale::estadoSimuladoEcf;
  try {
    tela.VUDaTEFD1->ImprimirTransacoesPendentes();
  } catch (const std::exception& e) {
    tela.EscreveRodape(e.what());
  }
  sale::estadoSimuladoEcf = antes;
}

}  // namespace checkout
