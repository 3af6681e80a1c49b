/*
 * Decides a release from one character of the supervisor's rights text. The base dialog checks
 * code and password, calls Autoriza, and turns the answer left in dma->lResposta into the modal
 * result.
 */
#include "foundation/TfSenha10.h"

#include "foundation/Tdma.h"
#include "foundation/TfSh.h"
#include "foundation/uFuncoes.h"
#include "platform/data/DataSet.h"

namespace foundation {

using namespace platform::vcl;
namespace uf = foundation::uFuncoes;

TfSenha10::TfSenha10(TComponent* Owner)
    : TfSenhaBase(Owner, "fSenha10", "Sistema Retaguarda - Senha", "USUÁRIO não cadastrado!!!") {
  btnFechar->SetCancel(true);
}

void TfSenha10::Autoriza(platform::data::TDataSet& supervisor) {
  const std::string direitos = supervisor.FieldByName(dma->sCampo).AsString();
  // iPerfil counts from 1: with "SNT", 3 reads index 2, a "T", and grants; 4 yields a blank and
  // refuses.
  const int posicao = dma->iPerfil;
  // A position beyond the text is a right the supervisor does not hold.
  const char direito = posicao >= 1 && posicao <= static_cast<int>(direitos.size()) ? direitos[posicao - 1] : ' ';
  dma->lResposta = direito == 'S' || direito == 'T';
  if (!dma->lResposta) uf::MostraMensagem("Usuário sem autorização para efetuar esta operação!!!", 2);
}

void TfSenha10::btnFecharClick() {
  if (fSh != nullptr) fSh->MensagemDisplayCentro("Aguardando itens");
  TfSenhaBase::btnFecharClick();
}

}  // namespace foundation
