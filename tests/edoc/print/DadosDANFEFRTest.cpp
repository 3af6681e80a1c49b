// The tables the DANFE templates read, filled from an NF-e and the renderer's settings: the watermark
// and the protocol box, the protocol setting, the consumer block, printed units, the notes split at
// ";", billing and installments by version, payments with change, events and voided ranges, names of
// municipalities, the logo, texts cut at their field's size.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "edoc/frame/dfUtil.h"
#include "edoc/nfe-services/TDUZaZIv.h"
#include "edoc/print/DUZaZIvDANFEFR.h"
#include "platform/rtl/SysUtils.h"
#include "tests/edoc/print/NFCeTeste.h"
#include "tests/support/TempDir.h"

using edoc::nfe::TNFe;
using edoc::print::TDUZaZIvDANFEFR;
using edoc::print::TDUZaZIvFRClass;
namespace rtl = platform::rtl;
using platform::data::TClientDataSet;
using rtl::Currency;
using TpEmis = edoc::nfe::TdfTipoEmissao;
using TpAmb = edoc::nfe::TdfTipoAmbiente;

namespace {

// Joins a configured component, its DANFE renderer and an authorized consumer note. Table-driven
// tests build a new one for each case, so a changed note or setting never reaches the next case.
struct TDados {
  edoc::nfe_services::TDUZaZIv componente;
  TDUZaZIvDANFEFR danfe;
  TNFe nfe;
  TDados() {
    printtest::ConfigurarComponente(componente);
    componente.VincularDANFE(&danfe);
    printtest::NFCeAutorizada(nfe);
  }
  // Fills the tables from the note and the renderer's settings, so both must be prepared before
  // the call. The result refers to the renderer's own object: a table reference taken from an
  // earlier call shows the new contents after the next one.
  TDUZaZIvFRClass& Carregar() {
    danfe.Dados().NFe = &nfe;
    danfe.Dados().CarregaDadosNFe();
    return danfe.Dados();
  }
};

// Reads the current record only; a test on a table with several records has to position it first.
std::string V(TClientDataSet& t, const char* campo) { return t.FieldByName(campo).AsString(); }
// A zero date is written as "0", so the case table can tell "no date" from a real one.
std::string DataHoraDe(TClientDataSet& t, const char* campo) {
  const double d = t.FieldByName(campo).AsFloat();
  return d == 0 ? "0" : rtl::FormatDateTime("dd/mm/yyyy hh:nn:ss", d);
}

// Each case alters an authorized note and checks the watermark together with the labels and values
// of the protocol box, since both are derived from the same status, environment and emission type
// but do not follow the same rules.
TEST(DadosDANFEFR, MarcaDaguaECaixaDoProtocolo) {
  const std::string homologacaoCancelada = "NFe sem Valor Fiscal - HOMOLOGAÇÃO \n\rNFe em Contingência - CANCELADA";
  // 68 + 3 = 71 holds only when the literal is stored as UTF-8, so this stops the test early if
  // the source is read in another encoding.
  ASSERT_EQ(homologacaoCancelada.size(), 71u);  // 68 characters, three of them two bytes long
  const struct {
    const char* nome;
    TpAmb tpAmb;
    // The emission type chooses what the box holds. Normal emission shows key and protocol labels;
    // the pending off-line note leaves both labels empty and the value a single blank; contingency
    // shows a generated key. DPEC shows the registration number until there is a protocol, then
    // the protocol, and leaves nProt empty in both cases.
    TpEmis tpEmis;
    // Status 101 changes both the watermark and the box label to cancelled, while 135 changes the
    // watermark only. 302 gives the denied texts in both places.
    int cStat;
    bool comProtocolo;
    // The setting alone cancels: with status 100 it gives the same texts as status 101.
    bool cancelada;
    // Replaces the note's protocol when filled. The box shows the text as given, blanks included,
    // while nProt gets the trimmed part before the dash and dhRecbto the date after it. " 141 -
    // ontem " gives "141" and no date, since "ontem" cannot be read as one; " 777 " has no dash
    // and is all number.
    const char* protocolo;
    bool simplificado;
    // mensagem0 is only the part that comes from the note's state; the text from the setting is
    // appended when comparing.
    std::string mensagem0, chaveDescricao, descricao, valor, nProt, dhRecbto;
  } casos[] = {
      {"autorizada", TpAmb::taProducao, TpEmis::teNormal, 100, true, false, "", false, "", "CHAVE DE ACESSO",
       "PROTOCOLO DE AUTORIZAÇÃO DE USO", "135240000012345 15/03/2024 14:30:05", "135240000012345",
       "15/03/2024 14:30:05"},
      {"135 so na marca", TpAmb::taProducao, TpEmis::teNormal, 135, true, false, "", false, "NFe Cancelada\n\r",
       "CHAVE DE ACESSO", "PROTOCOLO DE AUTORIZAÇÃO DE USO", "135240000012345 15/03/2024 14:30:05",
       "135240000012345", "15/03/2024 14:30:05"},
      {"cancelada 101", TpAmb::taProducao, TpEmis::teNormal, 101, true, false, "", false, "NFe Cancelada\n\r",
       "CHAVE DE ACESSO", "PROTOCOLO DE HOMOLOGAÇÃO DO CANCELAMENTO", "135240000012345 15/03/2024 14:30:05",
       "135240000012345", "15/03/2024 14:30:05"},
      {"cancelada pelo ajuste", TpAmb::taProducao, TpEmis::teNormal, 100, true, true, "", false,
       "NFe Cancelada\n\r", "CHAVE DE ACESSO", "PROTOCOLO DE HOMOLOGAÇÃO DO CANCELAMENTO",
       "135240000012345 15/03/2024 14:30:05", "135240000012345", "15/03/2024 14:30:05"},
      {"denegada", TpAmb::taProducao, TpEmis::teNormal, 302, true, false, "", false, "NFe denegada pelo Fisco\n\r",
       "CHAVE DE ACESSO", "PROTOCOLO DE DENEGAÇÃO DE USO", "135240000012345 15/03/2024 14:30:05",
       "135240000012345", "15/03/2024 14:30:05"},
      {"sem autorizacao", TpAmb::taProducao, TpEmis::teNormal, 0, false, false, "", false,
       "NFe sem Autorização de Uso da SEFAZ\n\r", "CHAVE DE ACESSO", "PROTOCOLO DE AUTORIZAÇÃO DE USO",
       "NFe sem Autorização de Uso da SEFAZ", "", "0"},
      {"simplificado", TpAmb::taProducao, TpEmis::teNormal, 100, true, false, "", true, "EMISSÃO NORMAL\n\r",
       "CHAVE DE ACESSO", "PROTOCOLO DE AUTORIZAÇÃO DE USO", "135240000012345 15/03/2024 14:30:05",
       "135240000012345", "15/03/2024 14:30:05"},
      {"protocolo com data", TpAmb::taProducao, TpEmis::teNormal, 100, true, false,
       "141240000000001 - 16/03/2024 10:11:12", false, "", "CHAVE DE ACESSO", "PROTOCOLO DE AUTORIZAÇÃO DE USO",
       "141240000000001 - 16/03/2024 10:11:12", "141240000000001", "16/03/2024 10:11:12"},
      {"protocolo sem data valida", TpAmb::taProducao, TpEmis::teNormal, 100, true, false, " 141 - ontem ", false,
       "", "CHAVE DE ACESSO", "PROTOCOLO DE AUTORIZAÇÃO DE USO", " 141 - ontem ", "141", "0"},
      {"protocolo sem traco", TpAmb::taProducao, TpEmis::teNormal, 100, true, false, " 777 ", false, "",
       "CHAVE DE ACESSO", "PROTOCOLO DE AUTORIZAÇÃO DE USO", " 777 ", "777", "0"},
      {"homologacao off-line pendente", TpAmb::taHomologacao, TpEmis::teOffLine, 0, false, false, "", false,
       "NFe sem Valor Fiscal - HOMOLOGAÇÃO\n\r", "", "", " ", "", "0"},
      {"homologacao em contingencia cancelada", TpAmb::taHomologacao, TpEmis::teContingencia, 101, true, false, "",
       false, homologacaoCancelada + "\n\r", "CHAVE DE ACESSO", "DADOS DA NF-E", "", "", "0"},
      {"dpec sem protocolo", TpAmb::taProducao, TpEmis::teDPEC, 0, false, false, "999", false, "", "",
       "NÚMERO DE REGISTRO DPEC", "999", "", "0"},
      {"dpec com protocolo", TpAmb::taProducao, TpEmis::teDPEC, 100, true, false, "", false, "", "",
       "PROTOCOLO DE AUTORIZAÇÃO DE USO", "135240000012345 15/03/2024 14:30:05", "", "0"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    TDados d;
    d.nfe.Ide.tpAmb = c.tpAmb;
    d.nfe.Ide.tpEmis = c.tpEmis;
    d.nfe.procNFe.cStat = c.cStat;
    // Number and date are cleared together, as the fixture's note is already authorized and would
    // otherwise fill the box.
    if (!c.comProtocolo) {
      d.nfe.procNFe.nProt.clear();
      d.nfe.procNFe.dhRecbto = 0;
    }
    if (c.simplificado) d.nfe.Ide.tpImp = edoc::frame::TdfTipoImpressao::tiSimplificado;
    d.danfe.Cancelada = c.cancelada;
    d.danfe.Protocolo = c.protocolo;
    // Set in every case to show that the configured text comes after the state's message, and
    // still appears when that message is empty.
    d.danfe.MarcaDaguaMSG = "CÓPIA";
    TClientDataSet& p = d.Carregar().cdsParametros;
    EXPECT_EQ(V(p, "Mensagem0"), c.mensagem0 + "CÓPIA");
    EXPECT_EQ(V(p, "ChaveAcesso_Descricao"), c.chaveDescricao);
    EXPECT_EQ(V(p, "Contingencia_Descricao"), c.descricao);
    EXPECT_EQ(V(p, "nProt"), c.nProt);
    EXPECT_EQ(DataHoraDe(p, "dhRecbto"), c.dhRecbto);
    // The contingency key is computed from the note, so it is compared with the component's own
    // result and not with the row's valor. The table keeps it twice: the plain 36 digits in
    // Contingencia_ID and the grouped form in Contingencia_Valor. The portal hint is left empty
    // here.
    if (c.tpEmis == TpEmis::teContingencia) {
      const std::string chave = d.componente.GerarChaveContingencia(d.nfe);
      EXPECT_EQ(chave.size(), 36u);
      EXPECT_EQ(V(p, "Contingencia_ID"), chave);
      EXPECT_EQ(V(p, "Contingencia_Valor"), edoc::frame::FormatarChaveAcesso(chave));
      EXPECT_EQ(V(p, "ConsultaAutenticidade"), "");
    } else {
      EXPECT_EQ(V(p, "Contingencia_Valor"), c.valor);
      EXPECT_EQ(V(p, "ConsultaAutenticidade"),
                "Consulta de autenticidade no portal nacional da NF-e\rwww.nfe.fazenda.gov.br/portal ou no site da "
                "Sefaz autorizadora");
    }
  }
}

// One fixture is loaded three times, with a setting or the issuer changed in between, so each
// block of checks belongs to the load just before it.
TEST(DadosDANFEFR, ParametrosDosAjustesELogotipo) {
  testsupport::TempDir dir;
  TDados d;
  d.danfe.SetSistema("");
  d.danfe.SetUsuario("ana");
  d.danfe.SetFax("1133334444");
  d.danfe.SetLogo((dir / "falta.png").string());
  // Replaces the portal's host in the consultation text; the fixed "/portal" part still follows
  // it.
  d.danfe.Dados().PortalNFe = "portal.exemplo";
  TClientDataSet& p = d.Carregar().cdsParametros;
  EXPECT_EQ(V(p, "Sistema"), "Lumivendo-e");
  // User and fax bring their own " - " separator, so the templates can join them to other text
  // without testing whether they are filled.
  EXPECT_EQ(V(p, "Usuario"), " - ana");
  EXPECT_EQ(V(p, "Fax"), " - FAX 1133334444");
  EXPECT_EQ(V(p, "Desconto"), "VALOR");
  EXPECT_EQ(V(p, "TotalLiquido"), "LÍQUIDO");
  EXPECT_EQ(V(p, "QtdeItens"), "3");
  EXPECT_EQ(V(p, "sDisplayFormat"), ",0.%.*d");
  EXPECT_EQ(V(p, "ResumoCanhoto"), "Emissão: 15/03/2024  Dest/Reme: MARIA DA SILVA  Valor Total: 57,92");
  EXPECT_NE(V(p, "ConsultaAutenticidade").find("\rportal.exemplo/portal"), std::string::npos);
  // A logo naming a missing file is taken as the picture's data; an existing file gives its bytes.
  EXPECT_EQ(V(p, "Imagem"), (dir / "falta.png").string());
  EXPECT_EQ(V(p, "LogoCarregado"), (dir / "falta.png").string());
  // The length of 10 is needed because the data holds a zero byte; without it the string would end
  // after 8. Binary mode keeps the line feeds as they are, and the temporary stream is closed at
  // the end of this statement, so the file is complete before the next load reads it.
  std::ofstream(dir / "logo.png", std::ios::binary) << std::string("\x89PNG\r\n\x1a\n\0\1", 10);
  d.danfe.SetLogo((dir / "logo.png").string());
  EXPECT_EQ(V(d.Carregar().cdsParametros, "LogoCarregado"), std::string("\x89PNG\r\n\x1a\n\0\1", 10));

  // The issuer: the municipality normalised, the one-block address, texts cut at their size.
  d.nfe.Emit.xNome = std::string(58, 'A') + "ÇÃOX";
  d.nfe.Emit.EnderEmit.xMun = "São José d'Oeste";
  TClientDataSet& e = d.Carregar().cdsEmitente;
  // The name has 62 characters and is cut at 60, counted in characters and not bytes: 58 letters
  // plus "ÇÃ" take 62 bytes and still fit whole.
  EXPECT_EQ(V(e, "XNome"), std::string(58, 'A') + "ÇÃ");
  EXPECT_EQ(V(e, "XMun"), "SAO JOSE D'OESTE");
  // The fax here is the one from the setting, 1133334444, formatted like a phone, and the
  // municipality is the normalised name.
  EXPECT_EQ(V(e, "DADOS_ENDERECO"),
            "AVENIDA PAULISTA, 1000, LOJA 2 - BELA VISTA - SAO JOSE D'OESTE - SP - CEP: 01310-100\r Fone: "
            "(11)3265-4000 - FAX: (11)3333-4444");
  EXPECT_EQ(V(e, "DESCR_CST"), "CST");
}

// Called directly, without loading a note. Letters become upper case without accents; apostrophe,
// hyphen, digits and blanks stay. Dropped characters leave no gap, so "André/SP" closes up to
// "ANDRESP".
TEST(DadosDANFEFR, NomeDoMunicipio) {
  const std::pair<const char*, const char*> casos[] = {
      {"São José d'Oeste", "SAO JOSE D'OESTE"},
      {"Açaí-Mirim 2", "ACAI-MIRIM 2"},
      {"Ñandú ÝÿÀÅÈÌÒÙ", "NANDU YYAAEIOU"},
      {"St. André/SP (Vila)", "ST ANDRESP VILA"},  // other punctuation dropped
      {"Þorp×", " ORP "},                          // other Latin-1 characters become blanks
  };
  for (const auto& [nome, esperado] : casos) {
    EXPECT_EQ(TDUZaZIvFRClass::TrataNomeMunicipio(nome), esperado) << nome;
  }
}

// The block is built for model 65 only; the same kind of recipient on model 55 gives an empty
// text. The document decides the heading: 11 digits print as CPF, 14 as CNPJ, a foreign
// identification as ESTRANGEIRO, and none of them as not identified.
TEST(DadosDANFEFR, BlocoDoConsumidor) {
  const struct {
    int modelo;
    const char *cnpjcpf, *estrangeiro, *nome, *lgr, *cpl, *mun;
    std::string esperado;
  } casos[] = {
      {65, "12345678909", "", "MARIA", "", "", "", "CONSUMIDOR CPF: 123.456.789-09 MARIA"},
      {65, "11222333000181", "", "EMPRESA X", "", "", "", "CONSUMIDOR CNPJ: 11.222.333/0001-81 EMPRESA X"},
      {65, "", "", "", "", "", "", "CONSUMIDOR NÃO IDENTIFICADO"},
      {65, "", "AB123", "JOHN", "", "", "", "ESTRANGEIRO: AB123 JOHN"},
      {65, "12345678909", "", "MARIA", "RUA A", "APTO 1", "São José d'Oeste",
       "CONSUMIDOR CPF: 123.456.789-09 MARIA\rRUA A, 10\rAPTO 1\rCENTRO - SAO JOSE D'OESTE/SP"},
      {55, "12345678909", "", "MARIA", "RUA A", "", "", ""},
  };
  for (const auto& c : casos) {
    TDados d;
    d.nfe.Ide.modelo = c.modelo;
    d.nfe.Dest.CNPJCPF = c.cnpjcpf;
    d.nfe.Dest.idEstrangeiro = c.estrangeiro;
    d.nfe.Dest.xNome = c.nome;
    auto& e = d.nfe.Dest.EnderDest;
    e.xLgr = c.lgr;
    // Number, district and state are filled in every case, so the rows without a street show that
    // these alone do not bring the address lines into the block.
    e.nro = "10";
    e.xCpl = c.cpl;
    e.xBairro = "CENTRO";
    e.xMun = c.mun;
    e.UF = "SP";
    EXPECT_EQ(V(d.Carregar().cdsDestinatario, "Consumidor"), c.esperado) << c.nome << " " << c.modelo;
  }
}

// Covers the choice between commercial and taxable unit, then line breaks in a product name and
// the discount, addition and net texts of the items.
TEST(DadosDANFEFR, ItensUnidadesEValores) {
  using edoc::frame::TImprimirUnidQtdeValor;
  const struct {
    TImprimirUnidQtdeValor imprime;
    const char* uTrib;
    // An empty quantidade means that both values are printed, and the comparison then uses the
    // renderer's own joined format. Two units are joined only when they differ; with equal ones
    // the commercial values stand alone.
    std::string unidade, quantidade, unitario;
  } casos[] = {
      {TImprimirUnidQtdeValor::iuComercial, "UN", "CX", "2,00", "18,50"},
      {TImprimirUnidQtdeValor::iuTributavel, "UN", "UN", "24,00", "1,54"},
      {TImprimirUnidQtdeValor::iuComercialETributavel, "UN", "CX\r\nUN", "", ""},
      {TImprimirUnidQtdeValor::iuComercialETributavel, "CX", "CX", "2,00", "18,50"},  // same units: commercial
  };
  for (const auto& c : casos) {
    TDados d;
    d.danfe.ImprimeValor = c.imprime;
    // Items counts from 0 and SetRecNo from 1, so this is the item read back as record 2.
    auto& p = d.nfe.Det.Items(1)->Prod;
    p.uCom = "CX";
    p.uTrib = c.uTrib;
    p.qTrib = 24;
    // 24 x 1.5416 is about 37, the same amount as 2 x 18.50. The taxable price is rounded to two
    // decimals for printing and appears as 1,54.
    p.vUnTrib = 1.5416;
    TClientDataSet& t = d.Carregar().cdsDadosProdutos;
    t.SetRecNo(2);
    EXPECT_EQ(V(t, "Unidade"), c.unidade);
    if (c.quantidade.empty()) {
      EXPECT_EQ(V(t, "Quantidade"), d.danfe.ManterQuantidades(2, 24));
      EXPECT_EQ(V(t, "ValorUnitario"), d.danfe.ManterValoresUnitarios(18.5, 1.5416));
    } else {
      EXPECT_EQ(V(t, "Quantidade"), c.quantidade);
      EXPECT_EQ(V(t, "ValorUnitario"), c.unitario);
    }
  }
  TDados d;
  d.nfe.Det.Items(0)->Prod.xProd = "PÃO;FRANCÊS";
  // The exempted tax is present from the first load but must stay out of the discount until the
  // setting asks for it.
  d.nfe.Det.Items(1)->Imposto.ICMS.vICMSDeson = 1;
  TClientDataSet& t = d.Carregar().cdsDadosProdutos;
  t.First();
  EXPECT_EQ(V(t, "XProd"), "PÃO\rFRANCÊS");
  // Discount 2,00 and freight 1,50 on 37,00; the plain item's texts are its value and zeros.
  t.SetRecNo(2);
  EXPECT_EQ(V(t, "ValorDescontos"), "2,00");
  EXPECT_EQ(V(t, "ValorAcrescimos"), "1,50");
  EXPECT_EQ(V(t, "ValorLiquido"), "36,50");
  t.SetRecNo(3);
  EXPECT_EQ(V(t, "ValorDescontos"), "0,00");
  EXPECT_EQ(V(t, "ValorAcrescimos"), "0,00");
  EXPECT_EQ(V(t, "ValorLiquido"), "14,97");
  // The exempted 1,00 now joins the discount: 2,00 + 1,00 = 3,00, and the net value becomes 37,00
  // - 3,00 + 1,50 = 35,50.
  d.danfe.ExibeICMSDesoneradoComoDesconto = true;
  TClientDataSet& t2 = d.Carregar().cdsDadosProdutos;
  // The load refilled the table, so the record has to be chosen again before reading.
  t2.SetRecNo(2);
  EXPECT_EQ(V(t2, "ValorDescontos"), "3,00");
  EXPECT_EQ(V(t2, "ValorLiquido"), "35,50");
  EXPECT_TRUE(d.danfe.Dados().cdsParametros.FieldByName("ExibeICMSDesoneradoComoDesconto").AsBoolean());
}

// Each piece ends with a line break. A closing ";" yields one more, empty piece, and the blank
// after a ";" is kept, as in " segunda". Inside double quotes a ";" does not split, the outer
// quotes vanish and a doubled quote becomes one.
TEST(DadosDANFEFR, ObservacoesPartidasNoPontoEVirgula) {
  const struct {
    const char* infCpl;
    std::string obs;
    int linhas;
  } casos[] = {
      {"Primeira; segunda;", "Primeira\r\n segunda\r\n\r\n", 1},
      {"\"Com ; dentro\";\"aspas \"\"duplas\"\"\";fim", "Com ; dentro\r\naspas \"duplas\"\r\nfim\r\n", 1},
      {"   ", "", 0},
  };
  for (const auto& c : casos) {
    TDados d;
    d.nfe.InfAdic.infCpl = c.infCpl;
    d.nfe.procNFe.xMsg = "Mensagem da SEFAZ";
    TClientDataSet& t = d.Carregar().cdsInformacoesAdicionais;
    EXPECT_EQ(V(t, "OBS"), c.obs) << c.infCpl;
    // The first two texts split into three pieces and still give 1, so this field must not be read
    // as the number of pieces.
    EXPECT_EQ(t.FieldByName("LinhasOBS").AsInteger(), c.linhas);
    // The authority's message has a field of its own and is there even when the note's text is
    // blank.
    EXPECT_EQ(V(t, "MensagemSEFAZ"), "Mensagem da SEFAZ");
  }
}

// Up to version 3.10 the payment indicator decides about the bill record; in 4.00 it has no
// effect, and the bill number decides instead.
TEST(DadosDANFEFR, FaturaEDuplicatasPelaVersao) {
  using edoc::frame::TdfIndicadorPagamento;
  const struct {
    double versao;
    TdfIndicadorPagamento indPag;
    // In 3.10 a cash sale shows the bill record and hides the installments. With the bill field
    // switched off the record goes away and the two installments return.
    bool exibeFatura;
    const char* nFat;
    int duplicatas;
    int faturas;
    const char* pagamento;
  } casos[] = {
      {3.10, TdfIndicadorPagamento::ipVista, true, "", 0, 1, "PAGAMENTO À VISTA"},
      {3.10, TdfIndicadorPagamento::ipVista, false, "", 2, 0, ""},
      {3.10, TdfIndicadorPagamento::ipPrazo, true, "", 2, 1, "PAGAMENTO A PRAZO"},
      {3.10, TdfIndicadorPagamento::ipOutras, true, "", 2, 0, ""},
      {4.00, TdfIndicadorPagamento::ipVista, true, "", 2, 0, ""},
      {4.00, TdfIndicadorPagamento::ipNenhum, true, "F-1", 2, 1, "DADOS DA FATURA"},
  };
  for (const auto& c : casos) {
    TDados d;
    d.nfe.infNFe.SetVersao(c.versao);
    d.nfe.Ide.indPag = c.indPag;
    d.danfe.ExibeCampoFatura = c.exibeFatura;
    d.nfe.Cobr.Fat.nFat = c.nFat;
    // The amounts are filled in every case, so a null vLiq can only result from the missing bill
    // number.
    d.nfe.Cobr.Fat.vOrig = 100;
    d.nfe.Cobr.Fat.vLiq = 90;
    for (int i = 1; i <= 2; ++i) {
      auto* dup = d.nfe.Cobr.Dup.New();
      dup->nDup = "00" + std::to_string(i);
      // Due dates are the 1st and 2nd of April, which makes the first installment recognisable as
      // 01/04/2024.
      dup->dVenc = rtl::EncodeDate(2024, 4, i);
      dup->vDup = 45;
    }
    TDUZaZIvFRClass& m = d.Carregar();
    SCOPED_TRACE(std::to_string(c.versao) + " " + c.pagamento + " " + c.nFat);
    EXPECT_EQ(m.cdsDuplicatas.RecordCount(), c.duplicatas);
    ASSERT_EQ(m.cdsFatura.RecordCount(), c.faturas);
    if (c.duplicatas > 0) {
      m.cdsDuplicatas.First();
      EXPECT_EQ(V(m.cdsDuplicatas, "DVenc"), "01/04/2024");
    }
    // Without a bill record there is nothing to read, and the remaining checks would not apply.
    if (c.faturas == 0) continue;
    EXPECT_EQ(V(m.cdsFatura, "Pagamento"), c.pagamento);
    EXPECT_EQ(m.cdsFatura.FieldByName("iForma").AsInteger(), static_cast<int>(c.indPag));
    // The amounts only with a bill number.
    EXPECT_EQ(m.cdsFatura.FieldByName("vLiq").IsNull(), std::string(c.nFat).empty());
  }
}

// With the box setting the table gets the note's two payments and a third record for the change.
TEST(DadosDANFEFR, PagamentosComTrocoSoNoQuadro) {
  TDados d;
  d.danfe.ExibeCampoDePagamento = edoc::nfe::TdfInformacoesDePagamento::eipQuadro;
  // One digit short on purpose: it is padded on the left to 14 digits and printed as
  // 01.222.333/0001-81. A payment without a CNPJ prints the mask filled with zeros.
  d.nfe.pag.Items(1)->CNPJ = "1222333000181";
  TClientDataSet& t = d.Carregar().cdsPagamento;
  ASSERT_EQ(t.RecordCount(), 3);
  t.SetRecNo(1);
  EXPECT_EQ(V(t, "tPag"), "Dinheiro");
  EXPECT_EQ(V(t, "CNPJ"), "00.000.000/0000-00");
  t.SetRecNo(2);
  EXPECT_EQ(V(t, "CNPJ"), "01.222.333/0001-81");
  EXPECT_EQ(V(t, "cAut"), "123456");
  EXPECT_EQ(V(t, "tBand"), edoc::frame::BandeiraCartaoToDescricao(edoc::frame::TdfBandeiraCartao::bcVisa));
  t.SetRecNo(3);
  EXPECT_EQ(V(t, "tPag"), "Troco R$");
  // 60,00 paid for a note of 57,92 leaves 2,08. The change has its own record but does not enter
  // vTotPago, which stays at 60.
  EXPECT_DOUBLE_EQ(t.FieldByName("vPag").AsFloat(), 2.08);
  EXPECT_DOUBLE_EQ(d.danfe.Dados().cdsCalculoImposto.FieldByName("vTotPago").AsFloat(), 60);
  d.danfe.ExibeCampoDePagamento = edoc::nfe::TdfInformacoesDePagamento::eipAdicionais;
  // The second load has to empty the table as well, or the three records of the first would still
  // be printed.
  EXPECT_EQ(d.Carregar().cdsPagamento.RecordCount(), 0);
}

// The street decides whether a place gets a record. The delivery place has a name and a
// municipality but no street and is left out; the pickup place has one and is loaded, with
// municipality and CNPJ formatted as elsewhere.
TEST(DadosDANFEFR, LocaisSoComLogradouro) {
  TDados d;
  d.nfe.Entrega.xNome = "DEPÓSITO";
  d.nfe.Entrega.xMun = "Osasco";
  d.nfe.Retirada.xLgr = "RUA B";
  d.nfe.Retirada.xMun = "Itapevi";
  d.nfe.Retirada.CNPJCPF = "11222333000181";
  TDUZaZIvFRClass& m = d.Carregar();
  EXPECT_EQ(m.cdsLocalEntrega.RecordCount(), 0);
  ASSERT_EQ(m.cdsLocalRetirada.RecordCount(), 1);
  EXPECT_EQ(V(m.cdsLocalRetirada, "XMun"), "ITAPEVI");
  EXPECT_EQ(V(m.cdsLocalRetirada, "CNPJ"), "11.222.333/0001-81");
}

// Events and voided ranges are loaded by their own methods, without Carregar; each needs only its
// pointer set beforehand.
TEST(DadosDANFEFR, EventosPelasPosicoesDaChaveEInutilizacaoCortada) {
  TDados d;
  // Sets the mark that stands for a line break in texts sent to the service; the "|" in the
  // correction is printed as a carriage return.
  d.componente.Configuracoes().WebServices().SetQuebradeLinha("|");
  auto* ev = d.componente.EventoNFe().Evento.New();
  // The key is read by position: 35 state, 2404 year and month, 14 digits of CNPJ, 55 model, 002
  // series, 000000456 number. The month is printed first, so 2404 becomes 04/24.
  ev->InfEvento.chNFe = "35240411222333000181550020000004561000004567";
  ev->InfEvento.tpEvento = edoc::frame::TdfTpEvento::teCCe;
  ev->InfEvento.tpAmb = TpAmb::taHomologacao;
  ev->InfEvento.detEvento.xCorrecao = "linha 1|linha 2";
  ev->InfEvento.detEvento.SetxCondUso("uso com: I - um; II - dois");
  TDUZaZIvFRClass& m = d.danfe.Dados();
  m.Evento = &d.componente.EventoNFe();
  m.CarregaDadosEventos();
  TClientDataSet& e = m.cdsEventos;
  ASSERT_EQ(e.RecordCount(), 1);
  EXPECT_EQ(V(e, "Modelo"), "55");
  EXPECT_EQ(V(e, "Serie"), "002");
  EXPECT_EQ(V(e, "Numero"), "000000456");
  EXPECT_EQ(V(e, "MesAno"), "04/24");
  EXPECT_EQ(V(e, "Barras"), ev->InfEvento.chNFe);
  EXPECT_EQ(e.FieldByName("cOrgao").AsInteger(), 35);
  EXPECT_EQ(V(e, "tpAmb"), "HOMOLOGAÇÃO - SEM VALOR FISCAL");
  EXPECT_EQ(V(e, "xCorrecao"), "linha 1\rlinha 2");
  // Breaks are put before the numbered items of the condition text; the blank ahead of each
  // numeral is kept.
  EXPECT_EQ(V(e, "xCondUso"), "uso com:\r I - um;\r II - dois");
  // A correction event has no justification, and the field stays null instead of becoming an empty
  // text.
  EXPECT_TRUE(e.FieldByName("xJust").IsNull());

  auto& r = d.componente.InutNFe().RetInutNFe;
  // The leading "ID" is not part of the number and is removed in the table.
  r.Id = "ID352411222333000181650010000002000000002";
  r.CNPJ = "11222333000181";
  r.cUF = 35;
  // 55 letters plus "FINAL" make 60 characters. The field holds 50, so only letters j remain; the
  // reason below loses just its last character.
  r.xJust = std::string(55, 'j') + "FINAL";
  r.xMotivo = std::string(50, 'm') + "X";
  m.Inutilizacao = &r;
  // Taken away so that filling the parameters is seen to work without a note.
  m.NFe = nullptr;
  m.CarregaDadosInutilizacao();
  TClientDataSet& i = m.cdsInutilizacao;
  EXPECT_EQ(V(i, "ID"), "352411222333000181650010000002000000002");
  EXPECT_EQ(V(i, "xJust"), std::string(50, 'j'));
  EXPECT_EQ(V(i, "xMotivo"), std::string(50, 'm'));
  EXPECT_EQ(V(i, "cUF"), "SP");
  EXPECT_EQ(V(i, "CNPJ"), "11.222.333/0001-81");
  EXPECT_EQ(V(i, "TpAmb"), "PRODUÇÃO");
  // No document behind a voided range: the parameters only from the settings.
  EXPECT_EQ(V(m.cdsParametros, "Contingencia_Valor"), "");
  r.cUF = 99;
  // The range is held by pointer, so the changed state code is picked up by loading again. 35
  // gives "SP"; 99 matches no state and gives an empty text, not an error.
  m.CarregaDadosInutilizacao();
  EXPECT_EQ(V(m.cdsInutilizacao, "cUF"), "");
}

}  // namespace
