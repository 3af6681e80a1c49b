// Settings of the electronic documents: the five groups, their copies and their INI form.
#include "edoc/frame/TConfiguracoes.h"

#include <cctype>
#include <fstream>
#include <map>
#include <mutex>

#include "edoc/frame/EROReVIzException.h"
#include "platform/dfe/DFeUtil.h"
#include "platform/os/Secrets.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/ParamStr.h"
#include "platform/rtl/Paths.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/TextLines.h"

namespace edoc::frame {

namespace rtl = platform::rtl;

namespace {

// Holds the document settings in five groups that TConfiguracoes creates on first use, copies them
// with Assign and moves them to and from an INI file. Groups reach each other, the owner and the
// secret handling through root_. Setters for the SSL parts, proxy, certificate and timeouts also
// tell the owner, if there is one, so copies and reads of those values go through the setters.
// Shared keys sit in the DFe and Proxy sections; keys under SessaoIni are skipped when that name
// is empty. GetPath turns the folder flags into a folder and creates it.
constexpr std::string_view kDFe = "DFe";
constexpr std::string_view kProxy = "Proxy";

template <class E>
int Ordinal(E v) {
  // Enumerations are stored by position, so reordering their enumerators would change the meaning
  // of settings files already written.
  return static_cast<int>(v);
}

// An ordinal read back: values outside the enumeration keep the current one.
template <class E>
E DeOrdinal(int v, E atual, E ultimo) {
  // With a last ordinal of 4, a stored 3 is taken, while 7 or -1 leaves the current value. An
  // enumerator added after the one passed as ultimo is refused until the call names the new last
  // one.
  return (v >= 0 && v <= static_cast<int>(ultimo)) ? static_cast<E>(v) : atual;
}

std::string Base64(std::string_view dados) { return platform::dfe::EncodeBase64(dados); }

// Strict: a value with blanks is not taken for Base64 (it may be a password stored in clear).
bool DeBase64(std::string_view texto, std::string& dados) {
  // The cast is needed because isspace is undefined for negative values, which a char above 127
  // can be. On every false return dados is left untouched.
  for (char c : texto)
    if (std::isspace(static_cast<unsigned char>(c))) return false;
  if (!platform::dfe::Base64Valido(texto)) return false;
  dados = platform::dfe::DecodeBase64(texto);
  return true;
}

// The older keyed scramble: each byte XORed with the key byte at its position, a byte equal to
// its key byte left as it is.
std::string Embaralhar(std::string_view dados, std::string_view chave) {
  std::string r(dados);
  // An empty key must leave here, since the loop takes the position modulo the key length.
  if (chave.empty()) return r;
  for (std::size_t i = 0; i < r.size(); ++i) {
    // A key shorter than the data repeats: with three key bytes, data byte 4 meets key byte 1.
    // Bytes that differ give a nonzero result, for example 0x41 with 0x42 gives 0x03.
    const char k = chave[i % chave.size()];
    if (r[i] != k) r[i] = static_cast<char>(r[i] ^ k);
  }
  return r;
}

std::string ComBarraFinal(std::string s) {
  s = rtl::Trim(s);
  // A blank path stays empty instead of becoming a bare delimiter, because the path getters read
  // empty as "use the default folder".
  if (s.empty()) return s;
  s = rtl::MapWindowsPath(s);
  return rtl::IncludeTrailingPathDelimiter(s);
}

std::string LetrasEDigitos(std::string_view s) {
  std::string r;
  // Keeps only what isalnum accepts, so separators and blanks cannot add folder levels or odd
  // names: "Loja 1/A" becomes "Loja1A". In the default C locale the bytes of accented UTF-8
  // letters drop out too. The result may be empty, which callers test for.
  for (char c : s)
    if (std::isalnum(static_cast<unsigned char>(c))) r += c;
  return r;
}

std::mutex& TravaRecursos() {
  // A function-local static is built on first use, so resources can be registered even while other
  // units are still initialising their globals. Recursos follows the same pattern and is read or
  // changed only with this lock held.
  static std::mutex m;
  return m;
}

std::map<std::string, std::string>& Recursos() {
  static std::map<std::string, std::string> r;
  return r;
}

}  // namespace

void RegistrarRecursoDados(std::string_view nome, std::string_view dados) {
  std::lock_guard<std::mutex> lock(TravaRecursos());
  // The name is stored in upper case to make lookups blind to case, and registering a name again
  // replaces its data.
  Recursos()[rtl::UpperCase(nome)] = std::string(dados);
}

bool ObterRecursoDados(std::string_view nome, std::string& dados) {
  std::lock_guard<std::mutex> lock(TravaRecursos());
  const auto it = Recursos().find(rtl::UpperCase(nome));
  if (it == Recursos().end()) return false;
  // The data is copied out while the lock is held, so the caller keeps no reference into the map.
  // On false, dados keeps its former content.
  dados = it->second;
  return true;
}

// ---------------------------------------------------------------------------------------------
// TGeralConf

void TGeralConf::SetSSLLib(TSSLLib v) {
  sslLib_ = v;
  switch (v) {
    case TSSLLib::libNone:
      // Each part setter recalculates sslLib_, so while a preset is being applied it may pass
      // through libCustom, for example when only the first part has moved from OpenSSL to
      // WinCrypt.
      SetSSLCryptLib(TSSLCryptLib::cryNone), SetSSLHttpLib(TSSLHttpLib::httpNone),
          SetSSLXmlSignLib(TSSLXmlSignLib::xsNone);
      break;
    case TSSLLib::libOpenSSL:
      SetSSLCryptLib(TSSLCryptLib::cryOpenSSL), SetSSLHttpLib(TSSLHttpLib::httpOpenSSL),
          SetSSLXmlSignLib(TSSLXmlSignLib::xsLibXml2);
      break;
    case TSSLLib::libCapicom:
      SetSSLCryptLib(TSSLCryptLib::cryCapicom), SetSSLHttpLib(TSSLHttpLib::httpWinINet),
          SetSSLXmlSignLib(TSSLXmlSignLib::xsMsXmlCapicom);
      break;
    case TSSLLib::libCapicomSoap:
      SetSSLCryptLib(TSSLCryptLib::cryCapicom), SetSSLHttpLib(TSSLHttpLib::httpIndy),
          SetSSLXmlSignLib(TSSLXmlSignLib::xsMsXmlCapicom);
      break;
    case TSSLLib::libWinCrypt:
      SetSSLCryptLib(TSSLCryptLib::cryWinCrypt), SetSSLHttpLib(TSSLHttpLib::httpWinHttp),
          SetSSLXmlSignLib(TSSLXmlSignLib::xsLibXml2);
      break;
    // Custom names no combination: the three parts stay as they are and only the label changes.
    case TSSLLib::libCustom: break;
  }
  // Sets the requested label after the recalculations made by the part setters.
  sslLib_ = v;
}

void TGeralConf::RecalcularSSLLib() {
  using C = TSSLCryptLib;
  using H = TSSLHttpLib;
  using X = TSSLXmlSignLib;
  const auto c = sslCryptLib_;
  const auto h = sslHttpLib_;
  const auto x = sslXmlSignLib_;
  // A label is given only to a complete match of all three parts. OpenSSL for cryptography and
  // HTTP together with xsMsXmlCapicom, for instance, matches no line and ends as libCustom.
  if (c == C::cryNone && h == H::httpNone && x == X::xsNone) sslLib_ = TSSLLib::libNone;
  else if (c == C::cryOpenSSL && h == H::httpOpenSSL && x == X::xsLibXml2) sslLib_ = TSSLLib::libOpenSSL;
  else if (c == C::cryCapicom && h == H::httpWinINet && x == X::xsMsXmlCapicom) sslLib_ = TSSLLib::libCapicom;
  else if (c == C::cryCapicom && h == H::httpIndy && x == X::xsMsXmlCapicom) sslLib_ = TSSLLib::libCapicomSoap;
  else if (c == C::cryWinCrypt && h == H::httpWinHttp && x == X::xsLibXml2) sslLib_ = TSSLLib::libWinCrypt;
  else sslLib_ = TSSLLib::libCustom;
}

void TGeralConf::SetSSLCryptLib(TSSLCryptLib v) {
  sslCryptLib_ = v;
  // The field is stored first and the owner told next, so the owner already sees the new value if
  // it reads this group back. Without an owner the settings work alone.
  if (auto* dono = root_.Owner()) dono->SSLSetSSLCryptLib(v);
  RecalcularSSLLib();
}

void TGeralConf::SetSSLHttpLib(TSSLHttpLib v) {
  sslHttpLib_ = v;
  if (auto* dono = root_.Owner()) dono->SSLSetSSLHttpLib(v);
  RecalcularSSLLib();
}

void TGeralConf::SetSSLXmlSignLib(TSSLXmlSignLib v) {
  sslXmlSignLib_ = v;
  if (auto* dono = root_.Owner()) dono->SSLSetSSLXmlSignLib(v);
  RecalcularSSLLib();
}

// The code is taken from the conversion text, not from the ordinal, as the two need not agree; a
// text that is no number gives 0.
int TGeralConf::FormaEmissaoCodigo() const { return rtl::StrToIntDef(TipoEmissaoToStr(formaEmissao_), 0); }

std::string TGeralConf::FormatoAlerta() const {
  // A template with none of these marks would show the same words for each alert, so the standard
  // one replaces it. One mark is enough to keep the stored text, and the stored text itself is not
  // changed.
  for (std::string_view marca : {"%TAGNIVEL%", "%TAG%", "%ID%", "%MSG%", "%DESCRICAO%"})
    if (formatoAlerta_.find(marca) != std::string::npos) return formatoAlerta_;
  return std::string(kFormatoAlertaPadrao);
}

void TGeralConf::Assign(const TGeralConf& s) {
  if (&s == this) return;
  // The whole comes before its parts: for libCustom SetSSLLib changes no part, so the three
  // setters below bring them over, and the last one recalculates the label from the final
  // combination.
  SetSSLLib(s.SSLLib());
  SetSSLCryptLib(s.SSLCryptLib());
  SetSSLHttpLib(s.SSLHttpLib());
  SetSSLXmlSignLib(s.SSLXmlSignLib());
  SetFormaEmissao(s.FormaEmissao());
  SetSalvar(s.Salvar());
  SetExibirErroSchema(s.ExibirErroSchema());
  SetFormatoAlerta(s.FormatoAlerta());
  SetRetirarAcentos(s.RetirarAcentos());
  SetRetirarEspacos(s.RetirarEspacos());
  SetIdentarXML(s.IdentarXML());
  SetValidarDigest(s.ValidarDigest());
}

void TGeralConf::GravarIni(TIniFile& ini) const {
  // Only the three parts are written. SSLLib has no key of its own because reading the parts back
  // recalculates it.
  ini.WriteInteger(kDFe, "SSLCryptLib", Ordinal(sslCryptLib_));
  ini.WriteInteger(kDFe, "SSLHttpLib", Ordinal(sslHttpLib_));
  ini.WriteInteger(kDFe, "SSLXmlSignLib", Ordinal(sslXmlSignLib_));
  const std::string& s = root_.SessaoIni();
  // Without a session name only the shared keys above can be stored; there is no section for the
  // others.
  if (s.empty()) return;
  ini.WriteInteger(s, "FormaEmissao", Ordinal(formaEmissao_));
  ini.WriteBool(s, "SalvarGer", salvar_);
  ini.WriteBool(s, "ExibirErroSchema", exibirErroSchema_);
  // Written through the getter, so a template without any mark goes to the file as the standard
  // one.
  ini.WriteString(s, "FormatoAlerta", FormatoAlerta());
  ini.WriteBool(s, "RetirarAcentos", retirarAcentos_);
  ini.WriteBool(s, "RetirarEspacos", retirarEspacos_);
  ini.WriteBool(s, "IdentarXML", identarXML_);
  ini.WriteBool(s, "ValidarDigest", validarDigest_);
}

void TGeralConf::LerIni(TIniFile& ini) {
  // The current value serves both as the default for an absent key and as the fallback for an
  // ordinal out of range, so neither case changes the setting. The part setters also tell the
  // owner about what was read.
  SetSSLCryptLib(DeOrdinal(ini.ReadInteger(kDFe, "SSLCryptLib", Ordinal(sslCryptLib_)), sslCryptLib_,
                           TSSLCryptLib::cryWinCrypt));
  SetSSLHttpLib(DeOrdinal(ini.ReadInteger(kDFe, "SSLHttpLib", Ordinal(sslHttpLib_)), sslHttpLib_,
                          TSSLHttpLib::httpIndy));
  SetSSLXmlSignLib(DeOrdinal(ini.ReadInteger(kDFe, "SSLXmlSignLib", Ordinal(sslXmlSignLib_)), sslXmlSignLib_,
                             TSSLXmlSignLib::xsLibXml2));
  const std::string s = root_.SessaoIni();
  if (s.empty()) return;
  SetFormaEmissao(DeOrdinal(ini.ReadInteger(s, "FormaEmissao", Ordinal(formaEmissao_)), formaEmissao_,
                            TdfTipoEmissao::teOffLine));
  SetSalvar(ini.ReadBool(s, "SalvarGer", salvar_));
  SetExibirErroSchema(ini.ReadBool(s, "ExibirErroSchema", exibirErroSchema_));
  SetFormatoAlerta(ini.ReadString(s, "FormatoAlerta", formatoAlerta_));
  SetRetirarAcentos(ini.ReadBool(s, "RetirarAcentos", retirarAcentos_));
  SetRetirarEspacos(ini.ReadBool(s, "RetirarEspacos", retirarEspacos_));
  SetIdentarXML(ini.ReadBool(s, "IdentarXML", identarXML_));
  SetValidarDigest(ini.ReadBool(s, "ValidarDigest", validarDigest_));
}

// ---------------------------------------------------------------------------------------------
// TWebServicesConf

void TWebServicesConf::SetUF(std::string_view v) {
  const std::string u = rtl::UpperCase(rtl::Trim(v));
  const int codigo = UFToCodigoUF(u);
  if (codigo == 0) return;
  uf_ = u;
  ufCodigo_ = codigo;
}

int TWebServicesConf::AmbienteCodigo() const { return rtl::StrToIntDef(TipoAmbienteToStr(ambiente_), 0); }

void TWebServicesConf::SetProxyHost(std::string_view v) {
  // An unchanged value ends here, so the owner is told only of real changes. The other proxy
  // setters do the same.
  if (v == proxyHost_) return;
  proxyHost_ = v;
  if (auto* dono = root_.Owner()) dono->SSLSetProxyHost(proxyHost_);
}

void TWebServicesConf::SetProxyPort(std::string_view v) {
  if (v == proxyPort_) return;
  proxyPort_ = v;
  if (auto* dono = root_.Owner()) dono->SSLSetProxyPort(proxyPort_);
}

void TWebServicesConf::SetProxyUser(std::string_view v) {
  if (v == proxyUser_) return;
  proxyUser_ = v;
  if (auto* dono = root_.Owner()) dono->SSLSetProxyUser(proxyUser_);
}

void TWebServicesConf::SetProxyPass(std::string_view v) {
  if (v == proxyPass_) return;
  proxyPass_ = v;
  if (auto* dono = root_.Owner()) dono->SSLSetProxyPass(proxyPass_);
}

void TWebServicesConf::SetTimeOut(int v) {
  timeOut_ = v;
  // Unlike the proxy values, a timeout is passed on even when it equals the current one.
  if (auto* dono = root_.Owner()) dono->SSLSetTimeOut(v);
}

void TWebServicesConf::SetTimeOutPorThread(bool v) {
  timeOutPorThread_ = v;
  if (auto* dono = root_.Owner()) dono->SSLSetTimeOutPorThread(v);
}

void TWebServicesConf::SetSSLType(TSSLType v) {
  sslType_ = v;
  if (auto* dono = root_.Owner()) dono->SSLSetSSLType(v);
}

std::string TWebServicesConf::LerParamsIniServicos() {
  const std::string arquivo = root_.Arquivos().IniServicos();
  std::string dados;
  // A missing, unreadable or empty file gives the same empty result, which LerParams takes as the
  // sign to use the registered resource.
  if (arquivo.empty() || !rtl::FileExists(arquivo) || !rtl::LoadFileBytes(arquivo, dados)) return {};
  return dados;
}

std::string TWebServicesConf::LerParamsInterno() {
  std::string dados;
  return ObterRecursoDados(resourceName_, dados) ? dados : std::string();
}

void TWebServicesConf::LerParams() {
  std::string texto = LerParamsIniServicos();
  // The two sources are not merged: a services file with any content replaces the registered
  // resource completely. With neither, params_ comes from an empty text.
  if (texto.empty()) texto = LerParamsInterno();
  params_ = rtl::SplitLines(texto);
}

void TWebServicesConf::Assign(const TWebServicesConf& s) {
  if (&s == this) return;
  SetUF(s.UF());
  SetAmbiente(s.Ambiente());
  SetVisualizar(s.Visualizar());
  SetProxyHost(s.ProxyHost());
  SetProxyPort(s.ProxyPort());
  SetProxyUser(s.ProxyUser());
  SetProxyPass(s.ProxyPass());
  SetAguardarConsultaRet(s.AguardarConsultaRet());
  SetAguardarConsultaRetMaximo(s.AguardarConsultaRetMaximo());
  SetTentativas(s.Tentativas());
  SetIntervaloTentativas(s.IntervaloTentativas());
  SetAjustaAguardaConsultaRet(s.AjustaAguardaConsultaRet());
  SetSalvar(s.Salvar());
  SetTimeOut(s.TimeOut());
  SetTimeOutPorThread(s.TimeOutPorThread());
  SetQuebradeLinha(s.QuebradeLinha());
  SetSSLType(s.SSLType());
  timeZoneConf_.Assign(s.TimeZoneConf());
  // The lines are copied as they stand in the source, without reading its services file again; a
  // later LerParams on this object would replace them.
  params_ = s.Params();
  SetResourceName(s.ResourceName());
}

void TWebServicesConf::GravarIni(TIniFile& ini) const {
  ini.WriteString(kDFe, "UF", uf_);
  ini.WriteInteger(kDFe, "TimeZone.Modo", Ordinal(timeZoneConf_.ModoDeteccao()));
  ini.WriteString(kDFe, "TimeZone.Str", timeZoneConf_.TimeZoneStr());
  ini.WriteString(kProxy, "Servidor", proxyHost_);
  ini.WriteString(kProxy, "Porta", proxyPort_);
  ini.WriteString(kProxy, "Usuario", proxyUser_);
  // Of the proxy values only the password takes the protected form; the server, port and user stay
  // readable in the file.
  ini.WriteString(kProxy, "Senha", root_.ProtegerSegredo(proxyPass_));
  const std::string& s = root_.SessaoIni();
  if (s.empty()) return;
  ini.WriteInteger(s, "Ambiente", Ordinal(ambiente_));
  ini.WriteBool(s, "SalvarWS", salvar_);
  ini.WriteInteger(s, "Timeout", timeOut_);
  ini.WriteBool(s, "TimeoutPorThread", timeOutPorThread_);
  ini.WriteBool(s, "Visualizar", visualizar_);
  ini.WriteBool(s, "AjustaAguardaConsultaRet", ajustaAguardaConsultaRet_);
  ini.WriteInteger(s, "AguardarConsultaRet", aguardarConsultaRet_);
  ini.WriteInteger(s, "AguardarConsultaRetMaximo", aguardarConsultaRetMaximo_);
  ini.WriteInteger(s, "IntervaloTentativas", intervaloTentativas_);
  ini.WriteInteger(s, "Tentativas", tentativas_);
  ini.WriteInteger(s, "SSLType", Ordinal(sslType_));
  ini.WriteString(s, "QuebradeLinha", quebradeLinha_);
}

void TWebServicesConf::LerIni(TIniFile& ini) {
  // Goes through SetUF, so a state in the file that is not recognised leaves the current one.
  SetUF(ini.ReadString(kDFe, "UF", uf_));
  timeZoneConf_.SetModoDeteccao(DeOrdinal(ini.ReadInteger(kDFe, "TimeZone.Modo", Ordinal(timeZoneConf_.ModoDeteccao())),
                                          timeZoneConf_.ModoDeteccao(), TTimeZoneModoDeteccao::tzManual));
  timeZoneConf_.SetTimeZoneStr(ini.ReadString(kDFe, "TimeZone.Str", timeZoneConf_.TimeZoneStr()));
  SetProxyHost(ini.ReadString(kProxy, "Servidor", proxyHost_));
  SetProxyPort(ini.ReadString(kProxy, "Porta", proxyPort_));
  SetProxyUser(ini.ReadString(kProxy, "Usuario", proxyUser_));
  // The test separates an absent key from an empty one: absent keeps the current password, while
  // an empty value passes LerSegredo as empty and clears it. The other secrets are read in the
  // same way.
  if (ini.ValueExists(kProxy, "Senha")) SetProxyPass(root_.LerSegredo(ini.ReadString(kProxy, "Senha", "")));
  const std::string s = root_.SessaoIni();
  if (s.empty()) return;
  // The stored number is the ordinal, not the code that AmbienteCodigo returns, so the two must
  // not be mixed when a file is edited by hand.
  SetAmbiente(DeOrdinal(ini.ReadInteger(s, "Ambiente", Ordinal(ambiente_)), ambiente_, TdfTipoAmbiente::taHomologacao));
  SetSalvar(ini.ReadBool(s, "SalvarWS", salvar_));
  SetTimeOut(ini.ReadInteger(s, "Timeout", timeOut_));
  SetTimeOutPorThread(ini.ReadBool(s, "TimeoutPorThread", timeOutPorThread_));
  SetVisualizar(ini.ReadBool(s, "Visualizar", visualizar_));
  SetAjustaAguardaConsultaRet(ini.ReadBool(s, "AjustaAguardaConsultaRet", ajustaAguardaConsultaRet_));
  SetAguardarConsultaRet(ini.ReadInteger(s, "AguardarConsultaRet", aguardarConsultaRet_));
  SetAguardarConsultaRetMaximo(ini.ReadInteger(s, "AguardarConsultaRetMaximo", aguardarConsultaRetMaximo_));
  SetIntervaloTentativas(ini.ReadInteger(s, "IntervaloTentativas", intervaloTentativas_));
  SetTentativas(ini.ReadInteger(s, "Tentativas", tentativas_));
  SetSSLType(DeOrdinal(ini.ReadInteger(s, "SSLType", Ordinal(sslType_)), sslType_, TSSLType::LT_SSHv2));
  SetQuebradeLinha(ini.ReadString(s, "QuebradeLinha", quebradeLinha_));
}

// ---------------------------------------------------------------------------------------------
// TCertificadosConf

void TCertificadosConf::SetURLPFX(std::string_view v) {
  if (v == urlPFX_) return;
  urlPFX_ = v;
  if (auto* dono = root_.Owner()) dono->SSLSetURLPFX(urlPFX_);
}

void TCertificadosConf::SetArquivoPFX(std::string_view v) {
  if (v == arquivoPFX_) return;
  arquivoPFX_ = v;
  if (auto* dono = root_.Owner()) dono->SSLSetArquivoPFX(arquivoPFX_);
}

void TCertificadosConf::SetDadosPFX(std::string_view v) {
  if (v == dadosPFX_) return;
  dadosPFX_ = v;
  if (auto* dono = root_.Owner()) dono->SSLSetDadosPFX(dadosPFX_);
}

void TCertificadosConf::SetNumeroSerie(std::string_view v) {
  std::string n;
  for (char c : v)
    if (c != ' ') n += c;
  // The serial is compared after blanks are removed and letters raised, so "0a 1b" and "0A1B"
  // count as the same certificate and the second one does not reach the owner.
  n = rtl::UpperCase(rtl::Trim(n));
  if (n == numeroSerie_) return;
  numeroSerie_ = n;
  if (auto* dono = root_.Owner()) dono->SSLSetNumeroSerie(numeroSerie_);
}

std::string TCertificadosConf::Senha() const {
  std::string r = senhaEmbaralhada_;
  // Undoes the XOR made in SetSenha. It relies on chaveSenha_ being as long as senhaEmbaralhada_,
  // so the two may only change together.
  for (std::size_t i = 0; i < r.size(); ++i) r[i] = static_cast<char>(r[i] ^ chaveSenha_[i]);
  return r;
}

void TCertificadosConf::SetSenha(std::string_view v) {
  // Compares with the unmasked password; setting the same one again neither makes a new key nor
  // tells the owner.
  if (v == Senha()) return;
  // A fresh key as long as the password, made when it is set.
  try {
    chaveSenha_ = platform::dfe::RandomBytes(v.size());
  } catch (const std::exception&) {
    // When the generator throws, neither field has been assigned yet, so the former password is
    // still readable after this error.
    throw EROReVIzException("Falha ao proteger a senha do certificado");
  }
  senhaEmbaralhada_.assign(v);
  // Each byte is XORed with the key byte at its position; the key has the password's length, so no
  // key byte is used twice. Applying the same XOR again gives the password back.
  for (std::size_t i = 0; i < senhaEmbaralhada_.size(); ++i)
    senhaEmbaralhada_[i] = static_cast<char>(senhaEmbaralhada_[i] ^ chaveSenha_[i]);
  // The owner receives the password itself, not the masked bytes, since the key stays in this
  // object.
  if (auto* dono = root_.Owner()) dono->SSLSetSenha(std::string(v));
}

void TCertificadosConf::SetVerificarValidade(bool v) {
  if (v == verificarValidade_) return;
  verificarValidade_ = v;
  if (auto* dono = root_.Owner()) dono->SSLSetVerificarValidade(v);
}

void TCertificadosConf::SetArquivoCA(std::string_view v) {
  if (v == arquivoCA_) return;
  arquivoCA_ = v;
  if (auto* dono = root_.Owner()) dono->SSLSetArquivoCA(arquivoCA_);
}

void TCertificadosConf::Assign(const TCertificadosConf& s) {
  if (&s == this) return;
  SetDadosPFX(s.DadosPFX());
  // The source gives its password unmasked and SetSenha masks it again, so the copy has a key of
  // its own and does not share the source's.
  SetSenha(s.Senha());
  SetNumeroSerie(s.NumeroSerie());
  SetArquivoPFX(s.ArquivoPFX());
  SetURLPFX(s.URLPFX());
  SetVerificarValidade(s.VerificarValidade());
  SetArquivoCA(s.ArquivoCA());
}

void TCertificadosConf::GravarIni(TIniFile& ini) const {
  ini.WriteString(kDFe, "URLPFX", urlPFX_);
  ini.WriteString(kDFe, "ArquivoPFX", arquivoPFX_);
  // Certificate bytes are binary; ProtegerSegredo encodes them as Base64 before protecting them,
  // so they fit on one text line.
  ini.WriteString(kDFe, "DadosPFX", root_.ProtegerSegredo(dadosPFX_));
  ini.WriteString(kDFe, "Senha", root_.ProtegerSegredo(Senha()));
  ini.WriteString(kDFe, "NumeroSerie", numeroSerie_);
  ini.WriteBool(kDFe, "VerificarValidade", verificarValidade_);
  ini.WriteString(kDFe, "ArquivoCA", arquivoCA_);
}

void TCertificadosConf::LerIni(TIniFile& ini) {
  SetURLPFX(ini.ReadString(kDFe, "URLPFX", urlPFX_));
  SetArquivoPFX(ini.ReadString(kDFe, "ArquivoPFX", arquivoPFX_));
  // An absent key keeps the certificate held in memory, while a key with an empty value removes
  // it.
  if (ini.ValueExists(kDFe, "DadosPFX")) SetDadosPFX(root_.LerSegredo(ini.ReadString(kDFe, "DadosPFX", "")));
  if (ini.ValueExists(kDFe, "Senha")) SetSenha(root_.LerSegredo(ini.ReadString(kDFe, "Senha", "")));
  SetNumeroSerie(ini.ReadString(kDFe, "NumeroSerie", numeroSerie_));
  SetVerificarValidade(ini.ReadBool(kDFe, "VerificarValidade", verificarValidade_));
  SetArquivoCA(ini.ReadString(kDFe, "ArquivoCA", arquivoCA_));
}

// ---------------------------------------------------------------------------------------------
// TArquivosConf

std::string TagOrdenacaoPathToNome(TTagOrdenacaoPath t) {
  switch (t) {
    case TTagOrdenacaoPath::opNenhum: return "(nenhum)";
    case TTagOrdenacaoPath::opCNPJ: return "CNPJ";
    case TTagOrdenacaoPath::opModelo: return "Modelo";
    case TTagOrdenacaoPath::opData: return "Data";
    case TTagOrdenacaoPath::opLiteral: return "Literal";
    case TTagOrdenacaoPath::opIE: return {};
  }
  // Reached only by a value outside the enumeration, which the switch lets through.
  return {};
}

TOrdenacaoPathItem& TOrdenacaoPath::Items(int index) {
  if (index < 0 || index >= Count())
    throw EROReVIzException("Índice fora dos limites: " + std::to_string(index));
  return itens_[static_cast<std::size_t>(index)];
}

const TOrdenacaoPathItem& TOrdenacaoPath::Items(int index) const {
  // Shares the bounds check of the other overload. Dropping const is harmless as that overload
  // changes nothing and the result is const again.
  return const_cast<TOrdenacaoPath*>(this)->Items(index);
}

std::string TArquivosConf::PathSalvar() const {
  // The default is worked out at each call and not stored. It is joined without a delimiter, so
  // ProgramFolder has to end with one.
  return pathSalvar_.empty() ? rtl::ProgramFolder() + "Docs/" : pathSalvar_;
}
void TArquivosConf::SetPathSalvar(std::string_view v) { pathSalvar_ = ComBarraFinal(std::string(v)); }

std::string TArquivosConf::PathSchemas() const {
  return pathSchemas_.empty() ? rtl::DefaultSchemasFolder() : pathSchemas_;
}
void TArquivosConf::SetPathSchemas(std::string_view v) { pathSchemas_ = ComBarraFinal(std::string(v)); }

std::string TArquivosConf::IniServicos() const {
  // The default name follows the current resource name of the web services group, so it changes
  // when SetResourceName does.
  return iniServicos_.empty() ? rtl::ProgramFolder() + root_.WebServices().ResourceName() + ".ini" : iniServicos_;
}
void TArquivosConf::SetIniServicos(std::string_view v) {
  const std::string t = rtl::Trim(v);
  // A blank value is stored as empty, which brings the default back; it is not sent through the
  // path mapping.
  iniServicos_ = t.empty() ? t : rtl::MapWindowsPath(t);
}

void TArquivosConf::SetSepararPorMes(bool v) {
  separarPorMes_ = v;
  // Keeps the rule that a day folder exists only inside a month: switching the month off switches
  // the day off too.
  if (!v) separarPorDia_ = false;
}

void TArquivosConf::SetSepararPorDia(bool v) {
  separarPorDia_ = v;
  // The other half of that rule: asking for days turns months on. Switching days off leaves the
  // month as it is.
  if (v) separarPorMes_ = true;
}

void TArquivosConf::Assign(const TArquivosConf& s) {
  // More than a shortcut: copying from itself would empty ordenacaoPath_ in the Clear below and
  // then find nothing to copy.
  if (&s == this) return;
  // The getters resolve defaults, so a source without a folder of its own hands over the actual
  // default path, and the copy then holds it as an explicit value.
  SetPathSalvar(s.PathSalvar());
  SetPathSchemas(s.PathSchemas());
  SetIniServicos(s.IniServicos());
  SetSalvar(s.Salvar());
  SetAdicionarLiteral(s.AdicionarLiteral());
  SetSepararPorCNPJ(s.SepararPorCNPJ());
  SetSepararPorIE(s.SepararPorIE());
  SetSepararPorModelo(s.SepararPorModelo());
  SetSepararPorAno(s.SepararPorAno());
  // The month goes before the day: a false month clears the day, and a true day set afterwards
  // turns the month on again.
  SetSepararPorMes(s.SepararPorMes());
  SetSepararPorDia(s.SepararPorDia());
  ordenacaoPath_.Clear();
  // The explicit order of the levels is copied item by item. It matters because GetPath prefers
  // this list to the flags.
  for (int i = 0; i < s.OrdenacaoPath().Count(); ++i) ordenacaoPath_.Add().Item = s.OrdenacaoPath().Items(i).Item;
  downloadDFe_.PathDownload = s.DownloadDFe().PathDownload;
  downloadDFe_.SepararPorNome = s.DownloadDFe().SepararPorNome;
}

void TArquivosConf::GravarIni(TIniFile& ini) const {
  const std::string& s = root_.SessaoIni();
  if (s.empty()) return;
  // The stored fields are written, not the getters' results, so an unset folder stays empty in the
  // file and still follows the default when read back. The order of the levels has no key here.
  ini.WriteString(s, "PathSalvar", pathSalvar_);
  ini.WriteString(s, "PathSchemas", pathSchemas_);
  ini.WriteString(s, "IniServicos", iniServicos_);
  ini.WriteBool(s, "SalvarArq", salvar_);
  ini.WriteBool(s, "AdicionarLiteral", adicionarLiteral_);
  ini.WriteBool(s, "SepararPorCNPJ", separarPorCNPJ_);
  ini.WriteBool(s, "SepararPorIE", separarPorIE_);
  ini.WriteBool(s, "SepararPorModelo", separarPorModelo_);
  ini.WriteBool(s, "SepararPorAno", separarPorAno_);
  ini.WriteBool(s, "SepararPorMes", separarPorMes_);
  ini.WriteBool(s, "SepararPorDia", separarPorDia_);
  ini.WriteString(s, "Download.PathDownload", downloadDFe_.PathDownload);
  ini.WriteBool(s, "Download.SepararPorNome", downloadDFe_.SepararPorNome);
}

void TArquivosConf::LerIni(TIniFile& ini) {
  const std::string s = root_.SessaoIni();
  if (s.empty()) return;
  SetPathSalvar(ini.ReadString(s, "PathSalvar", pathSalvar_));
  SetPathSchemas(ini.ReadString(s, "PathSchemas", pathSchemas_));
  SetIniServicos(ini.ReadString(s, "IniServicos", iniServicos_));
  SetSalvar(ini.ReadBool(s, "SalvarArq", salvar_));
  SetAdicionarLiteral(ini.ReadBool(s, "AdicionarLiteral", adicionarLiteral_));
  SetSepararPorCNPJ(ini.ReadBool(s, "SepararPorCNPJ", separarPorCNPJ_));
  SetSepararPorIE(ini.ReadBool(s, "SepararPorIE", separarPorIE_));
  SetSepararPorModelo(ini.ReadBool(s, "SepararPorModelo", separarPorModelo_));
  SetSepararPorAno(ini.ReadBool(s, "SepararPorAno", separarPorAno_));
  // Month before day: the day alone must not switch the month back off.
  const bool mes = ini.ReadBool(s, "SepararPorMes", separarPorMes_);
  // Both flags are read before either setter runs. SetSepararPorMes(false) clears separarPorDia_,
  // which serves here as the default for an absent key, so a later read would lose the current day
  // setting.
  const bool dia = ini.ReadBool(s, "SepararPorDia", separarPorDia_);
  SetSepararPorMes(mes);
  // A file with the month off and the day on ends with both on, because the day brings its month
  // along.
  SetSepararPorDia(dia);
  const std::string download = rtl::Trim(ini.ReadString(s, "Download.PathDownload", downloadDFe_.PathDownload));
  // Mapped here by hand because PathDownload is a plain field without a setter that would do it.
  downloadDFe_.PathDownload = download.empty() ? download : rtl::MapWindowsPath(download);
  downloadDFe_.SepararPorNome = ini.ReadBool(s, "Download.SepararPorNome", downloadDFe_.SepararPorNome);
}

// Starts from the base folder, adds one level for each item of the order list, creates the result
// and returns it with a trailing delimiter. A level whose text is empty is left out. It is not
// const: the first call may fill the order list.
std::string TArquivosConf::GetPath(std::string_view APath, std::string_view ALiteral, std::string_view CNPJ,
                                   std::string_view IE, TDateTime Data, std::string_view ModeloDescr) {
  std::string dir = rtl::Trim(APath).empty() ? PathSalvar() : ComBarraFinal(std::string(APath));

  // The flags build the list only while it is empty, in the fixed order CNPJ, IE, model, date,
  // literal. A list that was set by the caller or built by an earlier call is used as it stands.
  if (ordenacaoPath_.Count() == 0) {
    if (separarPorCNPJ_) ordenacaoPath_.Add().Item = TTagOrdenacaoPath::opCNPJ;
    if (separarPorIE_) ordenacaoPath_.Add().Item = TTagOrdenacaoPath::opIE;
    if (separarPorModelo_) ordenacaoPath_.Add().Item = TTagOrdenacaoPath::opModelo;
    if (separarPorAno_ || separarPorMes_ || separarPorDia_) ordenacaoPath_.Add().Item = TTagOrdenacaoPath::opData;
    if (adicionarLiteral_) ordenacaoPath_.Add().Item = TTagOrdenacaoPath::opLiteral;
  }

  auto anexar = [&dir](std::string_view parte) {
    // Skipping empty parts avoids doubled delimiters when, for instance, no IE is known.
    if (parte.empty()) return;
    dir = rtl::IncludeTrailingPathDelimiter(dir) + std::string(parte);
  };

  for (int i = 0; i < ordenacaoPath_.Count(); ++i) {
    switch (ordenacaoPath_.Items(i).Item) {
      case TTagOrdenacaoPath::opCNPJ: {
        std::string d = ApenasDigitos(CNPJ);
        // Without a CNPJ from the caller the one of the owner's certificate is used; if that has
        // no digits either, the level disappears.
        if (d.empty() && root_.Owner()) d = ApenasDigitos(root_.Owner()->SSLCertCNPJ());
        anexar(d);
        break;
      }
      case TTagOrdenacaoPath::opModelo: {
        std::string m(ModeloDescr);
        // An empty description falls back to the owner's model name. The download methods pass an
        // empty one and so depend on this.
        if (m.empty() && root_.Owner()) m = root_.Owner()->GetNomeModeloDFe();
        anexar(m);
        break;
      }
      case TTagOrdenacaoPath::opData: {
        // A zero date means "not given" and stands for the present moment, so documents without a
        // date are filed under today.
        const TDateTime d = Data == 0 ? rtl::Now() : Data;
        // The item opData only says where the date goes; the flags still decide its shape. Year,
        // month and day give yyyy/mm/dd, and a year alone gives yyyy.
        if (separarPorAno_) {
          anexar(rtl::FormatDateTime("yyyy", d));
          if (separarPorMes_) {
            anexar(rtl::FormatDateTime("mm", d));
            if (separarPorDia_) anexar(rtl::FormatDateTime("dd", d));
          }
        } else if (separarPorMes_) {
          // Without a year level the month folder carries the year in its name, as yyyymm, so the
          // same month of two years does not share a folder. The day becomes a level below it.
          anexar(rtl::FormatDateTime("yyyymm", d));
          if (separarPorDia_) anexar(rtl::FormatDateTime("dd", d));
        }
        break;
      }
      case TTagOrdenacaoPath::opLiteral: {
        const std::string lit(ALiteral);
        const std::string semBarra = rtl::ExcludeTrailingPathDelimiter(dir);
        // Checks whether the path built so far already ends with the literal: with "Down", a base
        // of "/docs/Down/" is left alone, while "/docs/" becomes "/docs/Down". The size test comes
        // first so that the subtraction cannot wrap around.
        const bool terminaCom = semBarra.size() >= lit.size() && semBarra.compare(semBarra.size() - lit.size(), lit.size(), lit) == 0;
        if (!lit.empty() && !terminaCom) anexar(lit);
        break;
      }
      case TTagOrdenacaoPath::opIE: anexar(ApenasDigitos(IE)); break;
      case TTagOrdenacaoPath::opNenhum: break;
    }
  }
  dir = rtl::IncludeTrailingPathDelimiter(dir);
  // The folder is created only if it is missing. A failure raises the error with the path, so
  // callers never receive a folder that could not be made.
  if (!rtl::DirectoryExists(dir) && !rtl::ForceDirectories(dir))
    throw EROReVIzException("Não foi possível criar a pasta " + dir);
  return dir;
}

std::string TArquivosConf::GetPathDownload(std::string_view xNome, std::string_view CNPJ, std::string_view IE,
                                           TDateTime Data) {
  // The default is stored in the field, so later calls start from the same folder and GravarIni
  // writes it.
  if (downloadDFe_.PathDownload.empty()) downloadDFe_.PathDownload = PathSalvar();
  std::string base = downloadDFe_.PathDownload;
  const std::string nome = LetrasEDigitos(xNome);
  // The sender's name becomes a level of its own after filtering: with base "/d/", "Loja 1" gives
  // "/d/Loja1". A name with no usable character adds nothing.
  if (downloadDFe_.SepararPorNome && !nome.empty()) base = rtl::IncludeTrailingPathDelimiter(base) + nome;
  // "Down" is only offered as the literal; it becomes a folder when the order list contains
  // opLiteral.
  return GetPath(base, "Down", CNPJ, IE, Data, "");
}

std::string TArquivosConf::GetPathDownloadEvento(TdfTpEvento tipoEvento, std::string_view xNome, std::string_view CNPJ,
                                                 std::string_view IE, TDateTime Data) {
  if (downloadDFe_.PathDownload.empty()) downloadDFe_.PathDownload = PathSalvar();
  std::string base = downloadDFe_.PathDownload;
  const std::string nome = LetrasEDigitos(xNome);
  if (downloadDFe_.SepararPorNome && !nome.empty()) base = rtl::IncludeTrailingPathDelimiter(base) + nome;
  // GetPath has already created this folder and returns it with a trailing delimiter, which the
  // event folder added below depends on.
  std::string dir = GetPath(base, "Evento", CNPJ, IE, Data, "");
  const std::string pasta = LetrasEDigitos(TpEventoToNome(tipoEvento));
  // The event's own folder is tied to the same flag as the literal, so with it off the events stay
  // directly in the folder from GetPath.
  if (adicionarLiteral_ && !pasta.empty()) {
    dir = rtl::IncludeTrailingPathDelimiter(dir + pasta);
    // The extra level was added after GetPath did its work, so it has to be created here as well.
    if (!rtl::DirectoryExists(dir) && !rtl::ForceDirectories(dir))
      throw EROReVIzException("Não foi possível criar a pasta " + dir);
  }
  return dir;
}

// ---------------------------------------------------------------------------------------------
// TRespTecConf

void TRespTecConf::Assign(const TRespTecConf& s) {
  if (&s == this) return;
  SetIdCSRT(s.IdCSRT());
  SetCSRT(s.CSRT());
}

void TRespTecConf::GravarIni(TIniFile& ini) const {
  const std::string& s = root_.SessaoIni();
  // This group has no shared keys: without a session name nothing of it is written or read.
  if (s.empty()) return;
  ini.WriteInteger(s, "IdCSRT", idCSRT_);
  ini.WriteString(s, "CSRT", root_.ProtegerSegredo(csrt_));
}

void TRespTecConf::LerIni(TIniFile& ini) {
  const std::string s = root_.SessaoIni();
  if (s.empty()) return;
  SetIdCSRT(ini.ReadInteger(s, "IdCSRT", idCSRT_));
  // An absent CSRT keeps the one in memory. Reading it can raise an error when the stored value is
  // protected but does not hold valid Base64 inside.
  if (ini.ValueExists(s, "CSRT")) SetCSRT(root_.LerSegredo(ini.ReadString(s, "CSRT", "")));
}

// ---------------------------------------------------------------------------------------------
// TConfiguracoes

TConfiguracoes::TConfiguracoes(TConfiguracoesDono* AOwner) : owner_(AOwner) {}

TConfiguracoes::~TConfiguracoes() = default;

TGeralConf& TConfiguracoes::Geral() {
  // Built on the first call, so the constructor creates no group. The other four getters work
  // alike, each through its own Criar method, and every group receives this object as its root.
  if (!geral_) geral_ = CriarGeralConf();
  return *geral_;
}
TWebServicesConf& TConfiguracoes::WebServices() {
  if (!webServices_) webServices_ = CriarWebServicesConf();
  return *webServices_;
}
TCertificadosConf& TConfiguracoes::Certificados() {
  if (!certificados_) certificados_ = CriarCertificadosConf();
  return *certificados_;
}
TArquivosConf& TConfiguracoes::Arquivos() {
  if (!arquivos_) arquivos_ = CriarArquivosConf();
  return *arquivos_;
}
TRespTecConf& TConfiguracoes::RespTec() {
  if (!respTec_) respTec_ = CriarRespTecConf();
  return *respTec_;
}

std::unique_ptr<TGeralConf> TConfiguracoes::CriarGeralConf() { return std::make_unique<TGeralConf>(*this); }
std::unique_ptr<TWebServicesConf> TConfiguracoes::CriarWebServicesConf() {
  return std::make_unique<TWebServicesConf>(*this);
}
std::unique_ptr<TCertificadosConf> TConfiguracoes::CriarCertificadosConf() {
  return std::make_unique<TCertificadosConf>(*this);
}
std::unique_ptr<TArquivosConf> TConfiguracoes::CriarArquivosConf() { return std::make_unique<TArquivosConf>(*this); }
std::unique_ptr<TRespTecConf> TConfiguracoes::CriarRespTecConf() { return std::make_unique<TRespTecConf>(*this); }

platform::os::SecretProtection& TConfiguracoes::ProtecaoSegredos() const {
  // A protection set on this object goes before the platform's default. Writing and reading both
  // pass here, so a file has to be read with a protection able to open what the writing one made.
  return protecao_ ? *protecao_ : *platform::os::SecretProtection::Default();
}

void TConfiguracoes::Assign(const TConfiguracoes& s) {
  if (&s == this) return;
  // Only the contents of the five groups are copied; the owner, protecao_ and chaveCryptINI_ of
  // this object stay. Since the groups use their setters, this object's owner hears of the new
  // values.
  Geral().Assign(s.Geral());
  WebServices().Assign(s.WebServices());
  Certificados().Assign(s.Certificados());
  Arquivos().Assign(s.Arquivos());
  RespTec().Assign(s.RespTec());
}

void TConfiguracoes::GravarIni(TIniFile& ini) const {
  // The certificate, its password, the proxy password and the CSRT go into this file.
  ini.SetPrivate(true);
  Geral().GravarIni(ini);
  WebServices().GravarIni(ini);
  Certificados().GravarIni(ini);
  Arquivos().GravarIni(ini);
  RespTec().GravarIni(ini);
}

void TConfiguracoes::LerIni(TIniFile& ini) {
  // The groups read one after another with no way back: if one raises an error, such as a
  // protected value that cannot be read, the groups before it keep their new values.
  Geral().LerIni(ini);
  WebServices().LerIni(ini);
  Certificados().LerIni(ini);
  Arquivos().LerIni(ini);
  RespTec().LerIni(ini);
}

void TConfiguracoes::LerParams(const std::string& NomeArqParams) {
  std::string dados;
  // Unlike TWebServicesConf::LerParams, a file that is missing or unreadable is an error here and
  // not a reason to use another source.
  if (!rtl::FileExists(NomeArqParams) || !rtl::LoadFileBytes(NomeArqParams, dados))
    throw EROReVIzException("Arquivo de Parâmetro não encontrado: " + NomeArqParams);
  // Replaces the whole parameter list; lines loaded earlier are not kept.
  WebServices().Params() = rtl::SplitLines(dados);
}

std::string TConfiguracoes::ProtegerSegredo(const std::string& plain) const {
  // An empty secret is stored as an empty value and not as a protected one, so LerSegredo gives
  // empty back without calling the protection.
  if (plain.empty()) return {};
  // Binary values (a PFX) go as Base64 inside the protected form so that the settings file
  // stays text.
  return ProtecaoSegredos().Protect(Base64(plain));
}

std::string TConfiguracoes::LerSegredo(const std::string& stored) const {
  if (stored.empty()) return {};
  // Three stored forms are accepted, and the protected one is tested first because it can be
  // recognised by itself. The values read from the two older forms take the protected form at the
  // next GravarIni.
  if (platform::os::SecretProtection::IsProtected(stored)) {
    const std::string b64 = ProtecaoSegredos().Unprotect(stored);
    std::string dados;
    // ProtegerSegredo puts Base64 inside the protected form, so anything else here is an error and
    // is not passed on as a secret.
    if (!DeBase64(b64, dados)) throw EROReVIzException("Valor protegido inválido nas configurações");
    return dados;
  }
  std::string dados;
  // The keyed form is tried only when a key is set and the text decodes as Base64; otherwise the
  // value is taken below as written in clear.
  if (!chaveCryptINI_.empty() && DeBase64(stored, dados)) return Embaralhar(dados, chaveCryptINI_);
  return stored;
}

}  // namespace edoc::frame
