// The CF-e document model.
#include "edoc/sat/TCFe.h"

#include "edoc/frame/TGerador.h"
#include "edoc/frame/TLeitor.h"
#include "edoc/sat/TCFeR.h"
#include "edoc/sat/TCFeW.h"

namespace edoc::sat::cfe {

// Keeps one coupon in memory and moves it to and from XML: Escrever copies the options into a
// writer built on this model, and Ler lets a reader fill the model directly. A failed read is
// undone through Assign.
TCFe::TCFe() { Clear(); }

TCFe::~TCFe() = default;

// Ler restores the model with this after an error, so a member left out here would keep half-read
// values.
void TCFe::Assign(const TCFe& origem) {
  if (&origem == this) return;
  CopiarXML(origem);
  CopiarOpcoes(origem);
  AjustarTagNro = origem.AjustarTagNro;
  infCFe = origem.infCFe;
  ide = origem.ide;
  Emit = origem.Emit;
  Dest = origem.Dest;
  Entrega = origem.Entrega;
  Det = origem.Det;
  Total = origem.Total;
  Pagto = origem.Pagto;
  InfAdic = origem.InfAdic;
  obsFisco = origem.obsFisco;
  signature.Assign(origem.signature);
}

void TCFe::Clear() {
  infCFe.Clear();
  ide.Clear();
  Emit.Clear();
  ClearSessao();
}

void TCFe::ClearSessao() {
  LimparXML();
  ide.ClearSessao();
  Dest.Clear();
  Entrega.Clear();
  Det.Clear();
  Total.Clear();
  Pagto.Clear();
  InfAdic.Clear();
  obsFisco.Clear();
  signature.Clear();
}

std::string TCFe::Escrever(bool ApenasTagsAplicacao) {
  TCFeW w(*this);
  AplicarOpcoes(w.Gerador());
  w.Opcoes().AjustarTagNro = AjustarTagNro;
  w.GerarXml(ApenasTagsAplicacao);
  return w.Gerador().ArquivoFormatoXML;
}

void TCFe::Ler(const std::string& texto) { LerDesfazendoEmErro<TCFeR>(*this, texto); }

}  // namespace edoc::sat::cfe
