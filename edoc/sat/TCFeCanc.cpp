// The cancellation CF-e model, its writer and its reader.
#include "edoc/sat/TCFeCanc.h"

#include <cmath>

#include "edoc/frame/TGerador.h"
#include "edoc/frame/TLeitor.h"
#include "edoc/frame/dfAuxiliar.h"
#include "edoc/sat/CFeEscrita.h"
#include "edoc/sat/CFeLeitura.h"
#include "edoc/sat/TCFeCancR.h"
#include "edoc/sat/TCFeCancW.h"

namespace edoc::sat::cfecanc {

using frame::TdfTipoCampo;
using frame::TGerador;
using frame::Variant;
using enum frame::TdfTipoCampo;

namespace {

// The version in hundredths (0.07 is 7), so that comparisons do not depend on binary fractions.
long Centesimos(double versao) { return std::isfinite(versao) ? std::lround(versao * 100) : 0; }

}  // namespace

// A new model starts in the state Clear leaves, so a fresh object and a reused one behave alike.
TCFeCanc::TCFeCanc() { Clear(); }

TCFeCanc::~TCFeCanc() = default;

// Assigning a model to itself returns at once, before the two helpers copy the text and the
// options that live in the base class.
void TCFeCanc::Assign(const TCFeCanc& origem) {
  if (&origem == this) return;
  CopiarXML(origem);
  CopiarOpcoes(origem);
  infCFe = origem.infCFe;
  ide = origem.ide;
  Emit = origem.Emit;
  Dest = origem.Dest;
  Total = origem.Total;
  InfAdic = origem.InfAdic;
  signature.Assign(origem.signature);
}

void TCFeCanc::Clear() {
  infCFe.Clear();
  ide.Clear();
  Emit.Clear();
  ClearSessao();
}

// infCFe and Emit are not touched here, so the key, chCanc, the version and the emitter outlive
// this call; Clear resets those as well.
void TCFeCanc::ClearSessao() {
  LimparXML();
  ide.ClearSessao();
  Dest.Clear();
  Total.Clear();
  InfAdic.Clear();
  signature.Clear();
}

// Each call builds its own writer. The options must reach the generator before GerarXml, which
// already consults IdentarXML when it writes the declaration. The XML is returned whether or not
// alerts were raised.
std::string TCFeCanc::Escrever(bool ApenasTagsAplicacao) {
  TCFeCancW w(*this);
  AplicarOpcoes(w.Gerador());
  w.GerarXml(ApenasTagsAplicacao);
  return w.Gerador().ArquivoFormatoXML;
}

// LerXml clears the model before it reads, so an exception halfway would leave it partly filled;
// going through this helper is what lets the earlier content come back.
void TCFeCanc::Ler(const std::string& texto) { LerDesfazendoEmErro<TCFeCancR>(*this, texto); }

// ---- writer ----

TCFeCancW::TCFeCancW(TCFeCanc& AOwner) : canc_(AOwner), gerador_(std::make_unique<TGerador>()) {
  // Set once for the writer's life: GerarXml resets the generator's texts, alerts and levels on
  // each run but not this list.
  gerador_->IgnorarTagNivel = "|?xml version|CFeCanc xmlns|infCFe versao|infCFe chCanc|obsFisco|";
}

TCFeCancW::~TCFeCancW() = default;

// Any non-digits in the key are dropped. An empty ID gives just "-can-cfe.xml", so the name
// identifies a document only once the key is filled in.
std::string TCFeCancW::ObterNomeArquivo() const { return frame::ApenasDigitos(canc_.infCFe.ID) + "-can-cfe.xml"; }

bool TCFeCancW::GerarXml(bool ApenasTagsAplicacao) {
  const bool completo = !ApenasTagsAplicacao;
  TGerador& g = *gerador_;
  // One writer may generate several times. Alerts left from an earlier run would turn the result
  // of this one to false.
  g.ArquivoFormatoTXT.clear();
  g.LayoutArquivoTXT.clear();
  g.ListaDeAlertas.clear();
  g.TagNivel.clear();
  g.Opcoes.NivelIdentacao = 0;
  g.ArquivoFormatoXML = std::string(escrita::kDeclaracaoXML) + (g.Opcoes.IdentarXML ? "\r\n" : "");

  const TInfCFe& inf = canc_.infCFe;
  // The position is taken before the root group opens and is handed to FecharComAssinatura at the
  // end, so this call has to stay ahead of the "CFeCanc" group.
  const std::size_t inicio = escrita::AbrirDocumento(g, canc_);
  g.wGrupo("CFeCanc");
  // The attributes are part of the group name given to wGrupo. The application form carries chCanc
  // alone; versao and Id belong to the complete form.
  std::string tag = "infCFe";
  if (completo) {
    tag += " versao=\"" + escrita::VersaoXML(inf.versao) + "\"";
    // ID is held without its prefix, so "CFe" is added here; an empty key gives Id="" and not a
    // lone "CFe". chCanc already includes the prefix and is written as it stands.
    tag += " Id=\"" + (inf.ID.empty() ? std::string() : "CFe" + escrita::AtributoXML(inf.ID)) + "\"";
  }
  tag += " chCanc=\"" + escrita::AtributoXML(inf.chCanc) + "\"";
  g.wGrupo(tag, "A01");
  if (completo) {
    // These come ahead of the ide group, which has a dEmi and hEmi of its own. LerXml relies on
    // that order to tell the two pairs apart.
    g.wCampo(tcDatCFe, "A07", "dEmi", 8, 8, 0, Variant::Data(inf.dEmi()), "Data de emissão");
    g.wCampo(tcHorCFe, "A08", "hEmi", 6, 6, 0, Variant::Data(inf.hEmi()), "Hora de emissão");
  }
  GerarIde(completo);
  GerarEmit(completo);

  g.wGrupo("dest", "E01");
  // The buyer goes into the application form only below layout 0.07: 0.06 gives 6 and is written,
  // 0.07 gives 7 and is not. An unset version counts as 0, so it is written too. The dest group
  // itself appears in every case.
  if (Centesimos(inf.versao) < 7 || completo) g.wCampoCNPJCPF("E02", "E03", canc_.Dest.CNPJCPF, false, true);
  g.wGrupo("/dest");

  g.wGrupo("total", "W01");
  if (completo) g.wCampo(tcDe2, "W11", "vCFe", 1, 15, 1, canc_.Total.vCFe, "Total do cupom");
  g.wGrupo("/total");

  // With observations present, the application form still gets the infAdic group, but empty. In
  // the complete form the field identifier depends on the layout: 0.08 gives 8 and selects "ZA02",
  // 0.07 selects "Z04".
  if (canc_.InfAdic.obsFisco.Count() > 0) {
    g.wGrupo("infAdic", "Z01");
    if (completo)
      escrita::EscreverObsFisco(g, canc_.InfAdic.obsFisco, "Z03", Centesimos(inf.versao) >= 8 ? "ZA02" : "Z04", "Z05");
    g.wGrupo("/infAdic");
  }

  g.wGrupo("/infCFe");
  // The application form is what the device signs: it never carries a signature.
  escrita::FecharComAssinatura(g, canc_, canc_.signature, inf.ID,
                               completo && escrita::GerarAssinatura(opcoes_.GerarTagAssinatura, canc_.signature),
                               "CFeCanc", inicio);
  return g.ListaDeAlertas.empty();
}

// The application form keeps only CNPJ, signAC and numeroCaixa; the other fields of ide are
// written in the complete form alone.
void TCFeCancW::GerarIde(bool completo) {
  TGerador& g = *gerador_;
  const Tide& ide = canc_.ide;
  g.wGrupo("ide", "B01");
  if (completo) {
    g.wCampo(tcInt, "B02", "cUF", 2, 2, 1, ide.cUF, "Código da UF");
    // Two digits do not make a valid UF code, so the code is checked on its own. The field is
    // already written by then; a bad code only adds an alert.
    if (!frame::ValidarCodigoUF(ide.cUF)) g.wAlerta("B02", "cUF", "Código da UF", "Conteúdo inválido");
    g.wCampo(tcStr, "B03", "cNF", 6, 6, 1, frame::NumeroComZeros(ide.cNF, 6), "Código numérico");
    g.wCampo(tcInt, "B04", "mod", 2, 2, 1, ide.modelo, "Modelo");
    g.wCampo(tcInt, "B05", "nserieSAT", 9, 9, 1, ide.nserieSAT, "Número de série do SAT");
    g.wCampo(tcInt, "B06", "nCFe", 6, 6, 1, frame::NumeroComZeros(ide.nCFe, 6), "Número do cupom");
    g.wCampo(tcDatCFe, "B07", "dEmi", 8, 8, 1, Variant::Data(ide.dEmi()), "Data de emissão");
    g.wCampo(tcHorCFe, "B08", "hEmi", 6, 6, 0, Variant::Data(ide.hEmi()), "Hora de emissão");
    g.wCampo(tcInt, "B09", "cDV", 1, 1, 1, ide.cDV, "Dígito verificador");
  }
  g.wCampoCNPJCPF("B10", "B10", ide.CNPJ, true, true);
  g.wCampo(tcStr, "B11", "signAC", 1, 344, 1, ide.signAC, "Assinatura do aplicativo");
  if (completo)
    g.wCampo(tcStr, "B12", "assinaturaQRCODE", 344, 344, 1, ide.assinaturaQRCODE, "Assinatura do QR Code");
  g.wCampo(tcInt, "B13", "numeroCaixa", 3, 3, 1, ide.numeroCaixa, "Número do caixa");
  g.wGrupo("/ide");
}

// In the application form this leaves an emit group with nothing in it.
void TCFeCancW::GerarEmit(bool completo) {
  TGerador& g = *gerador_;
  const TEmit& e = canc_.Emit;
  g.wGrupo("emit", "C01");
  if (completo) {
    g.wCampoCNPJCPF("C02", "C02", e.CNPJ, true, true);
    g.wCampo(tcStr, "C03", "xNome", 1, 60, 1, e.xNome, "Razão social");
    g.wCampo(tcStr, "C04", "xFant", 1, 60, 0, e.xFant, "Nome fantasia");
    escrita::EscreverEnderEmit(g, e.EnderEmit, opcoes_.AjustarTagNro, 1);
    g.wCampo(tcStrOrig, "C12", "IE", 2, 14, 1, escrita::IEComBrancos(e.IE), "Inscrição estadual");
    g.wCampo(tcStr, "C13", "IM", 1, 15, 0, e.IM, "Inscrição municipal");
  }
  g.wGrupo("/emit");
}

// ---- reader ----

TCFeCancR::TCFeCancR(TCFeCanc& AOwner) : canc_(AOwner), leitor_(std::make_unique<frame::TLeitor>()) {}

TCFeCancR::~TCFeCancR() = default;

// Each rExtrai call selects the group that the look-ups after it search, so a group's fields must
// be read before the next one is extracted. An absent group is skipped and keeps the values Clear
// gave it.
bool TCFeCancR::LerXml() {
  using leitura::Inteiro;
  using leitura::Moeda;
  using leitura::Texto;
  frame::TLeitor& l = *leitor_;
  canc_.Clear();

  if (!l.rExtrai(1, "infCFe").empty()) {
    TInfCFe& inf = canc_.infCFe;
    inf.ID = leitura::ChaveDoId(l.rAtributo("Id").AsString());
    double v = 0;
    // A missing or unreadable version becomes 0, which the writer treats as older than 0.07.
    inf.versao = leitura::AtributoDecimal(l, "versao", v) ? v : 0;
    inf.chCanc = l.rAtributo("chCanc").AsString();
    // The first date and time of infCFe, which come before ide.
    inf.SetDataHoraEmissao(leitura::DataHora(l, "dEmi", "hEmi"));
  }
  if (!l.rExtrai(1, "ide").empty()) {
    leitura::LerIdentificacao(l, canc_.ide);
  }
  if (!l.rExtrai(1, "emit").empty()) leitura::LerEmitente(l, canc_.Emit);
  if (!l.rExtrai(1, "dest").empty()) canc_.Dest.CNPJCPF = l.rCampoCNPJCPF();
  if (!l.rExtrai(1, "total").empty()) canc_.Total.vCFe = Moeda(l, "vCFe");
  if (!l.rExtrai(1, "infAdic").empty()) {
    std::string xCampo, xTexto;
    // The item is created only after a successful read, so the failed attempt that ends the loop
    // leaves no blank observation behind.
    for (int n = 1; leitura::LerObsFisco(l, 2, n, xCampo, xTexto); ++n) {
      TobsFiscoCollectionItem& obs = *canc_.InfAdic.obsFisco.New();
      obs.xCampo = xCampo;
      obs.xTexto = xTexto;
    }
  }
  leitura::LerAssinatura(l, canc_.signature);
  return true;
}

}  // namespace edoc::sat::cfecanc
