/*
 * Loads the XML of an issued document from disk into the NF-e or SAT component, then prints it or
 * asks the authority about it. The component is the meeting point: a loader fills it, and printing
 * or consulting works on what it holds. For a sale in hand, cdsSaia supplies the key, kind and
 * state that choose the file. The import from a picked file goes the other way: it finds the sale
 * by the number in the key and writes to it once the authority has confirmed.
 */
#include "checkout/ReimprimeDocumento.h"

#include "checkout/AdmSAT.h"
#include "checkout/EmiteNFCe.h"
#include "checkout/ImpressaoFiscal.h"
#include "checkout/PosVenda.h"
#include "edoc/frame/dfAuxiliar.h"
#include "edoc/nfe-services/NFeWebServices.h"
#include "edoc/nfe-services/NotasFiscais.h"
#include "edoc/nfe-services/TDUZaZIv.h"
#include "edoc/sat/TVUDaSAT.h"
#include "foundation/TdmCon.h"
#include "foundation/Tdma.h"
#include "foundation/TfPrincipal.h"
#include "foundation/TfSh.h"
#include "foundation/uFuncoes.h"
#include "platform/data/Query.h"
#include "platform/devices/TVUDaTEFD.h"
#include "platform/rtl/DateUtils.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/OpenDialog.h"
#include "platform/vcl/StdCtrls.h"
#include "sale/ApoioVenda.h"
#include "sale/Tdmv.h"

namespace checkout {

namespace data = platform::data;
namespace ns = edoc::nfe_services;
namespace rtl = platform::rtl;
namespace uf = foundation::uFuncoes;
using edoc::frame::ApenasDigitos;
using foundation::dma;
using sale::dmv;

namespace {

constexpr const char* kNovaOperacaoTecla = "Digite uma nova operação:  ";

foundation::TfPrincipal& Tela() { return sale::Tela(); }
ns::TDUZaZIv& Componente() { return *Tela().DUZaZIv1; }
void Mensagem(const std::string& texto) { sale::Mensagem(texto); }

// The open-file dialog of the re-prints, keeping its title and folder between uses as the screen's does.
platform::vcl::TOpenDialog& Dialogo() {
  static platform::vcl::TOpenDialog dialogo(nullptr);
  return dialogo;
}

// The NFC-e files of the NF-e folder; true with the file chosen.
bool EscolheNFCe(std::string& arquivo) {
  // The CF-e branch of ReimprimeXML uses the same dialog with another filter, so the filter is set
  // again on each use. A cancelled dialog leaves arquivo untouched.
  platform::vcl::TOpenDialog& d = Dialogo();
  d.Title = "Selecione a NFE";
  d.DefaultExt = "*-nfe.XML";
  d.Filter = "Arquivos NFE (*-nfe.XML)|*-nfe.XML|Arquivos XML (*.XML)|*.XML|Todos os Arquivos (*.*)|*.*";
  d.FilterIndex = 1;
  d.InitialDir = Componente().Configuracoes().Arquivos().PathNFe();
  if (!d.Execute()) return false;
  arquivo = d.FileName;
  return true;
}

// The first document of the NF-e component's list, after loading the file into the emptied list.
ns::NotaFiscal& CarregaNFCe(const std::string& arquivo) {
  // Emptying first makes item 0 the file just loaded. The reference points into the component's
  // list, so it lasts only until the next load clears it.
  ns::TNotasFiscais& notas = Componente().NotasFiscais();
  notas.Clear();
  notas.LoadFromFile(arquivo);
  return *notas.Items(0);
}

void ImprimeNFCe(ns::NotaFiscal& nota) {
  Mensagem("Preparando Impressora");
  ImprimeComDANFE([&nota] {
    Mensagem("Imprimindo");
    nota.Imprimir();
  });
}

// The caller must already have loaded the matching document: the sale into CFe for false, the
// cancellation into CFeCanc for true.
void ImprimeCFe(bool cancelamento) {
  Mensagem("Preparando Impressora");
  ImprimeComExtrato([cancelamento](edoc::sat::TVUDaSAT& sat) {
    Mensagem("Imprimindo");
    if (cancelamento)
      sat.ImprimirExtratoCancelamento();
    else
      sat.ImprimirExtrato();
  });
  Mensagem("Impresso com sucesso");
}

// The CF-e of the sale from its kept file: the sale's, or for a cancelled sale the cancellation's
// (the cancellation extract carries the sale it cancels). A missing file is named.
void ReimprimeCFe(data::TClientDataSet& saia, int situacao) {
  edoc::sat::TVUDaSAT& sat = foundation::fSh->VUDaSAT1;
  const rtl::TDateTime emissao = saia.FieldByName("SDA_DATAEMISSAONF").AsDateTime();
  if (situacao == 2) {
    const std::string arquivo = ArquivoCFe(false, rtl::Trim(saia.FieldByName("SDA_CHAVE").AsString()), emissao);
    if (!rtl::FileExists(arquivo)) {
      Mensagem(arquivo);
      return;
    }
    // The other slot is emptied so that a cancellation from an earlier re-print does not stay
    // beside this sale.
    sat.CFeCanc().Clear();
    sat.CFe().LoadFromFile(arquivo);
    MostraXML(sat.CFe().AsXMLString(), ControlesSAT.mRecebido);
    ImprimeCFe(false);
    return;
  }
  const std::string chaveCanc = rtl::Trim(saia.FieldByName("SDA_CHAVECANC").AsString());
  // The date takes part in the path, so a cancellation dated later than its sale is looked up
  // under its own date; a row without one falls back to the emission date.
  const rtl::TDateTime cancelamento = saia.FieldByName("SDA_DATACANC").IsNull() ? emissao
                                                                               : saia.FieldByName("SDA_DATACANC").AsDateTime();
  if (chaveCanc.size() != 44) {
    Mensagem("Cancelamento do CFe sem chave");
    return;
  }
  const std::string arquivo = ArquivoCFe(true, chaveCanc, cancelamento);
  if (!rtl::FileExists(arquivo)) {
    Mensagem(arquivo);
    return;
  }
  sat.CFe().Clear();
  sat.CFeCanc().LoadFromFile(arquivo);
  MostraXML(sat.CFeCanc().AsXMLString(), ControlesSAT.mRecebido);
  ImprimeCFe(true);
}

// The authority's answer about a document: processed, cancelled or denied (not a refusal of the consult).
bool Respondida(int cStat) {
  return ns::TDUZaZIv::CstatProcessado(cStat) || ns::TDUZaZIv::CstatCancelada(cStat);
}

// Why the loaded NFC-e is not the document of the sale in hand, "" when it is: the store's CNPJ, the
// model, the sale's series and its total.
std::string DiferencaNFCe(const ns::NotaFiscal& nota, data::TClientDataSet& saia) {
  const std::string chave = nota.NumID();
  data::TClientDataSet& loja = dma->cdsLoja;
  if (!loja.Active()) loja.Open();
  std::string cnpjLoja;
  if (loja.Locate("LOJ_CODIGO", data::Variant(int64_t{saia.FieldByName("LOJ_CODIGO").AsInteger()})))
    cnpjLoja = ApenasDigitos(loja.FieldByName("LOJ_CNPJ").AsString());
  // Must precede the slices below, which need the full key: positions 6-19 hold the CNPJ, 20-21
  // the model and 22-24 the series, counted from 0. A store without a row leaves cnpjLoja empty,
  // which matches no key.
  if (chave.size() != 44) return "Chave da NFCe inválida: " + chave;
  if (chave.substr(6, 14) != cnpjLoja) return "NFCe de outro emitente: CNPJ " + chave.substr(6, 14);
  if (chave.substr(20, 2) != "65") return "Documento não é uma NFCe (modelo " + chave.substr(20, 2) + ")";
  const std::string serieVenda = rtl::Trim(saia.FieldByName("SDA_SERIE").AsString());
  // Series are compared as numbers, so 001 in the key equals 1 in the sale, and an empty one
  // counts as 1. The two defaults differ so that unreadable text on both sides is still a
  // difference.
  if (rtl::StrToIntDef(chave.substr(22, 3), -1) != rtl::StrToIntDef(serieVenda.empty() ? "1" : serieVenda, -2))
    return "Série da NFCe (" + chave.substr(22, 3) + ") difere da venda";
  if (nota.NFe().Total.ICMSTot.vNF != saia.FieldByName("SDA_LIQUIDO").AsCurrency())
    return "Valor da NFCe difere do total da venda";
  return "";
}

// The sale of the logged store holding the NFC-e number, reopened; false when there is none.
bool AbreVendaDoNumero(int64_t numero) {
  data::TSQLQuery q(foundation::dmCon->sqlCon);
  // The series is not part of the search, so several sales may carry the number; the lowest
  // SDA_NUMERO wins and DiferencaNFCe checks the series afterwards.
  q.SetSQL("SELECT FIRST 1 SDA_NUMERO FROM SAIDAS_APOIO WHERE SDA_ESPECIE = '9' AND LOJ_CODIGO = :LOJ_CODIGO "
           "AND SDA_NUMERONF = :SDA_NUMERONF ORDER BY SDA_NUMERO");
  q.ParamByName("LOJ_CODIGO").SetAsInteger(dma->cdsLogin.FieldByName("LOJ_CODIGO").AsInteger());
  // Passing through an integer has dropped the key's leading zeros: 000001234 is looked up as
  // 1234.
  q.ParamByName("SDA_NUMERONF").SetAsString(std::to_string(numero));
  q.Open();
  if (q.IsEmpty()) return false;
  // This replaces the sale in hand, and the one found stays open even when the caller then rejects
  // it.
  uf::AbreCdsParametro(dmv->cdsSaia, q.FieldByName("SDA_NUMERO").AsString(), "SDA_NUMERO", "I");
  return sale::VendaEmMaos();
}

// The authorised document written into the sale row; a pending sale becomes issued by the logged user.
bool GravaAutorizada(const ns::NotaFiscal& nota, const std::string& protocolo) {
  data::TClientDataSet& saia = dmv->cdsSaia;
  platform::devices::TVUDaTEFD* tef = Tela().VUDaTEFD1.get();
  if (tef != nullptr) tef->BloquearMouseTeclado(true);
  // Unlocks on every way out, a refused write or an exception included; it is declared before the
  // row is touched so that no later step can leave mouse and keyboard blocked.
  struct Libera {
    platform::devices::TVUDaTEFD* tef;
    ~Libera() {
      if (tef != nullptr) tef->BloquearMouseTeclado(false);
    }
  } libera{tef};
  saia.Edit();
  saia.FieldByName("SDA_CHAVE").SetAsString(nota.NumID());
  saia.FieldByName("SDA_PROTOCOLO").SetAsString(protocolo.substr(0, 50));
  saia.FieldByName("SDA_ESPECIE").SetAsString("9");
  saia.FieldByName("SDA_FORMAEMISSAO").SetAsString("1");
  // Only a pending sale (1) moves to state 2 and takes the date, time and logged user; a sale in
  // another state keeps its own and just gains the document's data.
  if (saia.FieldByName("SIT_CODIGO").AsInteger() == 1) {
    saia.FieldByName("SIT_CODIGO").SetAsInteger(2);
    saia.FieldByName("SDA_DATABAIXA").SetAsDateTime(uf::dDataServidor);
    saia.FieldByName("SDA_HORABAIXA").SetAsDateTime(rtl::Time());
    saia.FieldByName("USU_CODIGO").SetAsInteger(dma->cdsLogin.FieldByName("USU_CODIGO").AsInteger());
  }
  saia.FieldByName("SDA_DATAEMISSAONF").SetAsDateTime(rtl::DateOf(nota.NFe().Ide.dEmi));
  saia.Post();
  if (saia.ApplyUpdates(0) == 0) return true;
  saia.CancelUpdates();
  return false;
}

}  // namespace

void ReimprimeCupom() {
  data::TClientDataSet& saia = dmv->cdsSaia;
  if (!sale::VendaEmMaos()) {
    Mensagem("Nenhum Registro Selecionado");
    return;
  }
  const int situacao = saia.FieldByName("SIT_CODIGO").AsInteger();
  // Tested before the key, because a pending sale may already carry the key of a document that was
  // sent but not recorded as issued.
  if (situacao == 1) {
    Mensagem("Documento Pendente de emissão");
    return;
  }
  const std::string chave = rtl::Trim(saia.FieldByName("SDA_CHAVE").AsString());
  if (chave.empty()) {
    Mensagem("Documento não possui chave");
    return;
  }
  Mensagem("Aguarde Carregando");
  const std::string especie = rtl::Trim(saia.FieldByName("SDA_ESPECIE").AsString());
  if (especie == "9") {
    if (chave.size() != 44) {
      Mensagem("NFCe sem chave");
      return;
    }
    const std::string arquivo = ArquivoNFCe(chave);
    if (!rtl::FileExists(arquivo)) {
      Mensagem(arquivo);
      return;
    }
    ImprimeNFCe(CarregaNFCe(arquivo));
    Mensagem("Impresso com sucesso");
  } else if (especie == "0" && (situacao == 2 || situacao == 3)) {
    ReimprimeCFe(saia, situacao);
  }
}

void ReimprimeXML() {
  // Works from the picked file: this function neither asks for a sale in hand nor reads or changes
  // its row.
  if (uf::sEmissor == "NFCE") {
    std::string arquivo;
    if (!EscolheNFCe(arquivo)) return;
    ns::NotaFiscal& nota = CarregaNFCe(arquivo);
    ImprimeComDANFE([&nota] { nota.Imprimir(); });
    return;
  }
  platform::vcl::TOpenDialog& d = Dialogo();
  d.Filter = "Arquivo XML|*.xml";
  d.FilterIndex = 1;
  if (!d.Execute()) return;
  edoc::sat::TVUDaSAT& sat = foundation::fSh->VUDaSAT1;
  sat.CFeCanc().Clear();
  sat.CFe().LoadFromFile(d.FileName);
  MostraXML(sat.CFe().AsXMLString(), ControlesSAT.mRecebido);
  ImprimeCFe(false);
}

void ConsultaProtocoloNFCe() {
  data::TClientDataSet& saia = dmv->cdsSaia;
  if (!sale::VendaEmMaos()) {
    Mensagem("Nenhum DOCUMENTO selecionado");
    return;
  }
  const std::string chave = rtl::Trim(saia.FieldByName("SDA_CHAVE").AsString());
  if (chave.size() < 44) {
    Mensagem("DOCUMENTO sem chave");
    return;
  }
  ns::TDUZaZIv& c = Componente();
  const std::string arquivo = ArquivoNFCe(chave);
  // The kept file when there is one (the consult then brings it up to date), else the key alone.
  if (rtl::FileExists(arquivo)) {
    CarregaNFCe(arquivo);
    c.Consultar();
  } else {
    c.Consultar(chave);
  }
  const ns::TNFeConsulta& consulta = c.WebServices().Consulta();
  const std::string resposta = std::to_string(consulta.cStat()) + "-" + consulta.XMotivo();
  // The answer is shown and not stored: nothing here writes the sale row, even when the authority
  // reports a cancellation.
  Tela().EscreveRodape("Protocolo: " + consulta.Protocolo() + "|" + resposta);
  if (Respondida(consulta.cStat()))
    sale::Mensagem("Consulta Efetuada com sucesso", kNovaOperacaoTecla);
  else
    sale::Mensagem("Consulta sem resposta sobre a NFCe: " + resposta, kNovaOperacaoTecla);
}

void ConsultaNFCeXML() {
  std::string arquivo;
  if (!EscolheNFCe(arquivo)) return;
  ns::NotaFiscal& nota = CarregaNFCe(arquivo);
  const std::string chave = ApenasDigitos(nota.NumID());
  // The number is the nine digits after the series; a key of another length becomes 0, which is
  // then searched like any other number.
  const int64_t numero = chave.size() == 44 ? rtl::StrToInt64Def(chave.substr(25, 9), 0) : 0;
  if (!AbreVendaDoNumero(numero)) {
    Mensagem("Nenhum DOCUMENTO selecionado");
    return;
  }
  data::TClientDataSet& saia = dmv->cdsSaia;
  // A sale with a full key already has its document; stopping here keeps the import from
  // overwriting it.
  if (rtl::Trim(saia.FieldByName("SDA_CHAVE").AsString()).size() == 44) {
    Mensagem("NFCe já possui uma chave");
    return;
  }
  const std::string diferenca = DiferencaNFCe(nota, saia);
  if (!diferenca.empty()) {
    Mensagem(diferenca);
    return;
  }
  ns::TDUZaZIv& c = Componente();
  c.Consultar();
  const ns::TNFeConsulta& consulta = c.WebServices().Consulta();
  // Only 100 for this same key is accepted. A cancelled document counts as an answer in 09*, but
  // here it must not turn a pending sale into an issued one.
  if (consulta.cStat() != 100 || ApenasDigitos(consulta.NFeChave()) != chave) {
    Tela().EscreveRodape(consulta.XMotivo());
    return;
  }
  // Saved in the folder ArquivoNFCe gives, where 03* looks, and before the row receives the key; a
  // refused row write leaves the file in place.
  nota.GravarXML("", rtl::ExtractFilePath(ArquivoNFCe(chave)));
  if (!GravaAutorizada(nota, consulta.Protocolo())) return;
  Mensagem("NFCe Atualizado com Sucesso. Imprime?");
  // ReimprimeCupom starts from the row just written and reloads the component's list, so nota must
  // not be used after this call.
  if (uf::MostraDialogo("Imprime ?", 3, 3, 0) == platform::vcl::mrYes) ReimprimeCupom();
  Tela().EscreveRodape("Consultado, Atualizado e Autorizado o Uso da NFCe com sucesso");
}

}  // namespace checkout
