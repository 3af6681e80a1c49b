/*
 * Shows the shortcut help for the current mode in a list that fits itself to the screen. Atalhos
 * supplies the text for Tdma.sTipo; FormShow loads it, colours the rows, lets the list take the
 * size it needs and then places the title bar, the button and the form around it. The entries are
 * plain text: choosing one runs nothing, and changing one changes only the help. Esc and the
 * button both end the modal display that MostraAtalhos starts.
 */
#include "sale/TfAtalhosGer.h"

#include <algorithm>
#include <map>

#include "foundation/Tdma.h"
#include "foundation/TfPrincipal.h"

namespace sale {

using namespace platform::vcl;

// The lists are built at the first call and live until the program ends, so callers may keep the
// reference. The mode must match a key exactly, capitals included.
const std::vector<std::string>& TfAtalhosGer::Atalhos(const std::string& tipo) {
  // The sale screen's list leaves out a customer balance query ("51*") that no operation answers.
  static const std::map<std::string, std::vector<std::string>> listas = {
    {"VDA",
    {
     "Ins - Abrir Cupom Eletrônico", "End - Captura Peso", "F2 - Código Produto", "F3 - Quantidade",
     "F5 - Baixa de Títulos", "F6 - Financeiro", "F7 - Carregar DAV", "F8 - Consulta de Preços",
     "F9 - Consulta de Clientes", "F10 - Carregar Atendimento", "F11 - Enviar NFCe de Contigênia",
     "F12 - Pesquisas Diversas", "-------------------------------------",
     "01* - Somente Enviar NFCe em Contingência", "02* - Cancelar Cupom Eletrônico",
     "03* - ReImprimir Cupom Eletrônico Texto", "04* - ReImprimir Cupom Eletrônico Carregando XML",
     "06* - Extornar Caixa", "07* - Carrega DAV pelo Número",
     "08* - Cancelar Transações Pendentes no Recebimento(TEF)", "09* - Consultar NFCe pela Chave",
     "10* - Status Serviço NFCe", "11* - Abrir Gaveta", "12* - Validar NFCe sem Chave Carregando o XML",
     "13* - Excluir Item", "14* - Atualizar Cupom Eletrônico", "15* - Efetuar Desconto no Total",
     "16* - Sangria/Suprimento", "17* - Adicionar Código do Cliente ", "18* - Adicionar Observação",
     "19* - Listagem de Caixa modo Texto (48) Colunas", "20* - Listagem de Caixa modo Gráfico",
     "21* - Re-Imprimir Recebimento", "22* - Imprimir Carnê", "23* - Inutilizar uma NFCe",
     "24* - Adicionar CPF/CNPJ", "25* - Consultar Atendimentos Pendentes", "26* - Consultar Sessão CFe",
     "27* - Enviar e Validar NFCe Enviado em modo de Contingência ", "28* - Recalcular Cabeçalho do Cupom",
     "29* - Ajustar Itens e Cabeçalho de valoes Quebrados do Cupom", "30* - Cancelar Cupom Pendente",
     "31* - Adicionar um Vendedor ao Cupom", "32* - Adicionar um Tabela de Preços ao Cupom", "33* - Abrir Caixa",
     "40* - Acréscimo no Total", "44* - Fechar Caixa", "54* - Consulta Desconto Extra",
     "55* - Efetuar Desconto Extra", "56* - Desfazer Desconto Extra", "59* - Inicializar TEF",
     "60* - TEF-> Adm. Funções Administrativas", "61* - TEF-> CNC - cancela meio de pagamento",
     "62* - TEF-> GP - Gerenciador Padrão", "63* - TEF-> Cancelar Transações Pendentes",
     "64* - TEF-> Confirmar Transações Pendentes", "65* - TEF-> Imprimir Transações Pendentes",
     "66* - Habilitar Vendas/Recebimento no TEF", "67* - Habilitar Vendas/Recebimento no P.O.S.",
     "68* - Habilitar/Desabilitar NFCe", "70* - Entrega", "71* - <<Nosso Número>>Finalizar Entrega",
     "72* - <<Nosso Número>>Cancelar Entrega", "75* - <<Nosso Número>>Imprimir Entrega",
     "77* - Total Valor Promocional", "78* - Listar Sequenciador NFCe", "79* - Setar Sequenciador NFCe",
     "88* - Calculadora", "98* - Fechar PDV", "99* - Desligar Máquina", "100* - Gera Binários",
     "101* - Gera Auxiliares", "111* - Fazer Login", "202* - DAVs", "301* - Ativar MFe",
     "902* - Configuração Teclado de Display", "903* - Configuração Leitor Serial", "904* - Pré-Configuração TEF",
     "906* - Configuração de Balança", "935* - Suporte - Detectar PC está com Internet",
     "950* - Atualizar PDV ( pdv <--- servidor )", "951* - Atualizar SERVIDOR ( pdv --- > servidor )"}},
    {"DAV",
    {
     "Ins - Abrir DAV", "End - Captura Peso", "F2 - Código do Produto", "F3 - Quantidade",
     "F8 - Consulta de Preços", "F9 - Consulta de Clientes", "F12 - Localiza DAV",
     "----------------------------------------", "13* - Cancelar Item", "15* - Efetuar Desconto no Total",
     "17* - Adicionar Código do Cliente no DAV", "26* - Imprimir DAV", "40* - Acréscimo no Total",
     "77* - Abrir DAV", "88* - Calculadora", "98* - Fechar DAV"}}};
  // Gives an unknown mode something lasting to refer to; returning a local empty vector would
  // leave the caller with a dangling reference.
  static const std::vector<std::string> nenhuma;
  // Uses find because the map is const and has no operator[], which would also add an entry for
  // each unknown mode.
  auto lista = listas.find(tipo);
  return lista != listas.end() ? lista->second : nenhuma;
}

TfAtalhosGer::TfAtalhosGer(TComponent* Owner) : TForm(Owner) {
  SetName("fAtalhosGer");
  SetCaption("Lumivendo-e  Atalhos ");
  SetBorderStyle(TFormBorderStyle::bsDialog);
  SetPosition(TPosition::poScreenCenter);
  SetColor(clWhite);
  SetBounds(0, 0, 900, 640);
  SetKeyPreview(true);

  pnlTitulo = new TPanel(this);
  pnlTitulo->SetName("pnlTitulo");
  pnlTitulo->SetBounds(0, 0, 900, 48);
  pnlTitulo->SetColor(0x804000);
  imgTitulo = new TImage(this, pnlTitulo);
  imgTitulo->SetName("imgTitulo");
  imgTitulo->SetStockPicture(TStockPicture::Question);
  imgTitulo->SetBounds(8, 8, 32, 32);
  auto* titulo = new TLabel(this, pnlTitulo);
  titulo->SetName("lblTitulo");
  titulo->SetCaption("Teclas de Atalhos");
  // The title and the user's name are both white, to be readable on the panel's dark colour.
  TFont grande;
  grande.Size = 14;
  grande.Bold = true;
  grande.Color = clWhite;
  titulo->SetFont(grande);
  titulo->SetBounds(48, 12, 400, 24);
  lblUsuario = new TLabel(this, pnlTitulo);
  lblUsuario->SetName("lblUsuario");
  TFont usuario;
  usuario.Color = clWhite;
  lblUsuario->SetFont(usuario);
  lblUsuario->SetBounds(600, 16, 290, 18);
  lbAjuda1 = new TListBox(this);
  lbAjuda1->SetName("lbAjuda1");
  // The top of 56 leaves 8 under the 48 high title panel. FormShow repeats this 56 when it
  // computes the list's bottom, so the two change together.
  lbAjuda1->SetBounds(8, 56, 884, 530);
  lbAjuda1->SetColumns(2);
  lbAjuda1->SetColor(clBtnFace);
  btnFechar = new TButton(this);
  btnFechar->SetName("btnFechar");
  btnFechar->SetCaption("Fechar");
  btnFechar->SetBounds(800, 596, 90, 30);

  OnShow = [this](TComponent*) { FormShow(); };
  OnKeyDown = [this](TComponent*, Word& Key, TShiftState) { FormKeyDown(Key); };
  // The list shares the form's handler. When the form has already dealt with Esc the key is 0, so
  // the second call does nothing.
  lbAjuda1->OnKeyDown = [this](TComponent*, Word& Key, TShiftState) { FormKeyDown(Key); };
  btnFechar->OnClick = [this](TComponent*) { btnFecharClick(); };
}

// The order matters: the entries must be in the list before they can be coloured or measured, and
// the other controls are placed from the size the list ends up with.
void TfAtalhosGer::FormShow() {
  foundation::Tdma* a = foundation::dma;
  if (a != nullptr && a->UsuarioLogado()) lblUsuario->SetCaption(a->cdsLogin.FieldByName("USU_APELIDO").AsString());
  lbAjuda1->Clear();
  // The mode string may be a temporary that ends before the loop runs; this works because Atalhos
  // returns a reference to a static list and nothing tied to its argument.
  for (const std::string& linha : Atalhos(a != nullptr ? a->sTipo : "")) lbAjuda1->AddItem(linha);
  for (int i = 0; i < lbAjuda1->Count(); ++i) lbAjuda1DrawItem(i);
  // Every shortcut in sight: the list in as many columns as the screen's height asks for, the
  // screen as large as the list.
  lbAjuda1->FitToItems(MaxBoxWidth() - 16, MaxBoxHeight() - 110);
  // The 16 is the margin of 8 on each side. A list 1200 wide gives a form of 1216; one of 884 or
  // less keeps the initial 900.
  const int largura = std::max(900, lbAjuda1->Width() + 16);
  // Bottom edge of the list, from which the rest hangs. A height of 530 gives 586, the button at
  // 596 and a form height of 636. The 110 held back from the maximum height covers the 56 above
  // and the 50 below, with 4 to spare.
  const int fim = 56 + lbAjuda1->Height();
  pnlTitulo->SetWidth(largura);
  // Keeps the distances from the right edge that the constructor sets: at a width of 900 the label
  // starts at 600 and the button at 800.
  lblUsuario->SetLeft(largura - 300);
  btnFechar->SetBounds(largura - 100, fim + 10, 90, 30);
  SetBounds(Left(), Top(), largura, fim + 50);
}

// Run once for each entry by FormShow, not at each painting, so entries added later need their own
// call. Entry 0 gets the window colour, entry 1 the list's clBtnFace.
void TfAtalhosGer::lbAjuda1DrawItem(int indice) {
  lbAjuda1->SetItemColors(indice, indice % 2 == 0 ? clWindow : lbAjuda1->Color(), clBlack);
}

// Keys other than Esc pass unchanged, which leaves the arrows and paging to the list.
void TfAtalhosGer::FormKeyDown(Word& Key) {
  if (Key != VK_ESCAPE) return;
  Key = 0;
  SetModalResult(mrCancel);
}

void TfAtalhosGer::btnFecharClick() { SetModalResult(mrCancel); }

// The form is a local object, built anew at each call, so the list follows the mode of that
// moment. The modal result is not read: mrCancel serves only to end the display.
void MostraAtalhos() {
  TfAtalhosGer tela(foundation::fPrincipal);
  tela.ShowModal();
}

}  // namespace sale
