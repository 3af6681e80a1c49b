// The till's receipts as the receipt printer gets them ("FILE:" port, ESC/POS read back): the
// settlement receipt of a batch, the credit-sale duplicate and the payment booklet, compared with
// their texts; a printer that fails is offered again and never reported as printed.
#include <gtest/gtest.h>

#include <string>

#include "foundation/TfPrincipal.h"
#include "foundation/uFuncoes.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/Testing.h"
#include "tests/till/MovimentosTeste.h"
#include "till/Comprovantes.h"

namespace tilltest {
namespace {

namespace uf = foundation::uFuncoes;

// The ruled line and the blank line of the expected receipts, 48 characters wide.
const std::string D(48, '-');
const std::string B(48, ' ');

class ComprovantesTest : public MovimentosTeste {
 protected:
  // A customer of the test with its credit limit.
  static void Cliente(int codigo, const std::string& limite) {
    // "update or insert" lets a test use a code that already exists. The limit is put into the SQL
    // as it is, so it is written as a number with a point.
    Executa("update or insert into CLIENTES (CLI_CODIGO, CLI_NOME, CLI_ENDERECO, CLI_NUMERO, CLI_BAIRRO, MUN_CODIGO, "
            "CLI_UF, CLI_FONE, CLI_TIPO, CLI_LIMITE, CLI_PRECO, CLI_SITUACAO) values (" +
            std::to_string(codigo) + ", 'CLIENTE " + std::to_string(codigo) +
            "', 'Rua das Flores', '12', 'Centro', 2303709, 'CE', '8533334444', 'F', " + limite + ", '1', 'A')");
  }
  static void Receber(int cliente, int venda, const std::string& doc, const std::string& vencimento,
                      const std::string& valor, const std::string& juros = "0") {
    // The due date goes in as an SQL expression: "CURRENT_DATE + 30" works as it stands, while a
    // fixed date must bring its own quotes. A sale number of 0 makes a debt that does not belong
    // to the sale in hand.
    Executa("insert into CONTASRECEBER (REC_NUMERO, SDA_NUMERO, CLI_CODIGO, FPG_CODIGO, LOJ_CODIGO, REC_SITUACAO, "
            "REC_DATALANC, REC_DATAVENC, REC_VALOR, REC_VALORPAGO, REC_JUROS, REC_DOC) values (gen_id(GEN_NUMEROREC, 1), " +
            std::to_string(venda) + ", " + std::to_string(cliente) + ", 5, 1, 'A', CURRENT_DATE, " + vencimento + ", " +
            valor + ", " + valor + ", " + juros + ", '" + doc + "')");
  }
  // A payment line of the sale in hand.
  static void Pagamento(int forma, int plano, const std::string& valor) {
    // The amount is read with a comma here, unlike in Receber, where it is SQL text with a point.
    auto& fisa = v_->cdsFisa;
    fisa.Append();
    fisa.FieldByName("FPG_CODIGO").SetAsInteger(forma);
    fisa.FieldByName("PLP_CODIGO").SetAsInteger(plano);
    platform::rtl::TFormatSettings virgula = platform::rtl::FormatSettings;
    virgula.DecimalSeparator = ',';
    fisa.FieldByName("FIN_VALORFPG").SetAsCurrency(platform::rtl::StrToCurr(valor, virgula));
    fisa.FieldByName("FIN_STATUS").SetAsString("S");
    fisa.Post();
    // A failed assertion in a helper only leaves the helper: the test is marked as failed but its
    // next steps still run.
    ASSERT_EQ(fisa.ApplyUpdates(0), 0);
  }
  // A batch of the settlement of customer 3 paid in cash and by cheque.
  static int Lote(const std::string& troco, const std::string& recebido) {
    // Takes a new number from the generator, so the batch holds just these two rows, 200 in cash
    // and 40 by cheque. Both rows carry the same change and received amount, and the date is fixed
    // so that the receipt's text can be compared whole.
    int lote = std::stoi(Valor("select gen_id(GEN_LOTEREC, 1) from RDB$DATABASE"));
    for (auto [forma, valor] : {std::pair{1, "200"}, {2, "40"}})
      Movimento({.forma = forma, .data = "'2027-03-10'", .tipo = "'C'", .tipodoc = "'R'",
                 .historico = "'RECEBIMENTO Francisca das Chagas Lima'", .valor = valor, .lote = std::to_string(lote),
                 .cliente = "3", .troco = troco, .recebido = recebido, .devedor = "0"});
    return lote;
  }
};

TEST_F(ComprovantesTest, TheSettlementReceiptListsEveryRowOfTheBatchAndItsTotal) {
  uf::sCopiaRecebimento = "N";
  // The batch to print is passed through the global iRetorno, not as an argument, so it must be
  // set before each call for another batch.
  uf::iRetorno = Lote("10", "250");
  // The receipt is numbered after the batch's lowest till row. The received 250,00 and the change
  // 10,00 are printed once although both rows hold them, whereas the row values are added up to
  // 240,00.
  std::string primeiro = Valor("select min(CXA_NUMERO) from CAIXAS where CXA_LOTE = " + std::to_string(uf::iRetorno));
  till::ImprimeComprovanteRecebimento("I");
  EXPECT_EQ(Linha(), "Impressão Concluída.");
  std::string via = Linhas({D, "          Comprovante de Recebimento            ", D, "Loja: 1 - Mercadinho São João", D,
                            "Número: " + primeiro, "Data/Hora: 10/03/2027/10:20:30", "Usuário: 1-SUPERVISOR", D,
                            "Recebemos de (3)", "RECEBIMENTO Francisca das Chagas Lima",
                            "DINHEIRO                                  200,00",
                            "CHEQUE                                     40,00", "a Importância de 240,00",
                            "ref pag. de compras efetuadas a prazo. Pelo    ", "presente firmamos. Valor devedor   ",
                            "a pagar de R$: 0,00", "Vlr Recebido 250,00 Troco: 10,00", " CAIXA: SUPERVISOR -via unica-", D,
                            B, "         Assinatura_____________________________", B, B, B, B, B, B});
  EXPECT_EQ(Papel("recebimento-uma-via"), via + kCorte);
}

TEST_F(ComprovantesTest, TwoCopiesAreCutApartAndAReceiptWithoutChangeHasNoChangeLine) {
  uf::sCopiaRecebimento = "S";
  uf::iRetorno = Lote("0", "240");
  till::ImprimeComprovanteRecebimento("I");
  std::string papel = Papel("recebimento-duas-vias");
  std::size_t corte = papel.find(kCorte);
  ASSERT_NE(corte, std::string::npos);
  // One copy runs up to and including its cut. Finding the paper equal to that piece twice over
  // proves that the copies are identical and that each one is cut.
  std::string via = papel.substr(0, corte + kCorte.size());
  EXPECT_EQ(papel, via + via);
  EXPECT_EQ(via.find("Vlr Recebido "), std::string::npos);
  // With no change the line of the received amount is left out altogether, so the cashier's line
  // comes straight after the debt.
  EXPECT_NE(via.find("a pagar de R$: 0,00\n CAIXA: SUPERVISOR -via unica-\n"), std::string::npos);
}

TEST_F(ComprovantesTest, AnEmptyBatchPrintsNothing) {
  // A batch number with no till rows: the operator gets a message and nothing reaches the printer,
  // not even a heading or a cut.
  uf::iRetorno = 987654;
  till::ImprimeComprovanteRecebimento("I");
  EXPECT_EQ(Linha(), "Nenhum registro a ser listado.");
  EXPECT_EQ(Impresso(), "");
}

TEST_F(ComprovantesTest, TheDuplicateOfACreditSaleWithItsDebtAndLimit) {
  Cliente(20, "1500");
  int venda = NovaVenda(20);
  Pagamento(1, 99, "20,00");
  Pagamento(5, 3, "90,00");
  // The sale's own instalments are already open receivables when the duplicate is printed, and
  // must not count as earlier debt, which stays 0,00. Only the credit part uses up the limit:
  // 1.500,00 - 90,00 = 1.410,00, with the 20,00 in cash left out.
  for (const char* parcela : {"1/3", "2/3", "3/3"}) Receber(20, venda, parcela, "CURRENT_DATE + 30", "30");
  till::ImprimeDuplicata();
  std::string via = Linhas(
      {D, "    DUPLICATA DE VENDA MERCANTIL A PRAZO        ", D, "             NAO E DOCUMENTO FISCAL             ",
       "              NAO COMPROVA PAGAMENTO            ", "         NAO E VALIDO COMO RECIBO E COMO        ",
       "             GARANTIA DE MERCADORIA             ", D, "PLANO      FORMA DE PAGAMENTO              VALOR", D,
       "À VISTA    DINHEIRO                        20,00", "3 PARCELAS CREDIÁRIO                       90,00", D,
       "  VALOR DEBITO ANTERIOR--> R$       0,00", "    VALOR TOTAL A PAGAR--> R$      90,00", D,
       " VALOR LIMITE DO CLIENTE-> R$   1.500,00", " SALDO DO CLIENTE.......-> R$   1.410,00", D,
       "   RECONHECO(EMOS) A EXATIDAO DESTA DUPLICATA DE", "VENDA MERCANTIL, COM PAGAMENTO PARCELADO NA     ",
       "IMPORTANCIA ACIMA QUE PAGAREI(REMOS) A SUA ORDEM", "NA PRACA E VENCIMENTO ACIMA INDICADOS", D,
       "20 - CLIENTE 20", "NUM. DAV: " + std::to_string(venda) + " - DATA:" + kHoje,
       "ASSINATURA:                               ", "    --------------------------------------",
       std::string(42, ' ')});
  EXPECT_EQ(Papel("duplicata"), via + kCorte + via + kCorte);
}

TEST_F(ComprovantesTest, ThePreviousDebtAddsOverdueInterestAndACustomerWithoutLimitGetsNoBalance) {
  Cliente(21, "0");
  // An older debt of 120,00, 15 days overdue at 2,5 % a month: 1,50 of interest.
  Receber(21, 0, "ANTIGA", "CURRENT_DATE - 15", "120", "2.5");
  // The old debt is kept under sale 0, so it counts as earlier: 120,00 + 1,50 = 121,50, and with
  // this sale's 60,00 the customer owes 181,50. The rate comes from the receivable's own row.
  int venda = NovaVenda(21);
  Pagamento(5, 2, "60,00");
  Receber(21, venda, "1/2", "CURRENT_DATE + 30", "30");
  Receber(21, venda, "2/2", "CURRENT_DATE + 60", "30");
  till::ImprimeDuplicata();
  std::string papel = Papel("duplicata-sem-limite");
  // The ruled line is followed at once by the acknowledgement, which shows that the limit and
  // balance lines are skipped as a block when the limit is 0.
  EXPECT_NE(papel.find(D + "\n  VALOR DEBITO ANTERIOR--> R$     121,50\n    VALOR TOTAL A PAGAR--> R$     181,50\n" + D +
                       "\n   RECONHECO"),
            std::string::npos)
      << papel;
  EXPECT_EQ(papel.find("LIMITE"), std::string::npos);
}

// Each case breaks one condition only: customer 1 buys on credit, and customer 22, who has a
// limit, pays in cash. Either is enough to print nothing.
TEST_F(ComprovantesTest, NoDuplicateForTheConsumerOrWithoutCredit) {
  Cliente(22, "500");
  struct Caso {
    const char* caso;
    int cliente, forma;
  } casos[] = {{"the consumer on credit", 1, 5}, {"a customer paying cash", 22, 1}};
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.caso);
    NovaVenda(c.cliente);
    Pagamento(c.forma, 2, "50,00");
    till::ImprimeDuplicata();
    EXPECT_EQ(Impresso(), "");
  }
}

TEST_F(ComprovantesTest, TheBookletOfTheSalesInstalments) {
  Cliente(23, "0");
  int venda = NovaVenda(23);
  // The second instalment is inserted before the first, so the booklet has to put them in order
  // itself.
  Receber(23, venda, "D" + std::to_string(venda) + "-2/2", "'2027-05-14'", "45.5");
  Receber(23, venda, "D" + std::to_string(venda) + "-1/2", "'2027-04-14'", "1045.5");
  // The booklet is asked for by a code typed on the sale screen, which must empty the entry field
  // once it has been handled.
  Digita("22*");
  EXPECT_EQ(Linha(), "Impressão Concluída.");
  EXPECT_EQ(tela_->edtCodigoPro->Text(), "");
  std::string doc = "D" + std::to_string(venda) + "-";
  // Pads the document to its 16-character column; amounts are passed already aligned to 9
  // characters, so 1.045,50 and 45,50 end in the same place.
  auto parcela = [&doc](const std::string& n, const std::string& data, const std::string& valor) {
    return uf::CompletaTexto(doc + n, "R", " ", 16) + " " + data + " " + valor + " __________";
  };
  EXPECT_EQ(Papel("carne"),
            Linhas({D, "Não é Documento Fiscal, não comprova pagamento, ", "não é válido como Recibo.", D,
                    "Loja: 1 - Mercadinho São João", "End.Avenida Bezerra de Menezes,1500", "Bairro: São Gerardo",
                    "Cid: Fortaleza-CE - 8532221100", D, "Cliente: 23-CLIENTE 23", "End:Rua das Flores,12",
                    "Bairro: Centro", "Cid: Caucaia-CE - 8533334444", D,
                    "No Documento     Data Venc.  Valor-R$ Data Pag. ", D, parcela("1/2", "14/04/2027", " 1.045,50"),
                    "         ASSINATURA_____________________________", parcela("2/2", "14/05/2027", "    45,50"),
                    "         ASSINATURA_____________________________"}) +
                kCorte);
}

// The two refusals have different causes: first the sale has no instalments, then the terminal is
// set to sell only. The paper is checked once at the end and covers both.
TEST_F(ComprovantesTest, TheBookletIsRefusedWithoutInstalmentsOrOnASellingOnlyTerminal) {
  NovaVenda(2);
  Digita("22*");
  EXPECT_EQ(Linha(), "Nenhum registro a ser listado.");
  a_->loj_perfil103 = "S";
  Digita("22*");
  EXPECT_EQ(Linha(), "PDV configurado somente para venda");
  EXPECT_EQ(Impresso(), "");
}

TEST_F(ComprovantesTest, APrinterErrorIsOfferedAgainAndNeverReportedAsPrinted) {
  uf::iRetorno = Lote("0", "240");
  std::string porta = tela_->cbxPorta->Text();
  // Points the port at a file in a folder the test does not create, so that writing to the printer
  // fails. The working port is kept aside to be put back later.
  tela_->cbxPorta->SetText("FILE:" + (pasta_->Path() / "sem-pasta" / "impressora.prn").string());
  // Given up at the first offer.
  std::string oferta;
  // Answer 7 declines the new attempt, so the line must say that printing was not concluded.
  RespondeDialogo(7, &oferta);
  till::ImprimeComprovanteRecebimento("I");
  EXPECT_EQ(oferta.rfind("Falha na impressão: ", 0), 0u) << oferta;
  EXPECT_NE(oferta.find("Imprimir novamente ?"), std::string::npos);
  EXPECT_EQ(Linha(), "Impressão não concluída.");
  // Printed once the printer is back and the operator asks again.
  platform::vcl::test::AnswerNextModal([this, porta](platform::vcl::TForm& form) {
    tela_->cbxPorta->SetText(porta);
    form.SetModalResult(6);
  });
  // The port is still broken when this call starts. It is repaired only inside the answer to the
  // offer, and 6 asks for another attempt, so the receipt on paper can come only from the retry.
  till::ImprimeComprovanteRecebimento("I");
  EXPECT_EQ(Linha(), "Impressão Concluída.");
  EXPECT_NE(Papel("recebimento-reimpresso").find("a Importância de 240,00"), std::string::npos);
}

}  // namespace
}  // namespace tilltest
