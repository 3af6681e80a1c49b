// The layout of the configuration tab's pages: columns of a label and its field, check boxes,
// buttons and option groups on a grid of rows.
#pragma once

#include <algorithm>
#include <initializer_list>

#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/StdCtrls.h"

namespace foundation {

inline constexpr int kColuna = 340;
inline constexpr int kLinha = 28;

// Places the controls of a page in columns of a label and its field.
class TPaginaConfig {
 public:
  TPaginaConfig(platform::vcl::TComponent* owner, platform::vcl::TWinControl* pagina) : owner_(owner), pagina_(pagina) {}

  template <class T>
  T* Campo(const char* name, const char* caption, int coluna, int linha, int largura = 190) {
    T* campo = new T(owner_, pagina_);
    campo->SetName(name);
    Coloca(campo, caption, coluna, linha, largura);
    return campo;
  }
  // An existing control moved onto this page.
  template <class T>
  T* Move(T* campo, const char* caption, int coluna, int linha, int largura = 190) {
    campo->SetParent(pagina_);
    Coloca(campo, caption, coluna, linha, largura);
    return campo;
  }
  platform::vcl::TCheckBox* Caixa(const char* name, const char* caption, int coluna, int linha) {
    auto* caixa = new platform::vcl::TCheckBox(owner_, pagina_);
    caixa->SetName(name);
    caixa->SetCaption(caption);
    caixa->SetBounds(8 + coluna * kColuna, 6 + linha * kLinha, 320, 24);
    return caixa;
  }
  platform::vcl::TButton* Botao(const char* name, const char* caption, int coluna, int linha, int largura = 150) {
    auto* botao = new platform::vcl::TButton(owner_, pagina_);
    botao->SetName(name);
    botao->SetCaption(caption);
    // Never narrower nor lower than its caption needs in the screen's font and style.
    botao->SetBounds(8 + coluna * kColuna, 6 + linha * kLinha, std::max(largura, botao->CaptionWidth()),
                     std::max(26, botao->CaptionHeight()));
    return botao;
  }
  // The options side by side in colunas columns.
  platform::vcl::TRadioGroup* Opcoes(const char* name, const char* caption, int coluna, int linha,
                      std::initializer_list<const char*> itens, int colunas = 1) {
    auto* grupo = new platform::vcl::TRadioGroup(owner_, pagina_);
    grupo->SetName(name);
    grupo->SetCaption(caption);
    grupo->SetColumns(colunas);
    const int linhas = (static_cast<int>(itens.size()) + colunas - 1) / colunas;
    grupo->SetBounds(8 + coluna * kColuna, 6 + linha * kLinha, kColuna - 12, 30 + 24 * linhas);
    for (const char* item : itens) grupo->AddItem(item);
    return grupo;
  }

 private:
  // The label at the column's start and its field after it; a caption longer than the label's
  // room pushes the field right, the field keeping its right end.
  void Coloca(platform::vcl::TControl* campo, const char* caption, int coluna, int linha, int largura) {
    auto* label = new platform::vcl::TLabel(owner_, pagina_);
    label->SetCaption(caption);
    label->SetBounds(8 + coluna * kColuna, 10 + linha * kLinha, 135, 20);
    label->FitToText(135, 200, 20);
    const int fim = 145 + coluna * kColuna + largura;
    const int inicio = std::max(145 + coluna * kColuna, label->Left() + label->Width() + 2);
    campo->SetBounds(inicio, 6 + linha * kLinha, fim - inicio, 24);
  }

  platform::vcl::TComponent* owner_;
  platform::vcl::TWinControl* pagina_;
};

// A small "..." button at the right end of the field it serves, the field made narrower for it.
inline platform::vcl::TButton* BotaoAoLado(platform::vcl::TComponent* dono, platform::vcl::TControl* campo,
                                           const char* nome) {
  constexpr int kLargura = 34;
  campo->SetWidth(campo->Width() - kLargura - 4);
  auto* botao = new platform::vcl::TButton(dono, campo->Parent());
  botao->SetName(nome);
  botao->SetCaption("...");
  botao->SetBounds(campo->Left() + campo->Width() + 4, campo->Top(), kLargura, 26);
  return botao;
}

inline void Itens(platform::vcl::TComboBox* box, std::initializer_list<const char*> itens) {
  box->SetStyle(platform::vcl::TComboBoxStyle::csDropDownList);
  for (const char* item : itens) box->AddItem(item);
}

}  // namespace foundation
