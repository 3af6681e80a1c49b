// Card transactions of a sale and of a receipt, the rows their confirmations write, and the card
// data copied into a payment line; on the demo store's database.
#include <gtest/gtest.h>

#include <algorithm>

#include "checkout/EventosTEF.h"
#include "checkout/TEFVenda.h"
#include "platform/devices/TVUDaTEFD.h"
#include "platform/vcl/Testing.h"
#include "sale/EstadoVenda.h"
#include "tests/checkout/TefTeste.h"
#include "tests/support/EscPosDecoder.h"
#include "till/core/Tdmr.h"

namespace checkouttest {
namespace {

namespace dev = platform::devices;
namespace uf = foundation::uFuncoes;
using platform::rtl::Currency;

class TEFVendaTest : public TefTeste {
 protected:
  std::string Sql(int sda, const std::string& consulta) {
    return Valor(consulta + (consulta.find(" where ") == std::string::npos ? " where " : " and ") +
                 "SDA_NUMERO = " + std::to_string(sda));
  }
};

const char* const kCartoes = R"(
transacao CRT
  via 1 CARTAO UM VIA CLIENTE
  via 2 CARTAO UM VIA LOJA
  aprova rede VISANET autorizacao 111 bin 411111 parcelas 2 data 26122026 hora 101112
fim
transacao CRT
  via 1 NAO AUTORIZADA
  recusa Saldo insuficiente | rede REDECARD
fim
transacao CRT
  via 1 CARTAO TRES
  aprova rede AMEX
fim
)";

TEST_F(TEFVendaTest, AnApprovedCardTakesTheNewestNSUAndConfirmsTheOtherLines) {
  EmProcesso(R"(
transacao CRT
  aprova rede VISANET
fim
)");
  int sda = NovaVenda();
  LinhaPagamento(1, "5,00");
  LinhaPagamento(3, "10,50");
  checkout::EfetuaCartaoTEF(true);
  ASSERT_EQ(Tef().RespostasPendentes().Count(), 1);
  std::string nsu1 = Tef().RespostasPendentes()[0].NSU();
  EXPECT_EQ(Sql(sda, "select FIN_NSU from FINANCEIROSDA where FPG_CODIGO = 3"), nsu1);
  EXPECT_EQ(Sql(sda, "select count(*) from FINANCEIROSDA where FIN_STATUS = 'S'"), "2");
  EXPECT_EQ(checkout::ValorTEF, Currency::FromRaw(105000));
  EXPECT_TRUE(tela_->Enabled());

  // A second and a third card: each line holds the newest pending response's NSU.
  for (int i = 0; i < 2; ++i) {
    LinhaPagamento(4, "2,00");
    checkout::EfetuaCartaoTEF(true);
  }
  ASSERT_EQ(Tef().RespostasPendentes().Count(), 3);
  EXPECT_EQ(Valor("select list(FIN_NSU, ',') from (select FIN_NSU from FINANCEIROSDA where FPG_CODIGO = 4 "
                  "and SDA_NUMERO = " + std::to_string(sda) + " order by FIN_NUMERO)"),
            Tef().RespostasPendentes()[1].NSU() + "," + Tef().RespostasPendentes()[2].NSU());
  // Each approved card is recorded at once, before it is confirmed: the document built before the
  // confirmation takes its card payments from these rows.
  EXPECT_EQ(Sql(sda, "select count(*) || ':' || list(distinct TEF_SITUACAO) from TEFSDA"), "3:A");
}

TEST_F(TEFVendaTest, ADeclinedAbortedOrUnansweredCardLeavesNoUnconfirmedLine) {
  struct Caso {
    const char* nome;
    const char* desfecho;
  } casos[] = {{"recusada", "recusa Cartão vencido"}, {"abortada", "aborta"}, {"sem resposta", "sem-resposta"}};
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    tela_->VUDaTEFD1 = std::make_unique<dev::TVUDaTEFD>();
    Tef().PathBackup = (*dirTef_ / c.nome).string();
    checkout::LigaEventosTEF(Tef());
    EmProcesso(std::string("transacao CRT\n  ") + c.desfecho + "\nfim\n");
    int sda = NovaVenda();
    LinhaPagamento(1, "3,00", "S");
    LinhaPagamento(1, "4,00");
    LinhaPagamento(3, "20,00");
    platform::vcl::test::AnswerNextModal([](platform::vcl::TForm& f) { f.SetModalResult(platform::vcl::mrOk); });
    checkout::EfetuaCartaoTEF(true);
    // The "N" lines are gone from the database at once; the confirmed one stays.
    EXPECT_EQ(Sql(sda, "select count(*) from FINANCEIROSDA where FIN_STATUS = 'N'"), "0");
    EXPECT_EQ(Sql(sda, "select count(*) from FINANCEIROSDA where FIN_STATUS = 'S'"), "1");
    EXPECT_EQ(v_->cdsFisa.RecordCount(), 1);
    EXPECT_EQ(Tef().RespostasPendentes().Count(), 0);
    EXPECT_EQ(Pendentes(), 0);
  }
}


// Two cards over the file exchange, then the pending transactions printed: both vouchers on the
// paper, one row each ("A" and "R"), one confirmation each at the manager.
TEST_F(TEFVendaTest, PrintingThePendingRecordsEachCardOnceAndPrintsItsVoucher) {
  Discado(kCartoes);
  int sda = NovaVenda();
  LinhaPagamento(3, "10,00");
  checkout::EfetuaCartaoTEF(true);
  LinhaPagamento(4, "7,00");
  platform::vcl::test::AnswerNextModal([](platform::vcl::TForm& f) { f.SetModalResult(platform::vcl::mrOk); });
  checkout::EfetuaCartaoTEF(true);  // declined: "Saldo insuficiente", its voucher kept
  ASSERT_EQ(Tef().RespostasPendentes().Count(), 2);
  std::string nsu = Tef().RespostasPendentes()[0].NSU();

  sale::estadoSimuladoEcf = sale::tpsLivre;
  Tef().ImprimirTransacoesPendentes();
  EXPECT_EQ(Sql(sda, "select list(TEF_SITUACAO || ':' || TEF_REDE || ':' || FPG_CODIGO || ':' || TEF_QTDPARCELAS, ' ') "
                     "from TEFSDA"),
            "A:VISANET:3:2 R:REDECARD:3:1");
  EXPECT_EQ(Sql(sda, "select TEF_NSU || ' ' || TEF_VALOR || ' ' || TEF_CODIGOAUTORIZACAO || ' ' || TEF_BIN || ' ' || "
                     "TEF_DATA || ' ' || TEF_HORA || ' ' || TEF_DONOCARTAO from TEFSDA where TEF_SITUACAO = 'A'"),
            nsu + " 10.00 111 411111 2026-12-26 10:11:12.0000 SEM IDENTIFICACAO");
  EXPECT_TRUE(uf::lTefAprovado);
  auto d = LeDiario();
  EXPECT_EQ(Conta(d, "CONFIRMADA"), 2);
  EXPECT_EQ(Conta(d, "REPETIDA"), 0);
  EXPECT_EQ(Pendentes(), 0);

  auto papel = testsupport::ImprimirPapelVirtual(Impresso(), 576, "checkout", "comprovantes-tef");
  std::string texto = papel.decodificado.transcricao;
  for (const char* linha : {"CARTAO UM VIA CLIENTE", "CARTAO UM VIA LOJA", "NAO AUTORIZADA"})
    EXPECT_NE(texto.find(linha), std::string::npos) << linha;
  EXPECT_EQ(papel.decodificado.cortesParciais + papel.decodificado.cortesTotais, 3);
  auto log = checkout::ControlesTEF.MemoCupomTEF->Lines();
  EXPECT_NE(std::find(log.begin(), log.end(), "trGerencial Via: 2"), log.end());
  EXPECT_NE(std::find(log.begin(), log.end(), "Abre Gerencial"), log.end());
}

// Rows are found by exact NSU and network: a confirmation told again writes nothing, only a
// cancellation marks a row "C", and NSU "123" never stands for "1234".
TEST_F(TEFVendaTest, RowsAreFoundByExactNSUAndNetwork) {
  EmProcesso("");
  int sda = NovaVenda();
  auto resposta = [](const std::string& header, const std::string& nsu, const std::string& rede) {
    dev::TVUDaTEFDArquivo a;
    a.GravaInformacao(0, 0, header);
    a.GravaInformacao(1, 0, "1");
    a.GravaInformacao(3, 0, "1500");
    a.GravaInformacao(9, 0, "0");
    a.GravaInformacao(10, 0, rede);
    a.GravaInformacao(12, 0, nsu);
    a.GravaInformacao(22, 0, "26122026");
    a.GravaInformacao(23, 0, "090000");
    return dev::TVUDaTEFDResp(a);
  };
  dev::TVUDaTEFDRespostasPendentes l;
  l.Itens() = {resposta("CRT", "1234", "VISANET"), resposta("CRT", "123", "VISANET"), resposta("CRT", "123", "AMEX")};
  checkout::VUDaTEFD1DepoisConfirmarTransacoes(l);
  checkout::VUDaTEFD1DepoisConfirmarTransacoes(l);  // told again after a restart
  EXPECT_EQ(Sql(sda, "select count(*) from TEFSDA"), "3");

  l.Itens() = {resposta("CNC", "123", "VISANET"), resposta("CNC", "12", "VISANET")};
  checkout::VUDaTEFD1DepoisConfirmarTransacoes(l);
  EXPECT_EQ(Sql(sda, "select list(TEF_NSU || '/' || TEF_REDE || '/' || TEF_SITUACAO, ' ') from "
                     "(select * from TEFSDA where SDA_NUMERO = " + std::to_string(sda) + " order by TEF_NUMERO)"
                     " where 1 = 1"),
            "1234/VISANET/A 123/VISANET/C 123/AMEX/A");

  // The card data of the line's own row.
  Executa("update TEFSDA set TEF_CODIGOAUTORIZACAO = 'AUT' || TEF_NSU, TEF_QTDPARCELAS = 3, FPG_CODIGO = 4 "
          "where TEF_NSU = '123' and TEF_REDE = 'AMEX'");
  Executa("update TEFSDA set TEF_CODIGOAUTORIZACAO = 'OUTRA', FPG_CODIGO = 4 where TEF_NSU = '1234'");
  Executa("delete from TEFSDA where TEF_REDE = 'VISANET' and TEF_NSU = '123'");
  uf::AbreCdsParametro(v_->cdsSaia, std::to_string(sda), "SDA_NUMERO", "I");
  LinhaPagamento(3, "15,00", "S");
  v_->cdsFisa.Edit();
  v_->cdsFisa.FieldByName("FIN_NSU").SetAsString("123");
  v_->cdsFisa.Post();
  ASSERT_EQ(v_->cdsFisa.ApplyUpdates(0), 0);
  checkout::CopiaCartaoParaPagamento();
  EXPECT_EQ(Sql(sda, "select FIN_CODIGOAUTORIZACAO || '/' || FIN_QTDPARCELAS || '/' || FIN_DONOCARTAO from FINANCEIROSDA"),
            "AUT123/3/SEM IDENTIFICACAO");
  EXPECT_EQ(Sql(sda, "select FPG_CODIGO from TEFSDA where TEF_NSU = '123'"), "3");
  EXPECT_EQ(Sql(sda, "select FPG_CODIGO from TEFSDA where TEF_NSU = '1234'"), "4");
}

// A receipt's card transactions are written to TEFCXA: refused ones "R", and a cancellation marks
// its row "C".
TEST_F(TEFVendaTest, AReceiptTransactionIsWrittenToTheReceiptRows) {
  EmProcesso(kCartoes);
  checkout::OrigemTEF = "R";
  uf::iClienteRecebimento = 2;
  uf::iFormaPagTef = 4;
  Tef().Referencia = checkout::ReferenciaTEF();
  ASSERT_TRUE(Tef().CRT(Currency(30), "02", ""));
  platform::vcl::test::AnswerNextModal([](platform::vcl::TForm& f) { f.SetModalResult(platform::vcl::mrOk); });
  EXPECT_FALSE(Tef().CRT(Currency(31), "02", ""));
  std::string nsu = Tef().RespostasPendentes()[0].NSU();
  checkout::OrigemTEF = "V";  // the run moved on: each response keeps its own origin
  Tef().ImprimirTransacoesPendentes();
  EXPECT_FALSE(uf::lTefAprovado);  // follows the last response, the refused one
  EXPECT_EQ(Valor("select list(TEF_SITUACAO || ':' || CLI_CODIGO || ':' || FPG_CODIGO || ':' || USU_CODIGO || ':' || "
                  "LOJ_CODIGO || ':' || TEF_VALOR, ' ') from (select * from TEFCXA order by TEF_NUMERO)"),
            "A:2:4:1:1:30.00 R:2:4:1:1:31.00");

  dev::TVUDaTEFDArquivo a;
  a.GravaInformacao(0, 0, "CNC");
  a.GravaInformacao(9, 0, "0");
  a.GravaInformacao(10, 0, "VISANET");
  a.GravaInformacao(12, 0, nsu);
  dev::TVUDaTEFDRespostasPendentes l;
  checkout::OrigemTEF = "R";
  l.Itens() = {dev::TVUDaTEFDResp(a)};
  checkout::VUDaTEFD1DepoisConfirmarTransacoes(l);
  EXPECT_EQ(Valor("select TEF_SITUACAO from TEFCXA where TEF_NSU = '" + nsu + "'"), "C");
  EXPECT_EQ(Valor("select count(*) from TEFCXA"), "2");
  Executa("delete from TEFCXA");
}

}  // namespace
}  // namespace checkouttest
