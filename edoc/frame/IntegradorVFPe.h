// The payment-validator messages sent through the Integrador (component "VFP-e"): four requests
// with their command writers and four answers with their readers. Money in 4 decimals, written
// with 2. Texts are UTF-8.
#pragma once

#include <string>

#include "edoc/frame/TVUZuDezerarezi.h"
#include "platform/rtl/Currency.h"

namespace edoc::frame {

using platform::rtl::Currency;

// The validator key for which ValorTotalVenda travels as text ("100,5"); empty: none.
std::string& ChaveValidadorValorTexto();

class TEnviarPagamento {
 public:
  int Identificador = 0;
  std::string ChaveAcessoValidador;
  std::string ChaveRequisicao;
  std::string Estabelecimento;
  std::string SerialPOS;
  std::string CNPJ;
  Currency IcmsBase;
  Currency ValorTotalVenda;
  bool HabilitarMultiplosPagamentos = false;
  bool HabilitarControleAntiFraude = false;
  std::string CodigoMoeda;
  bool EmitirCupomNFCE = false;
  std::string OrigemPagamento;

  // Empties the identification, keys, texts and values; the two flags, CodigoMoeda,
  // EmitirCupomNFCE and OrigemPagamento stay.
  void Clear();
  std::string AsXMLString() const;
  // Reads the flat form (tags named after the fields) after Clear.
  void SetAsXMLString(const std::string& xml);
};

class TStatusPagamento {
 public:
  int Identificador = 0;
  std::string ChaveAcessoValidador;
  std::string CodigoAutorizacao;
  std::string Bin;
  std::string DonoCartao;
  std::string DataExpiracao;
  std::string InstituicaoFinanceira;
  int Parcelas = 0;
  std::string CodigoPagamento;
  Currency ValorPagamento;
  int IDFila = 0;
  std::string Tipo;
  int UltimosQuatroDigitos = 0;

  void Clear() { *this = TStatusPagamento(); }
  std::string AsXMLString() const;
};

class TVerificarStatusValidador {
 public:
  int Identificador = 0;
  std::string ChaveAcessoValidador;
  int IDFila = 0;
  std::string CNPJ;

  void Clear() { *this = TVerificarStatusValidador(); }
  std::string AsXMLString() const;
};

class TRespostaFiscal {
 public:
  int Identificador = 0;
  std::string ChaveAcessoValidador;
  int IDFila = 0;
  std::string ChaveAcesso;
  std::string Nsu;
  std::string NumerodeAprovacao;
  std::string Bandeira;
  std::string Adquirente;
  std::string CNPJ;
  std::string ImpressaoFiscal;
  std::string NumeroDocumento;

  void Clear() { *this = TRespostaFiscal(); }
  std::string AsXMLString() const;
};

// Command writers: GerarXml builds the command in Gerador and returns true when no field alert
// was raised (the command is usable either way).
template <class Requisicao>
class TComandoVFPeW {
 public:
  explicit TComandoVFPeW(const Requisicao& requisicao) : requisicao_(requisicao) {}
  TGerador Gerador;
  bool GerarXml();

 private:
  const Requisicao& requisicao_;
};

using TEnviarPagamentoW = TComandoVFPeW<TEnviarPagamento>;
using TStatusPagamentoW = TComandoVFPeW<TStatusPagamento>;
using TVerificarStatusValidadorW = TComandoVFPeW<TVerificarStatusValidador>;
using TRespostaFiscalW = TComandoVFPeW<TRespostaFiscal>;

template <> bool TComandoVFPeW<TEnviarPagamento>::GerarXml();
template <> bool TComandoVFPeW<TStatusPagamento>::GerarXml();
template <> bool TComandoVFPeW<TVerificarStatusValidador>::GerarXml();
template <> bool TComandoVFPeW<TRespostaFiscal>::GerarXml();

// What every answer has: the header and the whole text.
class TRespostaVFPe {
 public:
  virtual ~TRespostaVFPe() = default;
  TIntegradorResposta IntegradorResposta;
  const std::string& XML() const { return xml_; }
  // Stores the text and reads it after clearing every field.
  virtual void SetXML(const std::string& xml) = 0;
  void SetAsXMLString(const std::string& xml) { SetXML(xml); }

 protected:
  TRespostaVFPe() = default;
  std::string xml_;
};

// Answers. Assigning XML parses it after clearing every field; an integer that is not a plain
// number reads as 0.
class TRespostaPagamento : public TRespostaVFPe {
 public:
  int IDPagamento = 0;
  std::string Mensagem;
  std::string StatusPagamento;
  std::string Retorno;

  void Clear();
  void SetXML(const std::string& xml) override;
};

class TRespostaStatusPagamento : public TRespostaVFPe {
 public:
  std::string Retorno;

  void Clear();
  // A text holding neither "retorno" nor "Integrador" becomes Retorno as a whole.
  void SetXML(const std::string& xml) override;
};

class TRespostaVerificarStatusValidador : public TRespostaVFPe {
 public:
  std::string CodigoAutorizacao;
  std::string Bin;
  std::string DonoCartao;
  std::string DataExpiracao;
  std::string InstituicaoFinanceira;
  int Parcelas = 0;
  int UltimosQuatroDigitos = 0;
  std::string CodigoPagamento;
  Currency ValorPagamento;
  int IDFila = 0;
  std::string Tipo;
  std::string Retorno;

  void Clear();
  void SetXML(const std::string& xml) override;
};

class TRetornoRespostaFiscal : public TRespostaVFPe {
 public:
  std::string IdRespostaFiscal;

  void Clear();
  // A text holding neither "retorno" nor "Integrador" becomes IdRespostaFiscal as a whole.
  void SetXML(const std::string& xml) override;
};

}  // namespace edoc::frame
