// Sales data module: the sale document in hand (SAIDAS_APOIO with its items, payment lines, card
// transactions and deliveries), the DAV pre-sale document (VENDAS with its items), the receivables
// settlement record and the small look-ups of the sale screen. Every dataset works on the central
// connection dmCon->sqlCon; nothing opens by itself.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/data/ClientDataSet.h"
#include "platform/rtl/Currency.h"

namespace sale {

class Tdmv {
 public:
  Tdmv();
  ~Tdmv();
  Tdmv(const Tdmv&) = delete;
  Tdmv& operator=(const Tdmv&) = delete;

  // Sale document: header, and its nested details (fields "qrItsa", "qrFisa", "qrTefs", "qrEnde").
  platform::data::TSQLQuery qrSaia, qrItsa, qrFisa, qrTefs, qrEnde;
  platform::data::TDataSetProvider dspSaia, dspItsa, dspFisa, dspTefs, dspEnde;
  platform::data::TClientDataSet cdsSaia;  // SAIDAS_APOIO, by SDA_NUMERO
  platform::data::TClientDataSet cdsItsa;  // ITENS_SDA
  platform::data::TClientDataSet cdsFisa;  // FINANCEIROSDA
  platform::data::TClientDataSet cdsTefs;  // TEFSDA
  platform::data::TClientDataSet cdsEnde;  // ENDENTREGAS_SDA

  // DAV: header and its nested items (field "qrItdv").
  platform::data::TSQLQuery qrDavs, qrItdv;
  platform::data::TDataSetProvider dspDavs, dspItdv;
  platform::data::TClientDataSet cdsDavs;  // VENDAS, by VEN_NUMERO
  platform::data::TClientDataSet cdsItdv;  // ITENSVEN

  // Receivables settlement record, in memory, created empty: FIN_VLRDOC, FIN_VLRJUROS, FIN_VLRTOTAL,
  // FIN_VLRDESC, FIN_VLRLIQUIDO, FP1_CODIGO..FP4_CODIGO with FP1_DESCRICAO..FP4_DESCRICAO,
  // FIN_VALOR1..FIN_VALOR4, FIN_OBS, FIN_VLRRECEBIDO, FIN_VLRTROCO, FIN_SITUACAO, FIN_VLRDEBITO, CLI_CODIGO,
  // CLI_NOME, and the calculated FIN_TOTAL and FIN_VLRDINHEIRO.
  platform::data::TClientDataSet cdsFina;

  // Look-ups, opened and closed by their users.
  platform::data::TSQLQuery qrInfoClie, qrPPro, qrInfoSess, qrInfoAten, qrInfoPres, qrInfoRegrProm;
  platform::data::TSQLQuery qrInfoItemProm;
  platform::data::TDataSetProvider dspInfoItemProm;
  platform::data::TClientDataSet cdsInfoItemProm;
  platform::data::TSQLQuery qrSaldoCaixaDinheiro, qrSomaRece, qrVlrDebi, qrCancCR, qrLoteCaix;
  // The code of the product whose bar code is :PRO_CODIGOBAR.
  platform::data::TSQLQuery qrProdutoCodigoBarra;
  // qrPPro's columns, then Tdmb's product and stock rows of the same product, read in one statement.
  platform::data::TSQLQuery qrPProCompleto;

  // qrPPro on a product of a store; when found, Tdmb's product and stock datasets are opened on the
  // same reading (the item's field checks then need no reading of their own). True when found.
  bool ProcuraProdutoLoja(const std::string& codigo, int loja);

  // The sale's header as qrSaia reads it (the customer's and the state's columns with it), read now and
  // in the connection's open transaction when there is one: cdsSaia's columns by name, as a reading of
  // the sale would give them; empty when the sale is not there.
  std::vector<std::pair<std::string, platform::data::Variant>> LeCabecalhoVenda(int numero);
  // A new sale's header row inserted as its provider would insert it (insert: the provider's statement)
  // and read as LeCabecalhoVenda reads it, in one request (a block) of the connection's transaction.
  // A refusal of the insert raises the server's error as the plain insert gives it. Empty, with nothing
  // written, when the block cannot be made or its reading fails: the caller writes and reads apart.
  std::vector<std::pair<std::string, platform::data::Variant>> InsereELeCabecalho(
      const platform::data::TInsertStatement& insert, int numero);

  // What a sale's opening asks before its header is written, in one request: whether a sale of store
  // loja's fiscal device serie carries session number sessao (as qrInfoSess finds it), the next values
  // of GEN_NUMEROSDA (the new sale's key) and GEN_NUMEROISA (its first item's), and customer cliente's
  // reading, which the next check of that customer on the header (CLI_CODIGO) takes instead of reading
  // it again. EsqueceClienteLido drops that reading when no check took it.
  struct TAberturaLida {
    bool sessaoUsada = false;
    int64_t venda = 0, item = 0;
  };
  TAberturaLida LeAberturaVenda(int sessao, int loja, const std::string& serie, int cliente);
  void EsqueceClienteLido();

  // Pricing of the current item row (sale and DAV). Each works on the current row and positions
  // Tdmb's product and stock datasets on the item's product and the document's store.
  void RecalculaItem();
  void RecalculaItemDav();

  // The display formats of the items' quantity and price.
  void FormatosItens(const std::string& qtde, const std::string& preco);

  // The price-table text of an item: the sale's own table (SDA_PRECO above 0, sale items only),
  // else by store profile 126/127, else the document's customer table; "1" when empty.
  static std::string TabelaPreco(int sdaPreco, const std::string& cliPreco);
  // The ICMS rate of a tax letter and the text the item grid shows for it; false for a letter
  // outside the table.
  static bool AliquotaLetra(const std::string& letra, platform::rtl::Currency& percentual, std::string& texto);

  // The aggregates the items keep, SDA_TOTDESC = SUM(ISA_DESCONTO + 0) and SDA_TOTACRESC =
  // SUM(ISA_ACRESCIMO + 0): over cdsItsa's rows as they stand (a row being edited with what was typed),
  // empty values left out; null while it is closed or has no value to sum.
  platform::data::Variant SDA_TOTDESC();
  platform::data::Variant SDA_TOTACRESC();

  // Field handlers, bound by the constructor.
  void cdsSaiaCLI_CODIGOValidate(platform::data::TField& Sender);
  void cdsItsaPRO_CODIGOValidate(platform::data::TField& Sender);
  void cdsItdvPRO_CODIGOValidate(platform::data::TField& Sender);
  static void cdsItsaISA_SIT_TRIBGetText(platform::data::TField& Sender, std::string& Text, bool DisplayText);

  // A header discount or surcharge keeps its amount, its percentage and the net value in step, in the
  // form the store's profile chooses: a sale's discount by profile 61, its surcharge by profile 249, a
  // DAV's both by profile 61 ("1" the amount is typed, "2" the percentage). The discount percentage is
  // of the part not sold at promotional prices, the surcharge's of the whole total; a base of 0 gives
  // 0 %. Four decimals, no cut to cents. Negative values are refused: a negative discount amount raises
  // "IMPOSSÍVEL EFETUAR DESCONTO NEGATIVO"; the others tell the operator and abort silently (EAbort).
  void cdsSaiaSDA_DESCONTOValidate(platform::data::TField& Sender);
  void cdsSaiaSDA_PERCDESCValidate(platform::data::TField& Sender);
  void cdsSaiaSDA_ACRESCIMOValidate(platform::data::TField& Sender);
  void cdsSaiaSDA_PERCACRESCValidate(platform::data::TField& Sender);
  void cdsDavsVEN_TOTALDESCValidate(platform::data::TField& Sender);
  void cdsDavsVEN_PERCDESCValidate(platform::data::TField& Sender);
  void cdsDavsVEN_TOTALACRESCValidate(platform::data::TField& Sender);
  void cdsDavsVEN_PERCACRESCValidate(platform::data::TField& Sender);

  // The settlement record cdsFina: a discount leaves the whole net value on the first payment line;
  // a line's value sends what is left to the next line as form 5 (or empties the later lines when
  // nothing is left); a form must be one of Tdma.cdsForm ("FORMA DE PAGAMENTO não cadastrada"); the
  // change is the amount received less the cash lines.
  void cdsFinaFIN_VLRDESCValidate(platform::data::TField& Sender);
  void cdsFinaFIN_VALOR1Validate(platform::data::TField& Sender);
  void cdsFinaFIN_VALOR2Validate(platform::data::TField& Sender);
  void cdsFinaFIN_VALOR3Validate(platform::data::TField& Sender);
  void cdsFinaFIN_VLRRECEBIDOValidate(platform::data::TField& Sender);
  void cdsFinaFPn_CODIGOValidate(platform::data::TField& Sender, int n);
  void cdsFinaCalcFields(platform::data::TDataSet& DataSet);

 private:
  platform::data::TSQLQuery qrCabecalho_;  // qrSaia's statement, read apart from the provider
  platform::data::TSQLQuery qrAbertura_;   // LeAberturaVenda's statement
  // The customer's reading LeAberturaVenda made (qrInfoClie's columns; no row: no such customer).
  struct TClienteLido {
    int codigo = 0;
    std::shared_ptr<platform::data::detail::RecordSet> leitura;
  };
  TClienteLido clienteLido_;
  // How qrPProCompleto's columns part into qrPPro's, the product row's and the stock row's, made once
  // for each description of its columns: the descriptions of the three parts, whether the product and
  // stock rows are there whole, and the sets the parts were given last (qrPPro's, cdsProd's, cdsEsto's).
  struct PartesProduto {
    std::shared_ptr<const std::vector<platform::data::TFieldDef>> de;
    size_t estoque = 0;
    bool inteiras = false;
    std::vector<platform::data::TFieldDef> ppro, produto, estoqueDefs;
    std::shared_ptr<platform::data::detail::RecordSet> conjuntos[3];
  };
  PartesProduto partesProduto_;
  PartesProduto& PartesDe(const std::shared_ptr<const std::vector<platform::data::TFieldDef>>& defs);
  // The values of a reading of the header (its columns' names and values) that are cdsSaia's.
  std::vector<std::pair<std::string, platform::data::Variant>> ValoresCabecalho(
      const std::vector<std::string>& nomes, const std::vector<platform::data::Variant>& linha);
  void LigaCampos();
  void PosicionaProduto(const std::string& codigo, int loja);
  void RecusaNegativo(platform::data::TField& campo, const char* texto);
  void CriaFina();
  // Payment line n (2 to 4) takes what lines 1 to n-1 leave of the net value as form 5; nothing left
  // empties lines n to 4.
  void RestoParaLinha(int n);
};

inline Tdmv* dmv = nullptr;

}  // namespace sale
