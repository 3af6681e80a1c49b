/*
 * Issues the NFC-e of the sale in hand, either authorised online or signed offline in contingency
 * and sent later from the file kept under its key. Both routes work on the component's shared note
 * list and on the sale row in cdsSaia, so the note at Items(0) and the open sale must belong
 * together. A number is taken first, then a key left by an earlier send is settled with the
 * authority, and only then is a document built, signed, filed and sent. Printing comes after the
 * row is written, so a printer failure cannot undo an issued document.
 */
#include "checkout/EmiteNFCe.h"

#include "checkout/ImpressaoFiscal.h"
#include "checkout/MontaNFCe.h"
#include "checkout/RegrasFiscais.h"
#include "checkout/TEFVenda.h"
#include "edoc/nfe-services/NFeWebServices.h"
#include "edoc/nfe-services/TDUZaZIv.h"
#include "foundation/TdmCon.h"
#include "foundation/Tdma.h"
#include "foundation/Tdmp.h"
#include "foundation/TfPrincipal.h"
#include "foundation/uFuncoes.h"
#include "platform/devices/TVUDaPosPrinter.h"
#include "platform/devices/TVUDaTEFD.h"
#include "platform/os/Network.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/ParamStr.h"
#include "platform/rtl/PassoTeste.h"
#include "platform/rtl/Paths.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Forms.h"
#include "sale/ApoioVenda.h"
#include "sale/EstadoVenda.h"
#include "sale/Tdmv.h"

namespace checkout {

namespace data = platform::data;
namespace nfe = edoc::nfe;
namespace ns = edoc::nfe_services;
namespace rtl = platform::rtl;
namespace uf = foundation::uFuncoes;
using namespace platform::vcl;
using foundation::dma;
using rtl::Currency;
using sale::dmv;

namespace {

constexpr const char* kNovaOperacao = "Digite uma nova operação: ";
constexpr const char* kContingencia = "Autorizado o Uso da NFCe em Contigência";

foundation::TfPrincipal& Tela() { return sale::Tela(); }
ns::TDUZaZIv& Componente() { return *Tela().DUZaZIv1; }

void Passo(const char* passo) { rtl::PassoTeste(std::string("nfce-") + passo); }

// The operator line and the footer with the same text.
void Informa(const std::string& texto) {
  Tela().Mensagens(texto, kNovaOperacao);
  Tela().EscreveRodape(texto);
}

// A network object placed in TfPrincipal::Rede takes precedence over the platform's own;
// ReenviaNFCeContingencia asks the result whether there is a connection.
platform::os::Network& Rede() {
  return foundation::TfPrincipal::Rede != nullptr ? *foundation::TfPrincipal::Rede : *platform::os::Network::Default();
}

// Only item 1 of the radio group means asynchronous sending, so a group with nothing selected
// sends synchronously.
bool Sincrono() { return Tela().rgTipoEnvioWebservice->ItemIndex() != 1; }

}  // namespace

// Safe to call repeatedly: a sale that has a number keeps it and nothing is written, so a retry
// goes out under the same number. That is why EmiteNFCeContingencia can call it with comTotal and
// EmiteNFCe can call it again straight after. False means the row could not be written.
bool AtribuiNumeroNFCe(bool comTotal) {
  data::TClientDataSet& saia = dmv->cdsSaia;
  if (!saia.FieldByName("SDA_NUMERONF").IsNull() && !rtl::Trim(saia.FieldByName("SDA_NUMERONF").AsString()).empty())
    return true;
  // Each store has its own sequence: a sale of store 3 draws from GEN_NUMERONFCE3.
  sale::NumeroNFCeGerado =
      foundation::dmCon->GetNewGenerator("GEN_NUMERONFCE" + std::to_string(saia.FieldByName("LOJ_CODIGO").AsInteger()));
  Passo("numero");
  return GravaVenda([comTotal](data::TDataSet& s) {
    s.FieldByName("SDA_NUMERONF").SetAsString(std::to_string(sale::NumeroNFCeGerado));
    if (comTotal) s.FieldByName("SDA_VRTOTALNF").SetAsCurrency(s.FieldByName("SDA_LIQUIDO").AsCurrency());
    s.FieldByName("SDA_ESPECIE").SetAsString("9");
    s.FieldByName("CSD_CODIGO").SetAsInteger(0);
  });
}

namespace {

// What the sale row gets when its document is issued, in either form.
void Emitida(data::TDataSet& s, const std::string& chave, const std::string& forma) {
  // State 2 takes the sale out of what SituacaoChaveEnviada looks up, so it is written together
  // with the key and the form of emission ("1" normal, "2" contingency) in a single GravaVenda.
  s.FieldByName("SIT_CODIGO").SetAsInteger(2);
  s.FieldByName("SDA_CHAVE").SetAsString(chave);
  s.FieldByName("SDA_ESPECIE").SetAsString("9");
  s.FieldByName("SDA_FORMAEMISSAO").SetAsString(forma);
  for (const char* campo : {"SDA_DATA", "SDA_DATABAIXA", "SDA_DATAEMISSAONF"})
    s.FieldByName(campo).SetAsDateTime(uf::dDataServidor);
  s.FieldByName("SDA_HORABAIXA").SetAsDateTime(rtl::Time());
  s.FieldByName("USU_CODIGO").SetAsInteger(dma->cdsLogin.FieldByName("USU_CODIGO").AsInteger());
  s.FieldByName("SDA_VRBASECALC").SetAsCurrency(TotalBaseCalculoNFCe);
  s.FieldByName("SDA_VRICMS").SetAsCurrency(TotalICMSNFCe);
}

// Cut to 50 characters before it goes to SDA_PROTOCOLO; a shorter or empty protocol passes through
// unchanged.
std::string Protocolo(const ns::NotaFiscal& nota) { return nota.NFe().procNFe.nProt.substr(0, 50); }

// The authorised document of the sale in hand recorded: normal form, its key and protocol.
bool GravaAutorizada(const ns::NotaFiscal& nota) {
  // The key in the authority's protocol is preferred; a note without one falls back on the key of
  // its own ID.
  const std::string chave = !nota.NFe().procNFe.chNFe.empty() ? nota.NFe().procNFe.chNFe : nota.NumID();
  return GravaVenda([&](data::TDataSet& s) {
    Emitida(s, chave, "1");
    s.FieldByName("SDA_PROTOCOLO").SetAsString(Protocolo(nota));
  });
}

// The nfeProc of an authorised document beside the document kept under its key. A failure is told;
// the sale is already recorded.
void GravaProcessada(ns::NotaFiscal& nota) {
  try {
    nota.GravarXML("", rtl::ExtractFilePath(ArquivoNFCe(nota.NumID())));
  } catch (const std::exception& e) {
    Tela().EscreveRodape(e.what());
  }
}

// The Integrador's fiscal answer, on a terminal that validates its card payments through it.
void RespostaFiscalNFCe() {
  if (uf::sIntegradorNfce == "S") RespostaFiscal();
}

// Prints the note through the NF-e component's DANFE; without one, the receipt printer's; a copy
// named for a party is labelled for it. A printer failure is told: the document stands.
void ImprimeDANFE(ns::NotaFiscal& nota, std::optional<bool> viaConsumidor = std::nullopt) {
  try {
    // Without a value the copy carries no party's label; true marks the consumer's copy and false
    // the establishment's.
    ImprimeComDANFE([&nota] { nota.Imprimir(); }, viaConsumidor);
  } catch (const std::exception& e) {
    Informa(e.what());
  }
}

void LiberaTeclado() {
  // The pointer may be null on a till without the TEF component, and then there is nothing to
  // unlock.
  platform::devices::TVUDaTEFD* tef = Tela().VUDaTEFD1.get();
  if (tef != nullptr) tef->BloquearMouseTeclado(false);
}

// The document sent under the key before, looked up at the authority. Authorised, the note list holds
// it with its protocol (from the file kept under the key, when there is one); raises when the
// authority cannot be asked.
TSituacaoChave ConsultaChave(const std::string& chave) {
  ns::TDUZaZIv& c = Componente();
  ns::TNotasFiscais& notas = c.NotasFiscais();
  // Emptied first so that a document loaded below stands at Items(0), and so that an empty list
  // afterwards tells SituacaoChaveEnviada that no XML was kept.
  notas.Clear();
  const std::string arquivo = ArquivoNFCe(chave);
  // With the file loaded, the lookup runs on the note itself, which can then be recorded and
  // printed. With the key alone the sale can still be recorded, but there is no note to print
  // from.
  if (rtl::FileExists(arquivo)) {
    notas.LoadFromFile(arquivo);
    c.Consultar();
  } else {
    c.Consultar(chave);
  }
  const int cStat = c.WebServices().Consulta().cStat();
  // Authorised codes are tested first, so what CstatProcessado still catches is a final answer
  // that is no authorisation. Any remaining code counts as not found, which lets EmiteNFCe go on
  // to build and send.
  if (ns::TDUZaZIv::CstatConfirmada(cStat)) return TSituacaoChave::Autorizada;
  if (ns::TDUZaZIv::CstatProcessado(cStat)) {
    UltimaMensagemFiscal = c.WebServices().Consulta().XMotivo();
    return TSituacaoChave::Denegada;
  }
  return TSituacaoChave::NaoEncontrada;
}

// The end of an issue that was authorised: the sale row first, then the fiscal answer, the files and
// the print; the card vouchers confirmed. False when the row could not be written.
bool ConcluiAutorizada(ns::NotaFiscal* nota, const std::string& chave, const std::string& protocolo) {
  // With a note, key and protocol come from the document; without one, the caller's key and the
  // protocol of the lookup are used. Both paths put the sale in state 2 with form "1".
  const bool gravada = nota != nullptr ? GravaAutorizada(*nota) : GravaVenda([&](data::TDataSet& s) {
    Emitida(s, chave, "1");
    s.FieldByName("SDA_PROTOCOLO").SetAsString(protocolo.substr(0, 50));
  });
  // Stops before anything is printed or any card voucher confirmed. The sale is still pending with
  // its key, so the next issue finds the authorisation through SituacaoChaveEnviada and ends here
  // again.
  if (!gravada) {
    Informa("NFCe autorizada, mas a venda não foi gravada: emita novamente para registrar");
    return false;
  }
  Passo("gravado");
  RespostaFiscalNFCe();
  Tela().Mensagens("Documento Gravado com Sucesso", kNovaOperacao);
  LiberaTeclado();
  if (nota != nullptr) {
    GravaProcessada(*nota);
    ImprimeDANFE(*nota);
  } else {
    Informa("NFCe autorizada; o XML da chave " + chave + " não está na pasta das NFC-e para a impressão");
  }
  Passo("impresso");
  // The card vouchers that waited for the document: printed and their transactions confirmed.
  ImprimeTransacoesPendentes();
  sale::estadoSimuladoEcf = sale::tpsLivre;
  UltimaMensagemFiscal = "Autorizado o Uso da NFCe";
  Tela().EscreveRodape(UltimaMensagemFiscal);
  return true;
}

}  // namespace

// Costs no call to the authority unless the sale is pending (state 1) and holds a full
// 44-character key, the mark EmiteNormal leaves before sending. Autorizada alone does not mean the
// sale was recorded: registrada tells that. An authority that cannot be asked raises, which
// callers must not take for "not found".
TSituacaoChave SituacaoChaveEnviada(bool& registrada) {
  registrada = false;
  data::TClientDataSet& saia = dmv->cdsSaia;
  const std::string chave = rtl::Trim(saia.FieldByName("SDA_CHAVE").AsString());
  if (saia.FieldByName("SIT_CODIGO").AsInteger() != 1 || chave.size() != 44) return TSituacaoChave::NaoEncontrada;
  const TSituacaoChave situacao = ConsultaChave(chave);
  switch (situacao) {
    case TSituacaoChave::NaoEncontrada:
      // The document loaded for the lookup is dropped, because the issue that follows works on
      // Items(0) and must find the newly built note there.
      Componente().NotasFiscais().Clear();
      break;
    case TSituacaoChave::Denegada:
      Componente().NotasFiscais().Clear();
      Informa(UltimaMensagemFiscal);
      break;
    case TSituacaoChave::Autorizada: {
      ns::TNotasFiscais& notas = Componente().NotasFiscais();
      // An empty list means no file was kept under the key; the null note makes ConcluiAutorizada
      // record the sale from the key and protocol and skip the print.
      registrada = ConcluiAutorizada(notas.Count() > 0 ? notas.Items(0) : nullptr, chave,
                                     Componente().WebServices().Consulta().Protocolo());
      break;
    }
  }
  return situacao;
}

namespace {

// A key this sale sent before and did not record, looked up first. True when the issue ended here
// (recorded, or denied); resultado tells which.
bool ResolveChaveEnviada(bool& resultado) {
  // True with resultado false covers two cases: the authority denied the document, or it
  // authorised it and the row could not be written. In neither may the caller build and send
  // another one.
  bool registrada = false;
  const TSituacaoChave situacao = SituacaoChaveEnviada(registrada);
  if (situacao == TSituacaoChave::NaoEncontrada) return false;
  resultado = situacao == TSituacaoChave::Autorizada && registrada;
  return true;
}

// Signed and schema-checked, the document is written under its key and read back.
void GuardaAssinada(ns::NotaFiscal& nota) {
  const std::string arquivo = ArquivoNFCe(nota.NumID());
  nota.GravarXML("", rtl::ExtractFilePath(arquivo));
  std::string lido;
  // Compared byte for byte with the signed text, since this file is what a later lookup,
  // contingency send or print relies on. A mismatch raises before the sale row is touched or a lot
  // sent, and EmiteNFCe reports it.
  if (!rtl::LoadFileBytes(arquivo, lido) || lido != nota.XMLAssinado())
    throw rtl::Exception("A NFCe não pôde ser gravada em " + arquivo);
}

// Nothing is sent here: the sale becomes issued with form "2" and no protocol, and EnviaGuardada
// transmits the filed document later. The order matters: the file is verified before the row says
// issued, and the row is written before the customer gets a copy, so a printed note has both
// behind it.
bool EmiteContingencia(ns::NotaFiscal& nota) {
  ns::TNotasFiscais& notas = Componente().NotasFiscais();
  notas.Assinar();
  notas.Validar();
  Passo("assinado");
  GuardaAssinada(nota);
  Passo("guardado");
  if (!GravaVenda([&](data::TDataSet& s) { Emitida(s, nota.NumID(), "2"); })) return false;
  Passo("gravado");
  RespostaFiscalNFCe();
  Tela().Mensagens("Documento Gravado com Sucesso", kNovaOperacao);
  ImprimeDANFE(nota, true);
  LiberaTeclado();
  const int resposta = Application->MessageBox(
      "NFC-e Emitida em modo de Contingência off-line.\r\nDeseja efetuar a Impressão da Via do Estabelecimento?"
      "\r\n\r\nAtenção: Optando por \"não\" imprimir a segunda via, estará automaticamente optando pela guarda do "
      "XML.\r\n",
      Application->Title(), MB_YESNO | MB_ICONWARNING);
  // The consumer's copy is already out; this second one, for the establishment, is printed only on
  // a yes.
  if (resposta == mrYes) ImprimeDANFE(nota, false);
  Passo("impresso");
  sale::estadoSimuladoEcf = sale::tpsLivre;
  UltimaMensagemFiscal = kContingencia;
  Tela().EscreveRodape(kContingencia);
  return true;
}

// The signed document sent as one lot (after a failure once it left, the component asks the
// authority about its key instead of sending again). Not authorised: the answer or the failure told.
bool EnviaLote(ns::NotaFiscal& nota, int64_t lote) {
  // An exception is kept as text and does not decide the outcome by itself: the note may have been
  // confirmed by the component's own lookup after a lost answer. Only nota.Confirmada() counts,
  // and the exception's text, when there is one, is shown in preference to the note's message.
  std::string erro;
  try {
    Componente().WebServices().Envia(std::to_string(lote), Sincrono(), false);
  } catch (const std::exception& e) {
    erro = e.what();
  }
  Passo("respondido");
  if (nota.Confirmada()) return true;
  UltimaMensagemFiscal = !erro.empty() ? erro : nota.Msg();
  Informa(UltimaMensagemFiscal);
  return false;
}

// Sign, validate, file, store the key, send, record: each step leaves what the next one needs to
// recover. If the run stops after the key is stored, the sale is still in state 1 with 44
// characters in SDA_CHAVE, exactly what SituacaoChaveEnviada looks for on the next issue.
bool EmiteNormal(ns::NotaFiscal& nota, int64_t lote) {
  ns::TDUZaZIv& c = Componente();
  c.NotasFiscais().Assinar();
  c.NotasFiscais().Validar();
  Passo("assinado");
  GuardaAssinada(nota);
  // The key goes to the sale before the lot leaves: whatever happens next, the next issue asks the
  // authority about it before sending anything.
  if (!GravaVenda([&](data::TDataSet& s) { s.FieldByName("SDA_CHAVE").SetAsString(nota.NumID()); })) return false;
  Passo("guardado");
  // The key is left in the row on failure, because the lot may have arrived even though no
  // authorisation came back.
  if (!EnviaLote(nota, lote)) return false;
  UltimaMensagemFiscal = nota.Msg();
  return ConcluiAutorizada(&nota, nota.NumID(), Protocolo(nota));
}

// The ending message of an issued sale.
void CaixaLivre() {
  // The change is shown only when there is some; a sale paid exactly just frees the till.
  if (TrocoVenda > Currency(0))
    Tela().Mensagens("Caixa Livre - Troco: " + uf::FormataValor(TrocoVenda.ToDouble()), kNovaOperacao);
  else
    Tela().Mensagens("Caixa Livre", kNovaOperacao);
  LiberaTeclado();
}

// Sends the kept document of sale `numero` under the key; true when authorised and recorded.
bool EnviaGuardada(int numero, const std::string& chave) {
  // Returns false when the authority refuses or the row cannot be written, and raises when the
  // file is unusable or the authority cannot be asked; both callers catch and show the error.
  // Running it again after a failure is harmless because the lookup comes before the send.
  ns::TDUZaZIv& c = Componente();
  ns::TNotasFiscais& notas = c.NotasFiscais();
  // Empties the shared list on every way out, exceptions included, so this document is not left
  // for the next issue. The reference nota below points into that list and must not outlive this
  // function.
  struct Limpa {
    ns::TNotasFiscais& n;
    ~Limpa() { n.Clear(); }
  } limpa{notas};
  notas.Clear();
  notas.LoadFromFile(ArquivoNFCe(chave));
  ns::NotaFiscal& nota = *notas.Items(0);
  // Guards against a file whose name and content disagree: sending it would record one sale with
  // another document's protocol.
  if (nota.NumID() != chave) throw rtl::Exception("O arquivo " + ArquivoNFCe(chave) + " guarda outra NFC-e");

  // Asked first: a send whose answer was lost is recorded, never sent again.
  c.Consultar();
  const int situacao = c.WebServices().Consulta().cStat();
  // A final answer that did not confirm the note ends it here; sending the same document again
  // would not change it.
  if (ns::TDUZaZIv::CstatProcessado(situacao) && !nota.Confirmada()) {
    UltimaMensagemFiscal = c.WebServices().Consulta().XMotivo();
    Informa(UltimaMensagemFiscal);
    return false;
  }
  // A note the lookup already confirmed skips the send and is only recorded. Otherwise it is
  // validated but not signed again, so that it goes out as it was printed for the customer.
  if (!nota.Confirmada()) {
    nota.Validar();
    // The lot carries the sale's number here, whereas EmiteNFCe passes the NFC-e number.
    if (!EnviaLote(nota, numero)) return false;
  }

  data::TClientDataSet& saia = dmv->cdsSaia;
  // GravaVenda writes to the sale in cdsSaia, and a document picked from the search list may
  // belong to another sale, so the right one is opened first.
  if (!saia.Active() || saia.IsEmpty() || saia.FieldByName("SDA_NUMERO").AsInteger() != numero)
    uf::AbreCdsParametro(saia, std::to_string(numero), "SDA_NUMERO", "I");
  // State and key stay as the contingency issue wrote them. Moving the form from "2" to "1" is
  // what stops a second send, since both entry points accept only form 2. If this write fails the
  // form stays "2", and the next attempt finds the note authorised and just records it.
  if (!GravaVenda([&](data::TDataSet& s) {
        s.FieldByName("SDA_FORMAEMISSAO").SetAsString("1");
        s.FieldByName("SDA_ESPECIE").SetAsString("9");
        s.FieldByName("SDA_PROTOCOLO").SetAsString(Protocolo(nota));
      }))
    return false;
  Passo("gravado");
  GravaProcessada(nota);
  UltimaMensagemFiscal = "Autorizado o Uso da NFCe em Modo Normal";
  Tela().Mensagens("NFCe Autorizado com sucesso", kNovaOperacao);
  Tela().EscreveRodape(UltimaMensagemFiscal);
  Tela().Mensagens("Deseja Imprimir.", kNovaOperacao);
  if (uf::MostraDialogo("Deseja Imprimir ?", 3, 3, 1) == mrYes) ImprimeConfirmacaoContingencia();
  Passo("impresso");
  return true;
}

}  // namespace

// Characters 3 to 6 of an access key are the year and month, after the two-digit state code: a key
// starting 352405 gives the folder 202405 and the file <key>-nfe.xml in it. Saving, lookup and
// resending all derive the path here, so changing it would hide documents already kept. A key
// shorter than two characters makes substr raise.
std::string ArquivoNFCe(const std::string& chave) {
  const std::string pasta = Componente().Configuracoes().Arquivos().PathNFe();
  return rtl::IncludeTrailingPathDelimiter(pasta) + "20" + chave.substr(2, 4) + "/" + chave + "-nfe.xml";
}

// With modo "S" the document is issued in contingency whatever type the build gave it. Errors from
// any step are caught, shown and left in UltimaMensagemFiscal, so callers see only true or false.
bool EmiteNFCe(const std::string& modo) {
  bool resultado = false;
  try {
    data::TClientDataSet& saia = dmv->cdsSaia;
    if (!AtribuiNumeroNFCe(false)) return false;
    // Must come before the build: a document authorised earlier is recorded instead of being
    // issued twice. When the authority cannot be asked, the exception goes to the catch below and
    // nothing new is sent.
    if (ResolveChaveEnviada(resultado)) {
      if (resultado) CaixaLivre();
      return resultado;
    }
    const int64_t numero = rtl::StrToInt64Def(rtl::Trim(saia.FieldByName("SDA_NUMERONF").AsString()), 0);
    if (!MontaNFCe(saia.FieldByName("SDA_NUMERO").AsInteger(), numero, modo)) return false;
    Passo("montado");
    ns::TNotasFiscais& notas = Componente().NotasFiscais();
    notas.GerarNFe();
    Tela().Mensagens("Enviando Cupom NFCe...", kNovaOperacao);
    ns::NotaFiscal& nota = *notas.Items(0);
    const nfe::TdfTipoEmissao tipo = nota.NFe().Ide.tpEmis;
    // Offline emission is taken from the argument or from the built note itself. An emission type
    // that is neither offline nor normal sends nothing and leaves the result false.
    if (modo == "S" || tipo == nfe::TdfTipoEmissao::teOffLine)
      resultado = EmiteContingencia(nota);
    else if (tipo == nfe::TdfTipoEmissao::teNormal)
      resultado = EmiteNormal(nota, numero);
    if (resultado) CaixaLivre();
  } catch (const std::exception& e) {
    UltimaMensagemFiscal = e.what();
    Informa(UltimaMensagemFiscal);
  }
  return resultado;
}

// The refusals run from set-up to sale: emitter, emission form, then a sale still open. They come
// before the numbering so that a refused request uses up no number.
void EmiteNFCeContingencia() {
  if (uf::sEmissor != "NFCE") {
    Tela().Mensagens("Emissor deve está configurado para NFCe.", kNovaOperacao);
    return;
  }
  if (Tela().cbFormaEmissao->Text() != "teContingencia") {
    Tela().Mensagens("NFCe deve está configurado para Contingência", kNovaOperacao);
    return;
  }
  if (!uf::ValidaDocumentoAberto(dmv->cdsSaia)) {
    Tela().Mensagens("NFCe deve está pendente", kNovaOperacao);
    return;
  }
  try {
    // Passing true also stores the net total as SDA_VRTOTALNF along with a new number; a sale
    // numbered earlier is left as it is.
    if (!AtribuiNumeroNFCe(true)) return;
  } catch (const std::exception& e) {
    Informa(e.what());
    return;
  }
  EmiteNFCe("S");
}

void actEnviarNFCeContigenciaExecute() {
  data::TClientDataSet& pesquisa = foundation::dmp->cdsPesqVend;
  if (!pesquisa.Active()) {
    Tela().Mensagens("Nenhum NFCe Ativo ", kNovaOperacao);
    return;
  }
  if (pesquisa.IsEmpty()) {
    Tela().Mensagens("Nenhum NFCe Selecionado", kNovaOperacao);
    return;
  }
  // The reason is asked as the operator expects, but the document goes as it was kept: its
  // justification and dates are part of what was signed and printed.
  std::string motivo;
  // Cancelling the question ends the operation with nothing sent.
  if (!InputQuery("Motivo da Contigência", "Descrição Motivo", motivo)) return;
  EnviaNFCeContingencia(pesquisa.FieldByName("SDA_NUMERO").AsInteger(), pesquisa.FieldByName("SDA_CHAVE").AsString());
}

// State and form are checked on the current row of the search list, not looked up by lote, so lote
// and chave must come from that same row, as actEnviarNFCeContigenciaExecute passes them.
void EnviaNFCeContingencia(int lote, const std::string& chave) {
  data::TClientDataSet& pesquisa = foundation::dmp->cdsPesqVend;
  const char* recusa = nullptr;
  // The first failing condition gives the message. Active and IsEmpty have to stay ahead of the
  // tests that read fields of the row.
  if (!pesquisa.Active())
    recusa = "Nenhum NFCe Ativo ";
  else if (pesquisa.IsEmpty())
    recusa = "Nenhum NFCe Selecionado";
  else if (pesquisa.FieldByName("SIT_CODIGO").AsInteger() != 2)
    recusa = "NFCe deve está baixado";
  else if (rtl::Trim(chave).empty())
    recusa = "Documento não possui chave";
  else if (rtl::StrToIntDef(pesquisa.FieldByName("SDA_FORMAEMISSAO").AsString(), 0) != 2)
    recusa = "NFCe deve está em modo Contigência";
  if (recusa != nullptr) {
    Tela().Mensagens(recusa, kNovaOperacao);
    return;
  }
  try {
    EnviaGuardada(lote, rtl::Trim(chave));
  } catch (const std::exception& e) {
    UltimaMensagemFiscal = e.what();
    Informa(UltimaMensagemFiscal);
  }
}

void ReenviaNFCeContingencia() {
  foundation::TfPrincipal& tela = Tela();
  data::TClientDataSet& saia = dmv->cdsSaia;
  // VendaEmMaos is tested first, so the form is read only when there is a sale in hand.
  const bool contingencia = sale::VendaEmMaos() && saia.FieldByName("SDA_FORMAEMISSAO").AsString() == "2";
  const char* texto = contingencia ? "Aguarde Validação e Impressão NFCe..." : "NFCe não foi emitido em contigência...";
  tela.Mensagens(texto, kNovaOperacao);
  tela.EscreveRodape(texto);
  tela.Avisos("Modo Venda sem Emissão");
  if (!contingencia || !Rede().InternetConnected()) return;
  // The main window is disabled so the operator cannot start another operation on the shared sale
  // and note list during the send. The catch below lets execution reach the line that enables it
  // again after a failure too.
  tela.SetEnabled(false);
  try {
    tela.Mensagens("Enviando NFCe...", kNovaOperacao);
    if (AtribuiNumeroNFCe(false)) {
      sale::estadoSimuladoEcf = sale::tpsLivre;
      EnviaGuardada(saia.FieldByName("SDA_NUMERO").AsInteger(), rtl::Trim(saia.FieldByName("SDA_CHAVE").AsString()));
    }
  } catch (const std::exception& e) {
    UltimaMensagemFiscal = e.what();
    Informa(UltimaMensagemFiscal);
  }
  tela.SetEnabled(true);
}

// Reads number, key and protocol from cdsSaia, so it has to run after EnviaGuardada has written
// the protocol there. The text is laid out for 48 columns.
void ImprimeConfirmacaoContingencia() {
  foundation::TfPrincipal& tela = Tela();
  const std::string traco(48, '-');
  data::TClientDataSet& saia = dmv->cdsSaia;
  try {
    tela.ConfiguraImpressora(9);
    tela.Mensagens("Imprimindo Confirmação NFCe em Contigência.", kNovaOperacao);
    data::TClientDataSet& loja = dma->cdsLoja;
    if (!loja.Active()) loja.Open();
    // Moves the store dataset to the sale's own store, so the heading names where the sale was
    // made.
    loja.Locate("LOJ_CODIGO", data::Variant(int64_t{saia.FieldByName("LOJ_CODIGO").AsInteger()}));
    std::string t = traco + "\n" + "     Confirmação de Envio NFCe Contigência      \n" + traco + "\n";
    t += "Loja: " + loja.FieldByName("LOJ_CODIGO").AsString() + " - " + loja.FieldByName("LOJ_FANTASIA").AsString() + "\n";
    t += "Data/Hora: " + rtl::DateToStr(rtl::Date()) + "\n";
    t += "Usuário: " + dma->cdsLogin.FieldByName("USU_APELIDO").AsString() + "\n";
    t += traco + "\n";
    t += "Número NFCe: " + saia.FieldByName("SDA_NUMERONF").AsString() + "\n";
    t += "Chave: " + saia.FieldByName("SDA_CHAVE").AsString() + "\n";
    t += "Protocolo: " + saia.FieldByName("SDA_PROTOCOLO").AsString() + "\n";
    t += traco + "\n";
    // Six blank lines carry the last printed text past the cutter before the cut command.
    for (int i = 0; i < 6; ++i) t += std::string(48, ' ') + "\n";
    tela.VUDaPosPrinter1->Imprimir(t);
    tela.VUDaPosPrinter1->ImprimirLinha("</corte_total>");
  } catch (const std::exception& e) {
    // Never "concluded" when the printer failed.
    Informa(e.what());
    return;
  }
  tela.Mensagens("Impressão Concluída.", kNovaOperacao);
}

void ConsultaStatusServico() {
  foundation::TfPrincipal& tela = Tela();
  std::string motivo;
  try {
    edoc::nfe_services::TNFeStatusServico& status = tela.DUZaZIv1->WebServices().StatusServico();
    status.Executar();
    motivo = status.xMotivo();
  } catch (const std::exception& e) {
    // A failed query shows its error in place of the authority's reason, so the operator gets an
    // answer either way.
    motivo = e.what();
  }
  tela.Mensagens(motivo, kNovaOperacao);
  tela.EscreveRodape("Status: " + motivo);
}

void SalvaNFCeSemAssinatura() {
  if (!sale::VendaEmMaos()) return;
  const int numero = dmv->cdsSaia.FieldByName("SDA_NUMERO").AsInteger();
  // The sale's own number also stands in as the document number, so no NFC-e number is drawn and
  // the sale row gets none. The note is saved straight after the build, without signing or
  // sending.
  if (!MontaNFCe(numero, numero, "N")) return;
  ns::TNotasFiscais& notas = Componente().NotasFiscais();
  if (notas.Count() > 0) notas.Items(0)->GravarXML();
}

// Connects this code to the till: the saving hook, the typed codes 01*, 10* and 27*, and F11. The
// typed codes clear the entry line when they finish, so the next operation starts empty.
void InstalaNFCe(foundation::TfPrincipal& principal) {
  LeResponsavelTecnico(rtl::ExecFolder(rtl::ParamStr0()) + "Endereco.ini");
  principal.Ganchos.SalvaNFCeSemAssinatura = [] { SalvaNFCeSemAssinatura(); };
  auto& op = principal.Operacoes;
  op.RegistraCodigo("01*", [] {
    EmiteNFCeContingencia();
    Tela().LimpaEntrada();
  });
  op.RegistraCodigo("10*", [] {
    // The status query is the one typed code here that depends on VerificaCaixa; when that fails,
    // neither the query nor the clearing of the entry runs.
    if (!Tela().VerificaCaixa("V")) return;
    ConsultaStatusServico();
    Tela().LimpaEntrada();
  });
  op.RegistraCodigo("27*", [] {
    ReenviaNFCeContingencia();
    Tela().LimpaEntrada();
  });
  op.RegistraTecla(VK_F11, [](Word& Key, TShiftState) {
    // Zeroing the key marks F11 as handled, so the form does not process it further.
    Key = 0;
    actEnviarNFCeContigenciaExecute();
  });
}

}  // namespace checkout
