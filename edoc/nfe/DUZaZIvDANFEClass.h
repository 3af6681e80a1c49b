// Bases of the NF-e DANFE renderers (full page) and of the NFC-e receipt renderers: the settings
// those layouts share and the text rules of item details, referenced documents, contingency,
// protocol, SUFRAMA, payments and the NFC-e payment descriptions.
#pragma once

#include <set>
#include <string>

#include "edoc/nfe/TROReVIzDANFeReport.h"
#include "edoc/nfe/dfConversaoNFe.h"

namespace edoc::nfe {

using edoc::frame::TdfImprimeDescAcrescItem;
using edoc::frame::TdfPercentualTributos;
using edoc::frame::TImprimirUnidQtdeValor;
using edoc::frame::TPosRecibo;
using edoc::frame::TPosReciboLayout;

enum class TDetVeiculo {
  dv_tpOp, dv_chassi, dv_cCor, dv_xCor, dv_pot, dv_cilin, dv_pesoL, dv_pesoB, dv_nSerie, dv_tpComb,
  dv_nMotor, dv_CMT, dv_dist, dv_anoMod, dv_anoFab, dv_tpPint, dv_tpVeic, dv_espVeic, dv_VIN,
  dv_condVeic, dv_cMod, dv_cCorDENATRAN, dv_lota, dv_tpRest
};
enum class TDetMedicamento { dm_nLote, dm_qLote, dm_dFab, dm_dVal, dm_vPMC };
enum class TDetArmamento { da_tpArma, da_nSerie, da_nCano, da_descr };
enum class TDetCombustivel {
  dc_cProdANP, dc_CODIF, dc_qTemp, dc_UFCons, dc_CIDE, dc_qBCProd, dc_vAliqProd, dc_vCIDE
};
enum class TDetRastro { dr_nLote, dr_qLote, dr_dFab, dr_dVal, dr_cAgreg };
enum class TDescricaoPagamento { icaTipo, icaBandeira, icaAutorizacao };

// Base of the full-page NF-e DANFE. Item rules return "" for an index outside the item list.
class TDUZaZIvDANFEClass : public TROReVIzDANFeReport {
 public:
  TDUZaZIvDANFEClass();
  std::string ClassName() const override { return "TDUZaZIvDANFEClass"; }

  TImprimirUnidQtdeValor ImprimeValor = TImprimirUnidQtdeValor::iuComercial;
  bool ImprimeDescPorPercentual = false;
  bool ImprimeDetalhamentoEspecifico = true;
  TdfImprimeDescAcrescItem ImprimeDescAcrescItem = TdfImprimeDescAcrescItem::idaiSempre;
  TPosRecibo PosCanhoto = TPosRecibo::prCabecalho;
  TPosReciboLayout PosCanhotoLayout = TPosReciboLayout::prlPadrao;
  bool ExibeResumoCanhoto = true;
  std::string TextoResumoCanhoto;
  bool ExibeCampoFatura = true;
  bool ExibeDadosISSQN = false;
  bool ExibeDadosDocReferenciados = true;
  std::set<TDetVeiculo> DetVeiculos;
  std::set<TDetMedicamento> DetMedicamentos;
  std::set<TDetArmamento> DetArmamentos;
  std::set<TDetCombustivel> DetCombustiveis;
  std::set<TDetRastro> DetRastros;
  bool ExpandirDadosAdicionaisAuto = false;
  TdfInformacoesDePagamento ExibeCampoDePagamento = TdfInformacoesDePagamento::eipNunca;
  bool FormularioContinuo = false;

  TdfPercentualTributos TributosPercentual() const { return tributosPercentual_; }
  // Any base but ptPersonalizado clears the fixed percentage.
  void SetTributosPercentual(TdfPercentualTributos v);
  double TributosPercentualPersonalizado() const { return tributosPercentualPersonalizado_; }
  // Kept only while TributosPercentual is ptPersonalizado; otherwise stored as 0.
  void SetTributosPercentualPersonalizado(double v);

  std::string ManterinfAdProd(const TNFe& aNFE, int inItem) const override;
  virtual std::string ManterVeiculos(const TNFe& aNFE, int inItem) const;
  virtual std::string ManterMedicamentos(const TNFe& aNFE, int inItem) const;
  virtual std::string ManterArma(const TNFe& aNFE, int inItem) const;
  virtual std::string ManterCombustivel(const TNFe& aNFE, int inItem) const;
  virtual std::string ManterRastro(const TNFe& aNFE, int inItem) const;
  // The discount, or its percentage of vUnCom x qCom with ImprimeDescPorPercentual.
  virtual double ManterVDesc(Currency dvDesc, double dVUnCom, double dQCom) const;
  virtual std::string ManterDocreferenciados(const TNFe& aNFE) const;
  virtual std::string ManterContingencia(const TNFe& aNFE) const;
  virtual double ManterVTribPerc(double dVTotTrib, double dVProd, double dVNF) const;
  virtual std::string ManterValAprox(const TNFe& aNFE, int inItem) const;
  bool ManterColunaDesconto(double Value) const;
  std::string ManterProtocolo(const TNFe& aNFE) const;
  std::string ManterSuframa(const TNFe& aNFE) const;
  std::string ManterPagamentos(const TNFe& aNFE) const;
  // The additional-information box: protocol, SUFRAMA, payments, referenced documents, tax
  // authority texts, processes, taxpayer texts and contingency, every ";" made a line break.
  std::string ManterInformacoesDadosAdicionais(const TNFe& aNFE) const;

 private:
  TdfPercentualTributos tributosPercentual_ = TdfPercentualTributos::ptValorProdutos;
  double tributosPercentualPersonalizado_ = 0;
};

// Base of the NFC-e receipt renderers.
class TDUZaZIvDANFCEClass : public TROReVIzDANFeReport {
 public:
  TDUZaZIvDANFCEClass();
  std::string ClassName() const override { return "TDUZaZIvDANFCEClass"; }

  int LarguraBobina = 302;
  bool ImprimeDescAcrescItem = true;
  bool ImprimeItens = true;
  bool ImprimeQRCodeLateral = false;
  bool ImprimeLogoLateral = false;
  int EspacoFinal = 38;
  std::set<TDescricaoPagamento> DescricaoPagamentos{TDescricaoPagamento::icaTipo, TDescricaoPagamento::icaBandeira};
  bool FormularioContinuo = false;
  // Printing the consumer's copy; change given.
  bool ViaConsumidor = false;
  Currency vTroco;

  bool ImprimeEmUmaLinha() const { return imprimeEmUmaLinha_; }
  // Setting one true sets the other false.
  void SetImprimeEmUmaLinha(bool v);
  bool ImprimeEmDuasLinhas() const { return imprimeEmDuasLinhas_; }
  void SetImprimeEmDuasLinhas(bool v);

  // Form of payment, card brand and authorisation as DescricaoPagamentos asks.
  virtual std::string ManterDescricaoPagamentos(const TpagCollectionItem& aPagto) const;

 private:
  bool imprimeEmUmaLinha_ = false;
  bool imprimeEmDuasLinhas_ = false;
};

}  // namespace edoc::nfe
