// The NFC-e with its fiscal event, the voided range and the free text report on the receipt printer.
#include <gtest/gtest.h>

#include <functional>

#include "edoc/print/DUZaZIvDANFeESCPOS.h"
#include "platform/rtl/Exception.h"
#include "tests/edoc/print/ImpressoraTeste.h"
#include "tests/edoc/print/NFCeTeste.h"
#include "tests/support/Raises.h"

using edoc::nfe::TNFe;
using edoc::print::TDUZaZIvDANFeESCPOS;
using printtest::Achar;
using printtest::TImpressoraTeste;
namespace rtl = platform::rtl;

namespace {

// Each scenario wires the chain the printing needs: the component knows the DANFE, the DANFE knows
// a 42 column printer, and nfe holds an authorised sale. A test adds events or a voided range to
// the component, prints through danfe and reads the paper back with Ler. Events stay in the
// component, so cases that need another event set build a new scenario.
struct TCenario {
  TImpressoraTeste impressora{42};
  edoc::nfe_services::TDUZaZIv componente;
  TDUZaZIvDANFeESCPOS danfe;
  TNFe nfe;
  TCenario() {
    printtest::ConfigurarComponente(componente);
    componente.VincularDANFE(&danfe);
    danfe.SetPosPrinter(&impressora.Impressora());
    printtest::NFCeAutorizada(nfe);
  }
  // Adds a registered event to the component's own set and returns it by reference, so the caller
  // only fills in the text under detEvento. The event is dated 14:40:00 and its registration
  // 14:40:02, so a receipt that swaps the two times fails the comparison.
  edoc::nfe_services::TInfEventoCollectionItem& Evento(edoc::frame::TdfTpEvento tipo) {
    auto* e = componente.EventoNFe().Evento.New();
    e->InfEvento.chNFe = printtest::kChaveNFCe;
    e->InfEvento.tpEvento = tipo;
    e->InfEvento.nSeqEvento = 1;
    e->InfEvento.versaoEvento = "1.00";
    e->InfEvento.dhEvento = rtl::EncodeDate(2024, 3, 15) + rtl::EncodeTime(14, 40, 0, 0);
    e->RetInfEvento.tpAmb = edoc::frame::TdfTipoAmbiente::taProducao;
    e->RetInfEvento.cStat = 135;
    e->RetInfEvento.xMotivo = "Evento registrado e vinculado a NF-e";
    e->RetInfEvento.nProt = "135240000099999";
    e->RetInfEvento.dhRegEvento = rtl::EncodeDate(2024, 3, 15) + rtl::EncodeTime(14, 40, 2, 0);
    return *e;
  }
};

}  // namespace

// Fills the authority's answer that ImprimirINUTILIZACAO prints from. The reason and the protocol
// with its date are long enough to pass 42 columns, so both also exercise the printer's wrapping.
void PreencherInutilizacao(edoc::nfe_services::TRetInutNFe& r) {
  r.cUF = 35;
  r.tpAmb = edoc::frame::TdfTipoAmbiente::taProducao;
  r.ano = 24;
  r.Modelo = 65;
  r.Serie = 1;
  r.nNFIni = 120;
  r.nNFFin = 122;
  r.cStat = 102;
  r.xMotivo = "Inutilização de número homologado";
  r.nProt = "135240000077777";
  r.dhRecbto = rtl::EncodeDate(2024, 3, 16) + rtl::EncodeTime(9, 5, 0, 0);
  r.xJust = "Falha no sistema de emissão";
}

// The emitter's lines are condensed, 56 columns where the normal font has 42. The address takes 53
// of them, so the postcode does not fit behind it and gets a line of its own.
const std::vector<std::string> kCabecalho42 = {
    "",  // the logo
    "CNPJ: 11.222.333/0001-81 PADARIA SÃO JOSÉ LTDA",
    "AVENIDA PAULISTA, 1000 LOJA 2 BELA VISTA SAO PAULO-SP",
    "01310-100",
    "Fone:(11)3265-4000 I.E.:111.072.115.110",
};

// The first list is taken by value, so the shared header constant stays unchanged and calls can be
// nested.
std::vector<std::string> Juntar(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST(EventosESCPOS, CancelledDANFEWithTheEventItsJustificationAndTheQRCode) {
  TCenario c;
  c.Evento(edoc::frame::TdfTpEvento::teCancelamento).InfEvento.detEvento.xJust = "Venda cancelada a pedido do cliente";
  c.danfe.ImprimirDANFECancelado(&c.nfe);
  auto papel = c.impressora.Ler("cancelada-42");
  const auto& d = papel.decodificado;
  SCOPED_TRACE(d.transcricao);
  // Rules of 56 dashes are condensed and those of 42 are in the normal font, so the list also pins
  // where the font changes. The event labels take 11 columns, which leaves 31 for the status text:
  // exactly "Evento registrado e vinculado a".
  const auto esperado = Juntar(kCabecalho42, {
      "Nota Fiscal para Consumidor Final",
      "Número: 000000123 Série: 001",
      "Emissão: 15/03/2024 14:30:00",
      "Valor Documento: R$ 57,92",
      " ",
      "CHAVE ACESSO",
      "3524 0311 2223 3300 0181 6500 1000 0001 2310 0000 1234",
      std::string(56, '-'),
      "EVENTO",
      "Evento:    110111",
      "Descrição: Cancelamento",
      "Orgão:     35",
      "Ambiente:  PRODUCAO",
      "Emissão:   15/03/2024 14:40:00",
      "Sequencia: 1",
      "Versão:    1.00",
      "Status:    Evento registrado e vinculado a",  // the printer wraps at 42 columns
      " NF-e",
      "Protocolo: 135240000099999",
      "Registro:  15/03/2024 14:40:02",
      std::string(42, '-'),
      "CONSUMIDOR - CPF 123.456.789-09 ",
      "MARIA DA SILVA",
      "",
      std::string(56, '-'),
      "JUSTIFICATIVA",
      "Venda cancelada a pedido do cliente",
      std::string(42, '-'),
      "Consulta via leitor de QR Code",
      "",  // the QR code
      "Protocolo de Autorização",
      "135240000012345 15/03/2024 14:30:05",
      std::string(42, '-'),
      "Lumivendo-e",
      "",
  });
  EXPECT_EQ(d.Textos(), esperado);
  // The text list holds only an empty entry where the code stands, so its content is compared
  // here, and once more below as Zbar reads it.
  EXPECT_EQ(d.QRCodes(), std::vector<std::string>{printtest::kQRCodeNFCe});
  EXPECT_EQ(d.cortesParciais, 1);
  EXPECT_EQ(TImpressoraTeste::Zbar(papel), std::vector<std::string>{printtest::kQRCodeNFCe});

  // Cancelada on the sale print gives the same receipt; ImprimirEVENTO too.
  c.danfe.Cancelada = true;
  // The same event in the component serves all three calls. Each Ler returns only what was printed
  // since the one before, so the full list can be compared again.
  c.danfe.ImprimirDANFE(&c.nfe);
  EXPECT_EQ(c.impressora.Ler("cancelada-por-flag-42").decodificado.Textos(), esperado);
  // Cleared first, so that the last receipt comes from ImprimirEVENTO itself and not from the
  // flag.
  c.danfe.Cancelada = false;
  c.danfe.ImprimirEVENTO(&c.nfe);
  EXPECT_EQ(c.impressora.Ler("evento-42").decodificado.Textos(), esperado);
}

TEST(EventosESCPOS, CorrectionWithoutJustificationAndAnEmptyEventSet) {
  {
    TCenario c;
    auto& e = c.Evento(edoc::frame::TdfTpEvento::teCCe);
    e.InfEvento.detEvento.xCorrecao = "Endereço do destinatário: Rua B, 20";
    c.danfe.ImprimirEVENTO(&c.nfe);
    const auto l = c.impressora.Ler("correcao-42").decodificado.Textos();
    int i = Achar(l, "CORREÇÃO");
    ASSERT_GE(i, 0);
    EXPECT_EQ(l[i + 1], "Endereço do destinatário: Rua B, 20");
    EXPECT_EQ(Achar(l, "JUSTIFICATIVA"), -1);
    EXPECT_GE(Achar(l, "Evento:    110110"), 0);
  }
  {
    // Both texts: only the justification.
    TCenario c;
    auto& e = c.Evento(edoc::frame::TdfTpEvento::teCancelamento);
    e.InfEvento.detEvento.xJust = "Justificativa do cancelamento";
    e.InfEvento.detEvento.xCorrecao = "Correção";
    c.danfe.ImprimirEVENTO(&c.nfe);
    const auto l = c.impressora.Ler("justificativa-e-correcao-42").decodificado.Textos();
    EXPECT_GE(Achar(l, "JUSTIFICATIVA"), 0);
    EXPECT_EQ(Achar(l, "CORREÇÃO"), -1);
  }
  {
    // No event: header, consumer, the QR block with the protocol and the footer only.
    TCenario c;
    c.danfe.ImprimirDANFECancelado(&c.nfe);
    auto papel = c.impressora.Ler("sem-evento-42");
    // Compared with the full receipt, the document's number, date, value and access key disappear
    // together with the event block, since all of them belong to the part printed per event.
    const auto esperado = Juntar(kCabecalho42, {
        "CONSUMIDOR - CPF 123.456.789-09 ",
        "MARIA DA SILVA",
        "",
        std::string(42, '-'),
        "Consulta via leitor de QR Code",
        "",
        "Protocolo de Autorização",
        "135240000012345 15/03/2024 14:30:05",
        std::string(42, '-'),
        "Lumivendo-e",
        "",
    });
    EXPECT_EQ(papel.decodificado.Textos(), esperado);
    EXPECT_EQ(papel.decodificado.QRCodes(), std::vector<std::string>{printtest::kQRCodeNFCe});
  }
  {
    TCenario c;
    c.componente.VincularDANFE(nullptr);
    EXPECT_RAISES(c.danfe.ImprimirDANFECancelado(&c.nfe), platform::rtl::Exception, "Componente DUZaZIv não atribuído");
    // The missing component is noticed before any line is queued, so a failed call leaves nothing
    // for the next print.
    EXPECT_TRUE(c.impressora.Impressora().Buffer().empty());
  }
}

TEST(EventosESCPOS, VoidedRangeUnderTheEmitterAtHandOrAlone) {
  // The second line is exactly 56 characters with its outer spaces, the condensed width, which is
  // why the sentence goes on in the third.
  const std::vector<std::string> titulo = {
      "INUTILIZAÇÃO DE NUMERAÇÃO DA NF-E",
      " Não possui valor fiscal, simples representação do fato ",
      "indicado abaixo.",
      "CONSULTE A AUTENTICIDADE NO SITE DA SEFAZ AUTORIZADORA",
      std::string(56, '-'),
  };
  // Labels are padded to 18 columns. With "102 - " taking 6 more, 18 characters of the reason fit,
  // so the break falls inside "número". The protocol line breaks inside the year for the same
  // reason: 18 + 15 + 1 + 8 = 42.
  const std::vector<std::string> dados = {
      "INUTILIZAÇÃO",
      "ÓRGÃO:            35",
      "AMBIENTE:         PRODUÇÃO",
      "ANO:              24",
      "MODELO:           65",
      "SERIE:            1",
      "NUM. INUTILIZADA: 120 a 122",
      "STATUS:           102 - Inutilização de nú",
      "mero homologado",
      "NÚM. PROTOCOLO:   135240000077777 16/03/20",
      "24 09:05:00",
      std::string(42, '-'),
      "JUSTIFICATIVA",
      "Falha no sistema de emissão",
      std::string(42, '-'),
      "Lumivendo-e",
      "",
  };
  {
    // Nothing printed before and no document loaded: the data block right after the title.
    TCenario c;
    PreencherInutilizacao(c.componente.InutNFe().RetInutNFe);
    c.danfe.ImprimirINUTILIZACAO();
    EXPECT_EQ(c.impressora.Ler("inutilizacao-sem-nfe-42").decodificado.Textos(), Juntar(titulo, dados));
  }
  {
    // The emitter of the NF-e printed last heads it, even after that document is gone.
    TCenario c;
    PreencherInutilizacao(c.componente.InutNFe().RetInutNFe);
    {
      // The inner block destroys this document before the range is printed. What is kept of the
      // emitter has to be a copy, as a stored pointer to the document would dangle here.
      TNFe anterior;
      printtest::NFCeAutorizada(anterior);
      c.danfe.ImprimirDANFE(&anterior);
      // Reads the sale off the printer, so that the next Ler holds the voided range alone.
      c.impressora.Ler("venda-anterior-42");
    }
    c.danfe.ImprimirINUTILIZACAO();
    // The emitter goes between the title and the data, closed by a condensed rule that is absent
    // when there is no emitter to print.
    auto esperado = Juntar(Juntar(titulo, kCabecalho42), {std::string(56, '-')});
    EXPECT_EQ(c.impressora.Ler("inutilizacao-42").decodificado.Textos(), Juntar(esperado, dados));
  }
  {
    // Homologation, no justification.
    TCenario c;
    auto& r = c.componente.InutNFe().RetInutNFe;
    PreencherInutilizacao(r);
    // Changed after the filler ran, which would otherwise set production and a justification
    // again.
    r.tpAmb = edoc::frame::TdfTipoAmbiente::taHomologacao;
    r.xJust.clear();
    c.danfe.ImprimirINUTILIZACAO(&c.nfe);
    const auto l = c.impressora.Ler("inutilizacao-homologacao-42").decodificado.Textos();
    // The label's 18 columns and 24 characters of text, the trailing space included, fill the 42.
    // That space stays on the first line and belongs to the expected text.
    int ambiente = Achar(l, "AMBIENTE:         HOMOLOGAÇÃO - SEM VALOR ");  // wrapped by the printer
    ASSERT_GE(ambiente, 0);
    EXPECT_EQ(l[ambiente + 1], "FISCAL");
    EXPECT_EQ(Achar(l, "JUSTIFICATIVA"), -1);
  }
  {
    TCenario c;
    c.danfe.SetPosPrinter(nullptr);
    // First only the printer is missing, then both are. The second message names the component, so
    // the component is checked before the printer.
    EXPECT_RAISES(c.danfe.ImprimirINUTILIZACAO(), platform::rtl::Exception, "Componente PosPrinter não associado");
    c.componente.VincularDANFE(nullptr);
    EXPECT_RAISES(c.danfe.ImprimirINUTILIZACAO(), platform::rtl::Exception, "Componente DUZaZIv não atribuído");
  }
}

TEST(EventosESCPOS, FreeTextReportKeepsTheProgramsTagsAndItsCopies) {
  TCenario c;
  // With both flags on, the logo and the cut are repeated for each copy, hence two of each below.
  // The tags in the lines belong to the caller and have to take effect.
  c.danfe.ImprimirRelatorio({"</ce><n>RESUMO DO CAIXA</n>", "</ae>Dinheiro      100,00"}, 2, true, true);
  auto d = c.impressora.Ler("relatorio-42").decodificado;
  EXPECT_EQ(d.logos, 2);
  EXPECT_EQ(d.cortesParciais, 2);
  // Index 1, as the logo takes entry 0. The text list and linhas share their indexes, so the bold
  // check below looks at the same line.
  EXPECT_EQ(Achar(d.Textos(), "RESUMO DO CAIXA"), 1);
  EXPECT_TRUE(d.linhas[1].Negrito());
  c.danfe.ImprimirRelatorio({"Linha"}, 1, false, false);
  d = c.impressora.Ler("relatorio-sem-corte-42").decodificado;
  EXPECT_EQ(d.logos, 0);
  EXPECT_EQ(d.cortesParciais, 0);
  // Without a cut the paper is fed by three lines instead.
  EXPECT_EQ(d.linhasAvancadas, 3);
  c.danfe.SetPosPrinter(nullptr);
  EXPECT_RAISES(c.danfe.ImprimirRelatorio({"x"}), platform::rtl::Exception, "Componente PosPrinter não associado");
}
