/*
 * Edits the TEF settings kept in two INI files through one dialog. The constructor builds the
 * controls and ends by calling FormCreate, which loads both files into them; the save button
 * writes the controls back to the same keys. Textos is the single table of text boxes and keys
 * that loading and saving both walk, so a text setting added there is read and written alike.
 */
#include "foundation/TfPreConfigECF.h"

#include "foundation/DialogosConfig.h"
#include "foundation/PaginaConfig.h"
#include "foundation/uFuncoes.h"
#include "platform/rtl/IniFiles.h"

namespace foundation {

using namespace platform::vcl;
namespace rtl = platform::rtl;
namespace uf = foundation::uFuncoes;

namespace {
// The S/N lists show "S" only for exactly "S".
void SimNao(TComboBox* lista, const std::string& valor) { lista->SetItemIndex(valor == "S" ? 0 : 1); }
}  // namespace

TfPreConfigECF::TfPreConfigECF(TComponent* Owner) : TForm(Owner) {
  SetName("fPreConfigECF");
  SetCaption("Sistema Lumivendo-e - Configuração de TEF ");
  SetBorderStyle(TFormBorderStyle::bsDialog);
  SetPosition(TPosition::poScreenCenter);
  SetBounds(0, 0, 690, 330);
  TPaginaConfig p(this, this);
  cbTEFRecebimento = p.Campo<TComboBox>("cbTEFRecebimento", "TEF no Recebimento", 0, 0, 60);
  cbClientSitef = p.Campo<TComboBox>("cbClientSitef", "Client SITEF", 0, 1, 60);
  cbViaClienteReduzida = p.Campo<TComboBox>("cbViaClienteReduzida", "Imprimir Via Cliente Reduzida", 0, 2, 60);
  for (TComboBox* lista : {cbTEFRecebimento, cbClientSitef, cbViaClienteReduzida}) ItensLista(lista, {"S", "N"}, false);
  cbBandeira = p.Campo<TComboBox>("cbBandeira", "Gerenciador TEF", 0, 3);
  // The setting is stored as the item's position, and the number in each caption repeats it:
  // "4-SITEF" is index 4 and is saved as BANDEIRA 4. Inserting or moving an item would change the
  // meaning of values already saved.
  ItensLista(cbBandeira, {"0-NENHUMA", "1-GERENCIADOR PADRÃO", "2-TECBAN", "3-HIPERCARD", "4-SITEF", "5-VESPAGUE",
                          "6-GPU", "7-BANESE", "8-AUTTAR", "9-GOODCARD", "10-FOXWIN", "11-CLIDTEF", "12-PETROCARD",
                          "13-CREDISHOP", "14-TICKETCAR", "15-CONVCARD"}, false);
  cbPortaPinPad = p.Campo<TComboBox>("cbPortaPinPad", "Porta do pin-pad", 0, 4, 60);
  ItensLista(cbPortaPinPad, {"01", "02", "03", "04", "05", "06", "07", "08", "09", "10", "11", "12", "13", "14",
                             "15", "16", "17", "18", "19", "20"}, false);
  edArqReq = p.Campo<TEdit>("edArqReq", "Arquivo de requisição", 0, 5);
  edArqResp = p.Campo<TEdit>("edArqResp", "Arquivo de resposta", 0, 6);
  edArqSts = p.Campo<TEdit>("edArqSts", "Arquivo de status", 0, 7);
  edArqTemp = p.Campo<TEdit>("edArqTemp", "Arquivo temporário", 0, 8);
  edCodigoLojaTef = p.Campo<TEdit>("edCodigoLojaTef", "Código da loja", 1, 0);
  edEnderecoIPTef = p.Campo<TEdit>("edEnderecoIPTef", "Endereço SiTEF", 1, 1);
  edNumeroTerminalTef = p.Campo<TEdit>("edNumeroTerminalTef", "Terminal", 1, 2);
  edCNPJEstabelecimento = p.Campo<TEdit>("edCNPJEstabelecimento", "CNPJ da loja", 1, 3);
  edCNPJSoftHouse = p.Campo<TEdit>("edCNPJSoftHouse", "CNPJ software house", 1, 4);
  btnGravar = p.Botao("btnGravar", "Gravar", 1, 9, 100);
  btnCancelar = p.Botao("btnCancelar", "&Fechar", 1, 9, 100);
  // Both buttons are placed with the same arguments, so the second is moved to the right or it
  // would cover the first.
  btnCancelar->SetLeft(btnGravar->Left() + 110);
  btnCancelar->SetModalResult(mrCancel);
  btnCancelar->SetCancel(true);
  btnGravar->OnClick = [this](TComponent*) { btnGravarClick(); };
  // Loading comes last because it fills boxes that must exist by then.
  FormCreate();
}

// Returns the box pointers as they are at the call, so it may run only after the constructor has
// created the boxes.
std::vector<std::pair<TEdit*, const char*>> TfPreConfigECF::Textos() const {
  return {{edArqReq, "ARQREQ"},
          {edArqResp, "ARQRESP"},
          {edArqSts, "ARQSTS"},
          {edArqTemp, "ARQTEMP"},
          {edCodigoLojaTef, "CODIGOLOJATEF"},
          {edEnderecoIPTef, "ENDERECOIPTEF"},
          {edNumeroTerminalTef, "NUMEROTERMINALTEF"},
          {edCNPJEstabelecimento, "CNPJESTABELECIMENTO"},
          {edCNPJSoftHouse, "CNPJSOFTHOUSE"}};
}

void TfPreConfigECF::FormCreate() {
  rtl::TIniFile ini(ArquivoDispositivo("SELVINT.INI"));
  // A value other than exactly "S", such as "s", shows as "N", and the next save then writes "N"
  // over it.
  SimNao(cbTEFRecebimento, ini.ReadString("TEF", "TEFR", "N"));
  // The first item is selected before the stored number is tried, so the list starts from a
  // definite choice.
  cbBandeira->SetItemIndex(0);
  EscolheIndice(cbBandeira, ini.ReadInteger("TEF", "BANDEIRA", 0));
  SimNao(cbClientSitef, ini.ReadString("TEF", "CLIENTSITEF", "N"));
  SimNao(cbViaClienteReduzida, ini.ReadString("TEF", "VIACLIENTEREDUZIDA", "N"));
  for (auto [edit, chave] : Textos())
    edit->SetText(ini.ReadString("TEF", chave, ""));
  rtl::TIniFile clisitef(ArquivoDispositivo("CliSiTef.INI"));
  // Port "07" is chosen first and is also the default of the reading, so an absent key shows 07.
  EscolheTexto(cbPortaPinPad, "07");
  EscolheTexto(cbPortaPinPad, clisitef.ReadString("PinPadCompartilhado", "Porta", "07"));
}

void TfPreConfigECF::btnGravarClick() {
  rtl::TIniFile ini(ArquivoDispositivo("SELVINT.INI"));
  // The [TEF] writes stand between BeginUpdate and EndUpdate; a new key of this section belongs
  // inside the pair.
  ini.BeginUpdate();
  ini.WriteString("TEF", "TEFR", cbTEFRecebimento->Text());
  ini.WriteInteger("TEF", "BANDEIRA", cbBandeira->ItemIndex());
  ini.WriteString("TEF", "CLIENTSITEF", cbClientSitef->Text());
  ini.WriteString("TEF", "VIACLIENTEREDUZIDA", cbViaClienteReduzida->Text());
  for (auto [edit, chave] : Textos())
    ini.WriteString("TEF", chave, edit->Text());
  ini.EndUpdate();
  // Only the pin-pad's key: the rest of the library's file is its own.
  rtl::TIniFile clisitef(ArquivoDispositivo("CliSiTef.INI"));
  clisitef.WriteString("PinPadCompartilhado", "Porta", cbPortaPinPad->Text());
  uf::iRetorno = 1;
  uf::MostraMensagem("Configurações Salvas com sucesso!", 2);
}

}  // namespace foundation
