// The Farmácia Popular authorisation service: its message types with their elements in order, the
// type table that registers them, and the service's five operations over SOAP on HTTPS.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <vector>

#include "platform/rtl/Currency.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/SysUtils.h"

namespace farmpop {

using platform::rtl::Currency;
using platform::rtl::TDateTime;

// A message of the service that could not be read (a reply that is not the expected answer), or a
// fault the service answered.
class EFarmpopErro : public platform::rtl::Exception {
 public:
  using platform::rtl::Exception::Exception;
};
class EFarmpopFalha : public EFarmpopErro {
 public:
  using EFarmpopErro::EFarmpopErro;
};

// xsd:dateTime: absent until set.
using TXSDateTime = std::optional<TDateTime>;

// Money is held in fixed point and goes on the wire as xsd:double; quantities are doubles.
struct MedicamentoDTO {
  std::string coCodigoBarra;
  std::string dsUnidApresentacao;
  std::string inAutorizacaoEstorno;
  std::string inAutorizacaoMedicamento;
  double qtAutorizada = 0;
  double qtDevolvida = 0;
  double qtEstornada = 0;
  double qtPrescrita = 0;
  double qtSolicitada = 0;
  std::string statusTransacao;
  Currency vlPrecoSubsidiadoMS;
  Currency vlPrecoSubsidiadoPaciente;
  Currency vlPrecoSubsidiadoPacientePosEstorno;
  Currency vlPrecoVenda;
  Currency vlrSubsidiadoMSPosEstorno;
  Currency vlrTotalVendaPosEstorno;
};
using ArrayOfMedicamentoDTO = std::vector<MedicamentoDTO>;

struct SolicitacaoDTO {
  ArrayOfMedicamentoDTO arrMedicamentoDTO;
  std::string coSolicitacaoFarmacia;
  std::string dnaEstacao;
  TXSDateTime dtEmissaoReceita;
  std::string nuCnpj;
  std::string nuCpf;
  std::string nuCrm;
  std::string sgUfCrm;
};

struct UsuarioDTO {
  std::string senhaFarmacia;
  std::string senhaVendedor;
  std::string usuarioFarmacia;
  std::string usuarioVendedor;
};
struct UsuarioFarmaciaDTO : UsuarioDTO {};

struct AutorizacaoDTO {
  ArrayOfMedicamentoDTO arrMedicamentoDTO;
  std::string coSolicitacaoFarmacia;
  std::string descMensagemErro;
  std::string inAutorizacaoSolicitacao;
  std::string noPessoa;
  std::string nuAutorizacao;
};

struct ConfirmacaoDTO {
  std::string coSolicitacaoFarmacia;
  std::string descMensagem;
  std::string nuAutorizacao;
  std::string nuCupomFiscal;
};

struct ConfirmacaoAutorizacaoDTO {
  ArrayOfMedicamentoDTO arrMedicamentoDTO;
  std::string coSolicitacaoFarmacia;
  std::string descMensagemErro;
  std::string inAutorizacaoSolicitacao;
  std::string noPessoa;
  std::string nuAutorizacao;
  std::string nuCupomFiscal;
  std::string statusConfirmacao;
};

struct RecebimentoDTO {
  ArrayOfMedicamentoDTO arrMedicamentoDTO;
  std::string nuAutorizacao;
  std::string nuCupomFiscal;
};

struct ConfirmacaoRecebimentoDTO {
  ArrayOfMedicamentoDTO arrMedicamentoDTO;
  std::string codigoRetorno;
  std::string cupomVinculado;
  std::string mensagemRetorno;
  std::string nuAutorizacao;
  std::string statusRecebimento;
};

struct PesquisaDTO {
  TXSDateTime dataFim;
  TXSDateTime dataInicio;
  std::string nuCnpj;
  std::string nuCnpjMatriz;
  int numeroPagina = 0;
  std::string statusTransacao;
};

struct ItemPesquisaDTO {
  ArrayOfMedicamentoDTO arrMedicamentoDTO;
  std::string coSolicitacaoFarmacia;
  TXSDateTime dtAutorizacao;
  TXSDateTime dtRecebimento;
  TXSDateTime dtSolicitacao;
  std::string nuAutorizacao;
  std::string nuCpf;
  std::string nuCrm;
  std::string nuCupomFiscal;
  std::string sgUfCrm;
};
using ArrayOfItemPesquisaDTO = std::vector<ItemPesquisaDTO>;

struct RetornoPesquisaDTO {
  ArrayOfItemPesquisaDTO arrItemPesquisaDTO;
  std::string codigoRetorno;
  TXSDateTime dataFim;
  TXSDateTime dataInicio;
  std::string mensagemRetorno;
  std::string nuCnpj;
  std::string nuCnpjMatriz;
  int numeroPagina = 0;
  int quantidadePaginas = 0;
  std::string statusTransacao;
  int totalTransacoes = 0;
  int totalTransacoesPagina = 0;
};

struct EstornoDTO {
  ArrayOfMedicamentoDTO arrMedicamentoDTO;
  std::string nuAutorizacao;
  std::string nuCnpj;
};

struct ConfirmacaoEstornoDTO {
  ArrayOfMedicamentoDTO arrMedicamentoDTO;
  std::string descMensagemErro;
  std::string inSituacaoEstorno;
  std::string nuEstorno;
};

// ---- the type table: each type's XML name and its elements, in order ----

template <class T, class M>
struct Elemento {
  const char* nome;
  M T::*membro;
};
template <class T, class M>
constexpr Elemento<T, M> E(const char* nome, M T::*membro) {
  return {nome, membro};
}

template <class T>
struct TipoXML;  // nome: the XML type name; elementos: a tuple of Elemento, in order

template <>
struct TipoXML<MedicamentoDTO> {
  using T = MedicamentoDTO;
  static constexpr const char* nome = "MedicamentoDTO";
  static constexpr auto elementos = std::tuple{
      E("coCodigoBarra", &T::coCodigoBarra), E("dsUnidApresentacao", &T::dsUnidApresentacao),
      E("inAutorizacaoEstorno", &T::inAutorizacaoEstorno),
      E("inAutorizacaoMedicamento", &T::inAutorizacaoMedicamento), E("qtAutorizada", &T::qtAutorizada),
      E("qtDevolvida", &T::qtDevolvida), E("qtEstornada", &T::qtEstornada), E("qtPrescrita", &T::qtPrescrita),
      E("qtSolicitada", &T::qtSolicitada), E("statusTransacao", &T::statusTransacao),
      E("vlPrecoSubsidiadoMS", &T::vlPrecoSubsidiadoMS),
      E("vlPrecoSubsidiadoPaciente", &T::vlPrecoSubsidiadoPaciente),
      E("vlPrecoSubsidiadoPacientePosEstorno", &T::vlPrecoSubsidiadoPacientePosEstorno),
      E("vlPrecoVenda", &T::vlPrecoVenda), E("vlrSubsidiadoMSPosEstorno", &T::vlrSubsidiadoMSPosEstorno),
      E("vlrTotalVendaPosEstorno", &T::vlrTotalVendaPosEstorno)};
};
template <>
struct TipoXML<SolicitacaoDTO> {
  using T = SolicitacaoDTO;
  static constexpr const char* nome = "SolicitacaoDTO";
  static constexpr auto elementos =
      std::tuple{E("arrMedicamentoDTO", &T::arrMedicamentoDTO), E("coSolicitacaoFarmacia", &T::coSolicitacaoFarmacia),
                 E("dnaEstacao", &T::dnaEstacao), E("dtEmissaoReceita", &T::dtEmissaoReceita),
                 E("nuCnpj", &T::nuCnpj), E("nuCpf", &T::nuCpf), E("nuCrm", &T::nuCrm), E("sgUfCrm", &T::sgUfCrm)};
};
template <>
struct TipoXML<UsuarioDTO> {
  using T = UsuarioDTO;
  static constexpr const char* nome = "UsuarioDTO";
  static constexpr auto elementos =
      std::tuple{E("senhaFarmacia", &T::senhaFarmacia), E("senhaVendedor", &T::senhaVendedor),
                 E("usuarioFarmacia", &T::usuarioFarmacia), E("usuarioVendedor", &T::usuarioVendedor)};
};
template <>
struct TipoXML<UsuarioFarmaciaDTO> {
  static constexpr const char* nome = "UsuarioFarmaciaDTO";
  static constexpr auto elementos = TipoXML<UsuarioDTO>::elementos;  // no elements of its own
};
template <>
struct TipoXML<AutorizacaoDTO> {
  using T = AutorizacaoDTO;
  static constexpr const char* nome = "AutorizacaoDTO";
  static constexpr auto elementos =
      std::tuple{E("arrMedicamentoDTO", &T::arrMedicamentoDTO), E("coSolicitacaoFarmacia", &T::coSolicitacaoFarmacia),
                 E("descMensagemErro", &T::descMensagemErro),
                 E("inAutorizacaoSolicitacao", &T::inAutorizacaoSolicitacao), E("noPessoa", &T::noPessoa),
                 E("nuAutorizacao", &T::nuAutorizacao)};
};
template <>
struct TipoXML<ConfirmacaoDTO> {
  using T = ConfirmacaoDTO;
  static constexpr const char* nome = "ConfirmacaoDTO";
  static constexpr auto elementos =
      std::tuple{E("coSolicitacaoFarmacia", &T::coSolicitacaoFarmacia), E("descMensagem", &T::descMensagem),
                 E("nuAutorizacao", &T::nuAutorizacao), E("nuCupomFiscal", &T::nuCupomFiscal)};
};
template <>
struct TipoXML<ConfirmacaoAutorizacaoDTO> {
  using T = ConfirmacaoAutorizacaoDTO;
  static constexpr const char* nome = "ConfirmacaoAutorizacaoDTO";
  static constexpr auto elementos = std::tuple{
      E("arrMedicamentoDTO", &T::arrMedicamentoDTO), E("coSolicitacaoFarmacia", &T::coSolicitacaoFarmacia),
      E("descMensagemErro", &T::descMensagemErro), E("inAutorizacaoSolicitacao", &T::inAutorizacaoSolicitacao),
      E("noPessoa", &T::noPessoa), E("nuAutorizacao", &T::nuAutorizacao), E("nuCupomFiscal", &T::nuCupomFiscal),
      E("statusConfirmacao", &T::statusConfirmacao)};
};
template <>
struct TipoXML<RecebimentoDTO> {
  using T = RecebimentoDTO;
  static constexpr const char* nome = "RecebimentoDTO";
  static constexpr auto elementos = std::tuple{E("arrMedicamentoDTO", &T::arrMedicamentoDTO),
                                               E("nuAutorizacao", &T::nuAutorizacao),
                                               E("nuCupomFiscal", &T::nuCupomFiscal)};
};
template <>
struct TipoXML<ConfirmacaoRecebimentoDTO> {
  using T = ConfirmacaoRecebimentoDTO;
  static constexpr const char* nome = "ConfirmacaoRecebimentoDTO";
  static constexpr auto elementos =
      std::tuple{E("arrMedicamentoDTO", &T::arrMedicamentoDTO), E("codigoRetorno", &T::codigoRetorno),
                 E("cupomVinculado", &T::cupomVinculado), E("mensagemRetorno", &T::mensagemRetorno),
                 E("nuAutorizacao", &T::nuAutorizacao), E("statusRecebimento", &T::statusRecebimento)};
};
template <>
struct TipoXML<PesquisaDTO> {
  using T = PesquisaDTO;
  static constexpr const char* nome = "PesquisaDTO";
  static constexpr auto elementos =
      std::tuple{E("dataFim", &T::dataFim), E("dataInicio", &T::dataInicio), E("nuCnpj", &T::nuCnpj),
                 E("nuCnpjMatriz", &T::nuCnpjMatriz), E("numeroPagina", &T::numeroPagina),
                 E("statusTransacao", &T::statusTransacao)};
};
template <>
struct TipoXML<ItemPesquisaDTO> {
  using T = ItemPesquisaDTO;
  static constexpr const char* nome = "ItemPesquisaDTO";
  static constexpr auto elementos = std::tuple{
      E("arrMedicamentoDTO", &T::arrMedicamentoDTO), E("coSolicitacaoFarmacia", &T::coSolicitacaoFarmacia),
      E("dtAutorizacao", &T::dtAutorizacao), E("dtRecebimento", &T::dtRecebimento),
      E("dtSolicitacao", &T::dtSolicitacao), E("nuAutorizacao", &T::nuAutorizacao), E("nuCpf", &T::nuCpf),
      E("nuCrm", &T::nuCrm), E("nuCupomFiscal", &T::nuCupomFiscal), E("sgUfCrm", &T::sgUfCrm)};
};
template <>
struct TipoXML<RetornoPesquisaDTO> {
  using T = RetornoPesquisaDTO;
  static constexpr const char* nome = "RetornoPesquisaDTO";
  static constexpr auto elementos = std::tuple{
      E("arrItemPesquisaDTO", &T::arrItemPesquisaDTO), E("codigoRetorno", &T::codigoRetorno),
      E("dataFim", &T::dataFim), E("dataInicio", &T::dataInicio), E("mensagemRetorno", &T::mensagemRetorno),
      E("nuCnpj", &T::nuCnpj), E("nuCnpjMatriz", &T::nuCnpjMatriz), E("numeroPagina", &T::numeroPagina),
      E("quantidadePaginas", &T::quantidadePaginas), E("statusTransacao", &T::statusTransacao),
      E("totalTransacoes", &T::totalTransacoes), E("totalTransacoesPagina", &T::totalTransacoesPagina)};
};
template <>
struct TipoXML<EstornoDTO> {
  using T = EstornoDTO;
  static constexpr const char* nome = "EstornoDTO";
  static constexpr auto elementos = std::tuple{E("arrMedicamentoDTO", &T::arrMedicamentoDTO),
                                               E("nuAutorizacao", &T::nuAutorizacao), E("nuCnpj", &T::nuCnpj)};
};
template <>
struct TipoXML<ConfirmacaoEstornoDTO> {
  using T = ConfirmacaoEstornoDTO;
  static constexpr const char* nome = "ConfirmacaoEstornoDTO";
  static constexpr auto elementos =
      std::tuple{E("arrMedicamentoDTO", &T::arrMedicamentoDTO), E("descMensagemErro", &T::descMensagemErro),
                 E("inSituacaoEstorno", &T::inSituacaoEstorno), E("nuEstorno", &T::nuEstorno)};
};
// Arrays: their XML name; their items are elements named by the item's type.
template <class Item>
struct TipoXML<std::vector<Item>> {
  static constexpr const char* nome =
      std::is_same_v<Item, MedicamentoDTO> ? "ArrayOfMedicamentoDTO" : "ArrayOfItemPesquisaDTO";
};

// The registration: the 16 types in the order they are registered, each an XML type of the service's
// namespace under its own name; the arrays after their items.
inline constexpr const char* kTiposRegistrados[] = {
    TipoXML<MedicamentoDTO>::nome,         TipoXML<ArrayOfMedicamentoDTO>::nome,
    TipoXML<SolicitacaoDTO>::nome,         TipoXML<UsuarioDTO>::nome,
    TipoXML<UsuarioFarmaciaDTO>::nome,     TipoXML<AutorizacaoDTO>::nome,
    TipoXML<ConfirmacaoDTO>::nome,         TipoXML<ConfirmacaoAutorizacaoDTO>::nome,
    TipoXML<RecebimentoDTO>::nome,         TipoXML<ConfirmacaoRecebimentoDTO>::nome,
    TipoXML<PesquisaDTO>::nome,            TipoXML<ItemPesquisaDTO>::nome,
    TipoXML<ArrayOfItemPesquisaDTO>::nome, TipoXML<RetornoPesquisaDTO>::nome,
    TipoXML<EstornoDTO>::nome,             TipoXML<ConfirmacaoEstornoDTO>::nome};

// ---- the binding ----

// Where and how the service is reached. The namespace and the hosts are the deployment's settings.
struct TEnderecoServico {
  std::string Host;            // production or homologation host, as chosen
  int Porta = 9443;
  bool Homologacao = false;    // the path: "/farmaciahomologa/..." instead of "/farmaciapopular/..."
  std::string NameSpace;       // the service's XML namespace
  std::string ArquivoCA;       // PEM of the authorities that may sign the server (empty: the system's)
  int TimeOut = 30000;         // milliseconds for the whole call
  std::string ProxyHost, ProxyPort, ProxyUser, ProxyPass;

  // "https://<host>:<port>/farmaciapopular/services/ServicoSolicitacaoWS" (or farmaciahomologa).
  std::string Url() const;
};

inline constexpr const char* kServicoWSDL = "ServicoSolicitacaoWSService";
inline constexpr const char* kPortaWSDL = "ServicoSolicitacaoWS";

// The invokable interface: each operation sends in0 and in1 and returns the answer, or raises
// (transport, TLS, time-out, HTTP status, SOAP fault, an answer that cannot be read).
class ServicoSolicitacaoWS {
 public:
  virtual ~ServicoSolicitacaoWS() = default;
  virtual AutorizacaoDTO executarSolicitacao(const SolicitacaoDTO& in0, const UsuarioFarmaciaDTO& in1) = 0;
  virtual ConfirmacaoAutorizacaoDTO confirmarAutorizacao(const ConfirmacaoDTO& in0, const UsuarioFarmaciaDTO& in1) = 0;
  virtual ConfirmacaoRecebimentoDTO confirmarRecebimento(const RecebimentoDTO& in0, const UsuarioFarmaciaDTO& in1) = 0;
  virtual RetornoPesquisaDTO pesquisarAutorizacoes(const PesquisaDTO& in0, const UsuarioFarmaciaDTO& in1) = 0;
  virtual ConfirmacaoEstornoDTO executarEstorno(const EstornoDTO& in0, const UsuarioFarmaciaDTO& in1) = 0;
};

// A proxy of the service for one endpoint: SOAP 1.1, document/literal, an empty SOAPAction, UTF-8.
// Raises EFarmpopErro when the namespace or the host is not set.
std::unique_ptr<ServicoSolicitacaoWS> GetServicoSolicitacaoWS(const TEnderecoServico& endereco);

// The request envelope of an operation and the reading of its answer, as the proxy makes them (the
// one place that follows the WSDL). Reading raises EFarmpopFalha for a SOAP fault and EFarmpopErro
// for anything that is not the operation's answer.
template <class In0>
std::string EnvelopeRequisicao(std::string_view operacao, std::string_view ns, const In0& in0,
                               const UsuarioFarmaciaDTO& in1);
template <class Resposta>
Resposta LerResposta(std::string_view operacao, std::string_view xml);

// xsd:dateTime texts: written in the machine's local time with its offset; read with or without an
// offset (then taken to the machine's local time). ParseXSDateTime raises EFarmpopErro.
std::string FormatXSDateTime(TDateTime v);
TDateTime ParseXSDateTime(std::string_view texto);

}  // namespace farmpop
