// The SAT component's settings, folders, answer and status, and the abstract back-end.
#include "edoc/sat/VUDaSATClass.h"

#include <algorithm>

#include "edoc/frame/IntegradorSeguranca.h"
#include "edoc/frame/dfAuxiliar.h"
#include "edoc/sat/TVUDaSAT.h"
#include "platform/dfe/TDFeSSL.h"
#include "platform/rtl/DateUtils.h"
#include "platform/rtl/ParamStr.h"
#include "platform/rtl/Paths.h"
#include "platform/rtl/StrUtils.h"

namespace edoc::sat {

namespace rtl = platform::rtl;

namespace {

// The classes here keep their owner as a reference, so a null owner must be stopped in the
// initialiser, before it is dereferenced. The reference can't be bound again: the owner has to
// outlive them.
TVUDaSAT& DonoObrigatorio(TVUDaSAT* dono, const char* mensagem) {
  if (dono == nullptr) throw EVUDaSATErro(mensagem);
  return *dono;
}

constexpr const char* kDonoConfig = "Dono de TVUDaSATConfig deve ser TVUDaSAT";

int InteiroOuZero(std::string_view texto) { return frame::InteiroEstrito(texto); }

// Recognises an error code by shape alone: exactly four ASCII digits after trimming. "0000"
// passes; "06000", an empty field and a message text do not.
bool QuatroDigitos(std::string_view texto) {
  const std::string t = rtl::Trim(texto);
  return t.size() == 4 && std::all_of(t.begin(), t.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

// ---- TVUDaSATConfig ----

TVUDaSATConfig::TVUDaSATConfig(TVUDaSAT* AOwner) : owner_(DonoObrigatorio(AOwner, kDonoConfig)) {}

// 65001 is the UTF-8 code page. Switching off resets only that value, so another page already
// configured survives a false.
void TVUDaSATConfig::SetEhUTF8(bool v) {
  if (v) PaginaDeCodigo = 65001;
  else if (PaginaDeCodigo == 65001) PaginaDeCodigo = 0;
}

// The choice is kept here and also passed on to the owner's SSL object, which must therefore exist
// before this is called.
void TVUDaSATConfig::SetXmlSignLib(platform::dfe::TSSLXmlSignLib v) {
  xmlSignLib_ = v;
  owner_.SSL().SetSSLXmlSignLib(v);
}

// ---- TVUDaSATConfigArquivos ----

TVUDaSATConfigArquivos::TVUDaSATConfigArquivos(TVUDaSAT* AOwner) : owner_(DonoObrigatorio(AOwner, kDonoConfig)) {}

// Together with SetSepararPorDia this keeps one rule: day folders exist only inside month folders.
// Turning months off also turns days off, while turning them on leaves days as they were.
void TVUDaSATConfigArquivos::SetSepararPorMes(bool v) {
  separarPorMes_ = v;
  if (!v) separarPorDia_ = false;
}

// Days bring months with them; turning days off leaves the months on.
void TVUDaSATConfigArquivos::SetSepararPorDia(bool v) {
  separarPorDia_ = v;
  if (v) separarPorMes_ = true;
}

namespace {

// Stored folders carry no final separator, so "C:\SAT\\" is kept as "C:\SAT". A text of blanks or
// separators alone becomes empty, which brings the default folder back at the next read.
std::string PastaSemSeparadorFinal(const std::string& v) {
  std::string pasta = rtl::Trim(v);
  while (!pasta.empty() && (pasta.back() == '\\' || pasta.back() == '/')) pasta.pop_back();
  return pasta;
}

}  // namespace

// The default is worked out at the first read and stored in the field itself, so the getters can't
// be const and later reads return the same folder until a setter changes it.
const std::string& TVUDaSATConfigArquivos::Pasta(std::string& pasta, const char* padrao) {
  if (pasta.empty()) pasta = rtl::ExecFolder(rtl::ParamStr0()) + padrao;
  return pasta;
}

const std::string& TVUDaSATConfigArquivos::PastaCFeVenda() { return Pasta(pastaCFeVenda_, "Vendas"); }
void TVUDaSATConfigArquivos::SetPastaCFeVenda(const std::string& v) { pastaCFeVenda_ = PastaSemSeparadorFinal(v); }
const std::string& TVUDaSATConfigArquivos::PastaCFeCancelamento() {
  return Pasta(pastaCFeCancelamento_, "Cancelamentos");
}
void TVUDaSATConfigArquivos::SetPastaCFeCancelamento(const std::string& v) {
  pastaCFeCancelamento_ = PastaSemSeparadorFinal(v);
}
const std::string& TVUDaSATConfigArquivos::PastaEnvio() { return Pasta(pastaEnvio_, "Enviado"); }
void TVUDaSATConfigArquivos::SetPastaEnvio(const std::string& v) { pastaEnvio_ = PastaSemSeparadorFinal(v); }

// Builds the folder level by level in a fixed order: base, CNPJ, document prefix, year, month,
// day. An empty APath starts from the sales folder, whatever the kind of document. Nothing is
// created on disk here.
std::string TVUDaSATConfigArquivos::CalcPath(const std::string& APath, const std::string& CNPJ,
                                             rtl::TDateTime Data) {
  std::string pasta = APath.empty() ? PastaCFeVenda() : APath;
  auto nivel = [&pasta](const std::string& nome) {
    if (pasta.empty() || pasta.back() != '\\') pasta += '\\';
    pasta += nome;
  };
  std::string cnpj = frame::ApenasDigitos(CNPJ);
  if (SepararPorCNPJ) {
    // A document without a CNPJ falls back to the configured issuer; if that has no digits either,
    // the level is left out rather than added empty.
    if (cnpj.empty()) cnpj = frame::ApenasDigitos(owner_.Config().emit_CNPJ);
    if (!cnpj.empty()) nivel(cnpj);
  }
  if (SepararPorModelo) nivel(owner_.PrefixoCFe());
  // A zero date would file the document under the epoch's year, so today stands in for it. With no
  // date level switched on, the zero stays and reaches OnCalcPath as it is.
  if ((SepararPorAno || separarPorMes_ || separarPorDia_) && Data == 0) Data = rtl::Now();
  const std::string ano = rtl::FormatDateTime("yyyy", Data);
  const std::string mes = rtl::FormatDateTime("mm", Data);
  if (SepararPorAno) nivel(ano);
  if (separarPorMes_) {
    // Without a year level the month folder carries the year itself, so months of different years
    // don't mix: May 2024 gives "2024\05" with the year level and "202405" without it.
    nivel(SepararPorAno ? mes : ano + mes);
    if (separarPorDia_) nivel(rtl::FormatDateTime("dd", Data));
  }
  // The handler may rewrite the folder, so the closing "\" is added after it; callers can then
  // append a file name directly. A path the handler empties stays empty.
  if (owner_.OnCalcPath) owner_.OnCalcPath(pasta, cnpj, Data);
  if (!pasta.empty() && pasta.back() != '\\') pasta += '\\';
  return pasta;
}

// ---- TVUDaSATResposta ----

void TVUDaSATResposta::Clear() { *this = TVUDaSATResposta(); }

// Splits the answer at each "|" and reads the fields by position. Clear comes first so that
// nothing from the previous answer remains when the new one is shorter. Empty fields between bars
// are kept, since dropping them would shift the later positions.
void TVUDaSATResposta::SetRetornoStr(const std::string& AValue) {
  Clear();
  retornoStr_ = AValue;
  std::size_t inicio = 0;
  while (true) {
    const std::size_t barra = AValue.find('|', inicio);
    retornoLst_.push_back(AValue.substr(inicio, barra == std::string::npos ? std::string::npos : barra - inicio));
    if (barra == std::string::npos) break;
    inicio = barra + 1;
  }
  // The loop pushes one empty field even for an empty text; clearing it makes a lost answer count
  // as zero fields.
  if (AValue.empty()) retornoLst_.clear();
  const std::size_t n = retornoLst_.size();
  if (n > 1) {
    numeroSessao_ = InteiroOuZero(retornoLst_[0]);
    codigoDeRetorno_ = InteiroOuZero(retornoLst_[1]);
  }
  std::size_t p = 2;
  // The error code is optional, and the messages start after it. In
  // "123456|06000|0000|Emitido|100|Autorizado" the third field matches, so p is 3 and "Emitido" is
  // the message; without "0000", p stays 2 and finds the same text.
  if (n >= 3 && QuatroDigitos(retornoLst_[2])) {
    codigoDeErro_ = InteiroOuZero(retornoLst_[2]);
    p = 3;
  }
  // Message, SEFAZ code and SEFAZ message are taken only when all three are there.
  // "123456|08000|Em uso" has three fields and would need five, so the whole answer becomes the
  // message and the user still sees something.
  if (n > p + 2) {
    mensagemRetorno_ = rtl::Trim(retornoLst_[p]);
    codigoSEFAZ_ = InteiroOuZero(retornoLst_[p + 1]);
    mensagemSEFAZ_ = rtl::Trim(retornoLst_[p + 2]);
  } else {
    mensagemRetorno_ = AValue;
  }
}

// ---- TVUDaSATStatus ----

namespace {

constexpr auto kNivelBateria = frame::MakeTabelaEnum<TVUDaSATNivelBateria>({
    {"ALTO", TVUDaSATNivelBateria::batALTO},
    {"MEDIO", TVUDaSATNivelBateria::batMEDIO},
    {"BAIXO", TVUDaSATNivelBateria::batBAIXO},
});
constexpr auto kEstadoOperacao = frame::MakeTabelaEnum<TVUDaSATEstadoOperacao>({
    {"DESBLOQUEADO", TVUDaSATEstadoOperacao::opDESBLOQUEADO},
    {"BLOQUEIO_SEFAZ", TVUDaSATEstadoOperacao::opBLOQUEIO_SEFAZ},
    {"BLOQUEIO_CONTRIBUINTE", TVUDaSATEstadoOperacao::opBLOQUEIO_CONTRIBUINTE},
    {"BLOQUEIO_AUTONOMO", TVUDaSATEstadoOperacao::opBLOQUEIO_AUTONOMO},
    {"BLOQUEIO_DESATIVACAO", TVUDaSATEstadoOperacao::opBLOQUEIO_DESATIVACAO},
});

}  // namespace

std::string TVUDaSATStatus::StatusLanToStr(TVUDaSATStatusLan t) {
  return t == TVUDaSATStatusLan::lanCONECTADO ? "CONECTADO" : "NAO_CONECTADO";
}

// Any text other than "CONECTADO", in either letter case, counts as not connected, and ok is true
// even then: callers can't detect an unknown text through it.
TVUDaSATStatusLan TVUDaSATStatus::StrToStatusLan(bool& ok, std::string_view s) {
  ok = true;
  return rtl::SameText(s, "CONECTADO") ? TVUDaSATStatusLan::lanCONECTADO : TVUDaSATStatusLan::lanNAO_CONECTADO;
}

std::string TVUDaSATStatus::NivelBateriaToStr(TVUDaSATNivelBateria t) { return kNivelBateria.ToStr(t); }
TVUDaSATNivelBateria TVUDaSATStatus::StrToNivelBateria(bool& ok, std::string_view s) {
  return kNivelBateria.StrTo(ok, s);
}
std::string TVUDaSATStatus::EstadoOperacaoToStr(TVUDaSATEstadoOperacao t) { return kEstadoOperacao.ToStr(t); }
TVUDaSATEstadoOperacao TVUDaSATStatus::StrToEstadoOperacao(bool& ok, std::string_view s) {
  return kEstadoOperacao.StrTo(ok, s);
}

// ---- TVUDaSATClass ----

TVUDaSATClass::TVUDaSATClass(TVUDaSAT* AOwner)
    : owner_(DonoObrigatorio(AOwner, "Essa Classe deve ser instanciada por TVUDaSAT")) {}

TVUDaSATClass::~TVUDaSATClass() { biblioteca_.Liberar(); }

// These read through the owner at each call instead of keeping copies, so a changed library name,
// activation code or session number takes effect at the next command.
const std::string& TVUDaSATClass::NomeDLL() const { return owner_.NomeDLL(); }
std::string TVUDaSATClass::codigoDeAtivacao() const { return owner_.codigoDeAtivacao(); }
int TVUDaSATClass::numeroSessao() const { return owner_.numeroSessao(); }

// The base versions of the commands end here, so a back-end lacking one reports its name and
// model. Those methods return a string but have no return statement: this must always throw.
void TVUDaSATClass::ErroNaoImplementado(const std::string& operacao) {
  throw EVUDaSATErro("Procedure: " + operacao + " \r\n não implementada para o SAT: " + GetModeloStr() +
                     "\r\n\r\nAjude no desenvolvimento deste componente:\r\n"
                     "informe a operação e o modelo de SAT à equipe de suporte.");
}

void TVUDaSATClass::LoadDLLFunctions() { ErroNaoImplementado("LoadDLLFunctions"); }

void TVUDaSATClass::LiberarDLL() { biblioteca_.Liberar(); }

// Loads on demand: a pointer already set is returned untouched, without looking at the library.
// After LiberarDLL the pointers must therefore be set to null again, or they would go on pointing
// into a released library.
void TVUDaSATClass::CarregarFuncaoDLL(const std::string& FuncName, void*& FuncPtr) {
  if (FuncPtr != nullptr) return;
  const std::string& nome = NomeDLL();
  const std::string caminho = platform::satlib::CaminhoBiblioteca(nome, rtl::ExecFolder(rtl::ParamStr0()));
  const bool temPasta = nome.find_first_of("\\/") != std::string::npos;
  // Only a name with a folder is checked on disk, which gives a clearer error. A bare name may be
  // found by the system's own library search, so its absence at this path proves nothing.
  if (temPasta && !rtl::FileExists(caminho)) throw EVUDaSATErro("Arquivo não encontrado: " + caminho);
  std::string motivo;
  if (biblioteca_.Carregar(caminho, motivo)) FuncPtr = biblioteca_.Funcao(FuncName, motivo);
  if (FuncPtr == nullptr) {
    // The detailed reason goes to the log, while the exception names the function and path.
    // FuncPtr is still null, so the next call tries again.
    owner_.DoLog("  " + motivo);
    throw EVUDaSATErro("Erro ao carregar a função: " + FuncName + " na Biblioteca: " + caminho);
  }
}

std::string TVUDaSATClass::AssociarAssinatura(const std::string&, const std::string&) {
  ErroNaoImplementado("AssociarAssinatura");
}
std::string TVUDaSATClass::AtivarSAT(int, const std::string&, int) { ErroNaoImplementado("AtivarSAT"); }
std::string TVUDaSATClass::AtualizarSoftwareSAT() { ErroNaoImplementado("AtualizarSoftwareSAT"); }
std::string TVUDaSATClass::BloquearSAT() { ErroNaoImplementado("BloquearSAT"); }
std::string TVUDaSATClass::CancelarUltimaVenda(const std::string&, const std::string&) {
  ErroNaoImplementado("CancelarUltimaVenda");
}
std::string TVUDaSATClass::ComunicarCertificadoICPBRASIL(const std::string&) {
  ErroNaoImplementado("ComunicarCertificadoICPBRASIL");
}
std::string TVUDaSATClass::ConfigurarInterfaceDeRede(const std::string&) {
  ErroNaoImplementado("ConfigurarInterfaceDeRede");
}
std::string TVUDaSATClass::ConsultarNumeroSessao(int) { ErroNaoImplementado("ConsultarNumeroSessao"); }
std::string TVUDaSATClass::ConsultarSAT() { ErroNaoImplementado("ConsultarSAT"); }
std::string TVUDaSATClass::ConsultarStatusOperacional() { ErroNaoImplementado("ConsultarStatusOperacional"); }
std::string TVUDaSATClass::DesbloquearSAT() { ErroNaoImplementado("DesbloquearSAT"); }
std::string TVUDaSATClass::EnviarDadosVenda(const std::string&) { ErroNaoImplementado("EnviarDadosVenda"); }
std::string TVUDaSATClass::ExtrairLogs() { ErroNaoImplementado("ExtrairLogs"); }
std::string TVUDaSATClass::TesteFimAFim(const std::string&) { ErroNaoImplementado("TesteFimAFim"); }
std::string TVUDaSATClass::TrocarCodigoDeAtivacao(const std::string&, int, const std::string&) {
  ErroNaoImplementado("TrocarCodigoDeAtivacao");
}

}  // namespace edoc::sat
