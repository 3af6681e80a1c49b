/*
 * Builds the stacked pieces that fiscal report layouts are assembled from. The control helpers
 * create a child under the given parent, set its alignment and look, and return the pointer so
 * that the layout can fill it later from a print handler. Grupo is the one that adds behaviour: it
 * ties a detail group to an index variable owned by the layout.
 */
#include "edoc/print/BlocosRelatorio.h"

namespace edoc::print::blocos {

using namespace platform::report;

TFonte Fonte(int altura, bool negrito, const std::string& nome) {
  TFonte f;
  f.Nome = nome;
  f.Altura = altura;
  f.Negrito = negrito;
  return f;
}

TMemo* Texto(TControle* pai, const std::string& nome, const TFonte& fonte, TAlinhamentoTexto alinhamento,
             const std::string& texto) {
  auto* m = pai->Criar<TMemo>(nome);
  m->Align = TAlinhamento::alTopo;
  m->Font = fonte;
  m->Alignment = alinhamento;
  m->Lines = texto;
  return m;
}

TPainel* Folga(TControle* pai, const std::string& nome, int altura) {
  auto* p = pai->Criar<TPainel>(nome);
  p->Align = TAlinhamento::alTopo;
  p->Height = altura;
  return p;
}

TDesenho* Traco(TControle* pai, const std::string& nome, bool pontilhado, int altura) {
  auto* d = pai->Criar<TDesenho>(nome);
  d->Align = TAlinhamento::alTopo;
  d->Height = altura;
  d->Estilo = pontilhado ? TEstiloTraco::etPontilhado : TEstiloTraco::etSolido;
  return d;
}

TLegendaValor LegendaValor(TControle* pai, const std::string& nome, const TFonte& fonte, const std::string& legenda) {
  auto* p = pai->Criar<TPainel>("pnl" + nome);
  p->Align = TAlinhamento::alTopo;
  p->AutoSize = true;
  auto* l = p->Criar<TMemo>("l" + nome);
  // Takes the width that the right-aligned value leaves free.
  l->Align = TAlinhamento::alCliente;
  l->Font = fonte;
  l->Lines = legenda;
  auto* v = p->Criar<TRotulo>("lValor" + nome);
  v->Align = TAlinhamento::alDireita;
  v->Font = fonte;
  v->Alignment = TAlinhamentoTexto::atDireita;
  return {p, l, v};
}

TBanda* Banda(TSecao& secao, const std::string& nome, TTipoBanda tipo) {
  TBanda* b = secao.CriarBanda(nome, tipo);
  b->AutoSize = true;
  return b;
}

TGrupoDetalhe* Grupo(TSecao& secao, const std::string& nome, const std::function<int()>& quantos, int& indice) {
  TGrupoDetalhe* g = secao.CriarGrupo(nome);
  // The index is held by reference, so it must outlive the group. With three records, rec 1 to 3
  // give indexes 0 to 2; rec 4 sets 3 and returns false, leaving the index past the end.
  g->OnDataRecord = [quantos, &indice](int rec) {
    indice = rec - 1;
    return rec <= quantos();
  };
  return g;
}

}  // namespace edoc::print::blocos
