/*
 * Keeps, copies and stores the NF-e settings. Assign and LerIni go through the same setters as
 * calling code, so a value from another object or from an INI file is normalised by the same
 * rules. Each group first lets its frame base class handle the shared fields, then adds its own in
 * the section named by the root settings, and adds nothing when that name is empty. The folder
 * methods pass the stored roots to the frame's GetPath, and the root class supplies both groups
 * through its factory methods.
 */
#include "edoc/nfe-services/TConfiguracoesNFe.h"

#include "edoc/nfe-services/DUZaZIvServicos.h"
#include "edoc/nfe/EDUZaZIvException.h"
#include "platform/rtl/Paths.h"
#include "platform/rtl/SysUtils.h"

namespace edoc::nfe_services {

namespace rtl = platform::rtl;

namespace {

// Enumerations are stored in the INI form as these numbers, so reordering enumerators changes the
// meaning of files already written.
template <class E>
int Ordinal(E v) {
  return static_cast<int>(v);
}

// The stored ordinal when it names a value of the enumeration, else the current value.
template <class E>
E DeOrdinal(int ordinal, E atual, E ultimo) {
  // The test relies on enumerators running from 0 to ultimo without gaps: -1 or one past ultimo
  // keeps atual. An enumerator added after ultimo is refused on reading until the callers pass the
  // new last value.
  return ordinal >= 0 && ordinal <= Ordinal(ultimo) ? static_cast<E>(ordinal) : atual;
}

// Empty skips the mapping because it is a setting in its own right, and a text of blanks counts as
// empty.
std::string Caminho(std::string_view v) {
  const std::string t = rtl::Trim(v);
  return t.empty() ? t : rtl::MapWindowsPath(t);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// TGeralConfNFe

void TGeralConfNFe::SetModeloDF(TdfModeloDF v) {
  modeloDF_ = v;
  // The numeric code is derived only here, which keeps both fields in step; write modeloDF_
  // through this setter.
  modeloDFCodigo_ = rtl::StrToIntDef(nfe::ModeloDFToStr(v), 55);
}

void TGeralConfNFe::SetIdCSC(std::string_view v) {
  // An unchanged value returns before any normalising, so an id that was never set stays empty
  // when empty is assigned to it. Over an existing "000001", an empty text gives "000000".
  if (v == idCSC_) return;
  const std::string t = rtl::Trim(v);
  int64_t numero = 0;
  // A negative number also becomes 0, as its sign would otherwise end up inside the zero padding.
  if (!rtl::TryStrToInt64(t, numero) || numero < 0) numero = 0;
  const std::string digitos = std::to_string(numero);
  // Must precede the padding, where 6 minus a larger size would wrap round as an unsigned value.
  // "12" gets four zeros and becomes "000012"; "1234567" raises and leaves the stored id as it
  // was.
  if (digitos.size() > 6)
    throw nfe::EDUZaZIvException("Identificador do CSC inválido: \"" + t + "\" tem mais de 6 dígitos");
  idCSC_ = std::string(6 - digitos.size(), '0') + digitos;
}

void TGeralConfNFe::SetCSC(std::string_view v) {
  if (v == csc_) return;
  csc_ = rtl::Trim(v);
}

void TGeralConfNFe::Assign(const frame::TGeralConf& source) {
  if (&source == this) return;
  TGeralConf::Assign(source);
  const auto* s = dynamic_cast<const TGeralConfNFe*>(&source);
  // A source of another settings type hands over only the fields of the frame's base class.
  if (!s) return;
  SetModeloDF(s->ModeloDF());
  SetVersaoDF(s->VersaoDF());
  SetAtualizarXMLCancelado(s->AtualizarXMLCancelado());
  SetIdCSC(s->IdCSC());
  SetCSC(s->CSC());
  SetVersaoQRCode(s->VersaoQRCode());
  SetCamposFatObrigatorios(s->CamposFatObrigatorios());
  SetForcarGerarTagRejeicao938(s->ForcarGerarTagRejeicao938());
}

void TGeralConfNFe::GravarIni(TIniFile& ini) const {
  TGeralConf::GravarIni(ini);
  const std::string& s = root_.SessaoIni();
  if (s.empty()) return;
  ini.WriteString(s, "IdCSC", idCSC_);
  // The code goes through ProtegerSegredo here and LerSegredo in LerIni; the two calls must stay
  // paired.
  ini.WriteString(s, "CSC", root_.ProtegerSegredo(csc_));
  ini.WriteInteger(s, "ModeloDF", Ordinal(modeloDF_));
  ini.WriteInteger(s, "VersaoDF", Ordinal(versaoDF_));
  ini.WriteBool(s, "AtualizarXMLCancelado", atualizarXMLCancelado_);
  ini.WriteInteger(s, "VersaoQRCode", Ordinal(versaoQRCode_));
  ini.WriteBool(s, "CamposFatObrigatorios", camposFatObrigatorios_);
  // The key differs from the property's name; LerIni reads the same key, so a rename must cover
  // both and would ignore values already stored.
  ini.WriteInteger(s, "TagNT2018005", Ordinal(forcarGerarTagRejeicao938_));
}

void TGeralConfNFe::LerIni(TIniFile& ini) {
  TGeralConf::LerIni(ini);
  const std::string s = root_.SessaoIni();
  if (s.empty()) return;
  // The current value is the default here and in the reads below, so a missing key changes
  // nothing. An id of more than six digits raises at this point, after the base group was read and
  // before the settings below.
  SetIdCSC(ini.ReadString(s, "IdCSC", idCSC_));
  // The current CSC is plain text and cannot serve as a default that LerSegredo would then decode,
  // so a missing key is tested for instead.
  if (ini.ValueExists(s, "CSC")) SetCSC(root_.LerSegredo(ini.ReadString(s, "CSC", "")));
  SetModeloDF(DeOrdinal(ini.ReadInteger(s, "ModeloDF", Ordinal(modeloDF_)), modeloDF_, TdfModeloDF::moNFCe));
  SetVersaoDF(DeOrdinal(ini.ReadInteger(s, "VersaoDF", Ordinal(versaoDF_)), versaoDF_, TdfVersaoDF::ve400));
  SetAtualizarXMLCancelado(ini.ReadBool(s, "AtualizarXMLCancelado", atualizarXMLCancelado_));
  SetVersaoQRCode(DeOrdinal(ini.ReadInteger(s, "VersaoQRCode", Ordinal(versaoQRCode_)), versaoQRCode_,
                            TdfVersaoQrCode::veqr200));
  SetCamposFatObrigatorios(ini.ReadBool(s, "CamposFatObrigatorios", camposFatObrigatorios_));
  SetForcarGerarTagRejeicao938(DeOrdinal(ini.ReadInteger(s, "TagNT2018005", Ordinal(forcarGerarTagRejeicao938_)),
                                         forcarGerarTagRejeicao938_, TForcarGeracaoTag::fgtSempre));
}

// ---------------------------------------------------------------------------------------------
// TArquivosConfNFe

void TArquivosConfNFe::SetPathNFe(std::string_view v) { pathNFe_ = Caminho(v); }
void TArquivosConfNFe::SetPathInu(std::string_view v) { pathInu_ = Caminho(v); }
void TArquivosConfNFe::SetPathEvento(std::string_view v) { pathEvento_ = Caminho(v); }
void TArquivosConfNFe::SetPathArquivoMunicipios(std::string_view v) { pathArquivoMunicipios_ = Caminho(v); }

// Follows the same pattern as the general group: base fields first, then the NF-e ones when the
// source has them.
void TArquivosConfNFe::Assign(const frame::TArquivosConf& source) {
  if (&source == this) return;
  TArquivosConf::Assign(source);
  const auto* s = dynamic_cast<const TArquivosConfNFe*>(&source);
  if (!s) return;
  SetEmissaoPathNFe(s->EmissaoPathNFe());
  SetSalvarEvento(s->SalvarEvento());
  SetSalvarApenasNFeProcessadas(s->SalvarApenasNFeProcessadas());
  SetNormatizarMunicipios(s->NormatizarMunicipios());
  SetPathNFe(s->PathNFe());
  SetPathInu(s->PathInu());
  SetPathEvento(s->PathEvento());
  SetPathArquivoMunicipios(s->PathArquivoMunicipios());
}

void TArquivosConfNFe::GravarIni(TIniFile& ini) const {
  TArquivosConf::GravarIni(ini);
  const std::string& s = root_.SessaoIni();
  if (s.empty()) return;
  ini.WriteBool(s, "SalvarEvento", salvarEvento_);
  ini.WriteBool(s, "SalvarApenasNFeProcessadas", salvarApenasNFeProcessadas_);
  ini.WriteBool(s, "EmissaoPathNFe", emissaoPathNFe_);
  ini.WriteBool(s, "NormatizarMunicipios", normatizarMunicipios_);
  ini.WriteString(s, "PathNFe", pathNFe_);
  ini.WriteString(s, "PathInu", pathInu_);
  ini.WriteString(s, "PathEvento", pathEvento_);
  ini.WriteString(s, "PathArquivoMunicipios", pathArquivoMunicipios_);
}

void TArquivosConfNFe::LerIni(TIniFile& ini) {
  TArquivosConf::LerIni(ini);
  const std::string s = root_.SessaoIni();
  if (s.empty()) return;
  SetSalvarEvento(ini.ReadBool(s, "SalvarEvento", salvarEvento_));
  SetSalvarApenasNFeProcessadas(ini.ReadBool(s, "SalvarApenasNFeProcessadas", salvarApenasNFeProcessadas_));
  SetEmissaoPathNFe(ini.ReadBool(s, "EmissaoPathNFe", emissaoPathNFe_));
  SetNormatizarMunicipios(ini.ReadBool(s, "NormatizarMunicipios", normatizarMunicipios_));
  SetPathNFe(ini.ReadString(s, "PathNFe", pathNFe_));
  SetPathInu(ini.ReadString(s, "PathInu", pathInu_));
  SetPathEvento(ini.ReadString(s, "PathEvento", pathEvento_));
  SetPathArquivoMunicipios(ini.ReadString(s, "PathArquivoMunicipios", pathArquivoMunicipios_));
}

std::string TArquivosConfNFe::GetPathNFe(TDateTime Data, std::string_view CNPJ, std::string_view IE, int modelo) {
  std::string nome;
  switch (modelo) {
    case 0:
      // The owner's name follows its current model; without an owner, or when it answers with an
      // empty name, the folder is "NFe".
      nome = root_.Owner() ? root_.Owner()->GetNomeModeloDFe() : std::string("NFe");
      if (nome.empty()) nome = "NFe";
      break;
    case 55: nome = "NFe"; break;
    case 65: nome = "NFCe"; break;
    default: break;
  }
  // The name serves both as folder literal and as model description: 65 passes "NFCe" twice, and
  // an unlisted model such as 57 passes two empty texts.
  return GetPath(pathNFe_, nome, CNPJ, IE, Data, nome);
}

std::string TArquivosConfNFe::GetPathInu(std::string_view CNPJ, std::string_view IE) {
  return GetPath(pathInu_, "Inu", CNPJ, IE, 0, "");
}

std::string TArquivosConfNFe::GetPathEvento(TdfTpEvento tipoEvento, std::string_view CNPJ, std::string_view IE,
                                            TDateTime Data) {
  std::string dir = GetPath(pathEvento_, "Evento", CNPJ, IE, Data, "");
  const std::string pasta = frame::TpEventoToNome(tipoEvento);
  if (AdicionarLiteral() && !pasta.empty()) {
    // Appending the name directly relies on GetPath ending its result with a delimiter.
    dir = rtl::IncludeTrailingPathDelimiter(dir + pasta);
    // Creation is tried only for a missing folder, and a failure raises here instead of returning
    // a path that does not exist.
    if (!rtl::DirectoryExists(dir) && !rtl::ForceDirectories(dir))
      throw frame::EROReVIzException("Não foi possível criar a pasta " + dir);
  }
  return dir;
}

// ---------------------------------------------------------------------------------------------
// TConfiguracoesNFe

TConfiguracoesNFe::TConfiguracoesNFe(frame::TConfiguracoesDono* AOwner) : TConfiguracoes(AOwner) {
  RegistrarServicosInterno();
  // The groups' INI methods skip their own keys while the section name is empty, so it is set on
  // construction.
  SetSessaoIni("NFe");
  WebServices().SetResourceName("DUZaZIvServicos");
}

// Geral() casts to TGeralConfNFe without a check, so this must return that type or one derived
// from it. The same holds for CriarArquivosConf and Arquivos().
std::unique_ptr<frame::TGeralConf> TConfiguracoesNFe::CriarGeralConf() {
  return std::make_unique<TGeralConfNFe>(*this);
}

std::unique_ptr<frame::TArquivosConf> TConfiguracoesNFe::CriarArquivosConf() {
  return std::make_unique<TArquivosConfNFe>(*this);
}

}  // namespace edoc::nfe_services
