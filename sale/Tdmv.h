// Sales data module: the sale document in hand (SAIDAS_APOIO with its items, payment lines, card
// transactions and deliveries), the DAV pre-sale document (VENDAS with its items), the receivables
// settlement record and the small look-ups of the sale screen. Every dataset works on the central
// connection dmCon->sqlCon; nothing opens by itself.
#pragma once

#include <string>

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

  // Receivables settlement record, in memory; its fields come with the settlement screen.
  platform::data::TClientDataSet cdsFina;

  // Look-ups, opened and closed by their users.
  platform::data::TSQLQuery qrInfoClie, qrPPro, qrInfoSess, qrInfoAten, qrInfoPres, qrInfoRegrProm;
  platform::data::TSQLQuery qrInfoItemProm;
  platform::data::TDataSetProvider dspInfoItemProm;
  platform::data::TClientDataSet cdsInfoItemProm;
  platform::data::TSQLQuery qrSaldoCaixaDinheiro, qrSomaRece, qrVlrDebi, qrCancCR, qrLoteCaix;
  // The code of the product whose bar code is :PRO_CODIGOBAR.
  platform::data::TSQLQuery qrProdutoCodigoBarra;

  // Pricing of the current item row (sale and DAV). Each works on the current row and positions
  // Tdmb's product and stock datasets on the item's product and the document's store.
  void RecalculaItem();
  void RecalculaItemDav();

  // The price-table text of an item: the sale's own table (SDA_PRECO above 0, sale items only),
  // else by store profile 126/127, else the document's customer table; "1" when empty.
  static std::string TabelaPreco(int sdaPreco, const std::string& cliPreco);
  // The ICMS rate of a tax letter and the text the item grid shows for it; false for a letter
  // outside the table.
  static bool AliquotaLetra(const std::string& letra, platform::rtl::Currency& percentual, std::string& texto);

  // Field handlers, bound by the constructor.
  void cdsSaiaCLI_CODIGOValidate(platform::data::TField& Sender);
  void cdsItsaPRO_CODIGOValidate(platform::data::TField& Sender);
  void cdsItdvPRO_CODIGOValidate(platform::data::TField& Sender);
  static void cdsItsaISA_SIT_TRIBGetText(platform::data::TField& Sender, std::string& Text, bool DisplayText);

 private:
  void LigaCampos();
  void PosicionaProduto(const std::string& codigo, int loja);
  void RecusaNegativo(platform::data::TField& campo, const char* texto);
};

inline Tdmv* dmv = nullptr;

}  // namespace sale
