// The configuration tab's pickers: the "..." buttons that fill a field with a file or a folder chosen
// in a dialog, the printer of the CF-e extract, and the SAT log opened in the machine's viewer.
#include "foundation/PaginaConfig.h"
#include "foundation/TfPrincipal.h"
#include "foundation/uFuncoes.h"
#include "platform/devices/TVUDaDevice.h"
#include "platform/os/Process.h"
#include "platform/rtl/ParamStr.h"
#include "platform/rtl/Paths.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/OpenDialog.h"
#include "platform/vcl/PrintDialog.h"

namespace foundation {

using namespace platform::vcl;
namespace rtl = platform::rtl;
namespace uf = foundation::uFuncoes;

namespace {

std::string PastaPrograma() { return rtl::ExecFolder(rtl::ParamStr0()); }

// A folder for the field: the chooser starts at the field's folder, or at the program's when it is
// empty; a new folder may be made.
void EscolhePasta(TEdit* campo) {
  std::string pasta = rtl::Trim(campo->Text()).empty() ? PastaPrograma() : campo->Text();
  if (SelectDirectory("Selecione a pasta", pasta)) campo->SetText(pasta);
}

struct TEscolhaArquivo {
  const char* titulo;
  const char* extensao;
  const char* filtro;
};

// A file for the field, the dialog starting at inicio.
void EscolheArquivo(TComponent* dono, TEdit* campo, const TEscolhaArquivo& e, const std::string& inicio) {
  TOpenDialog dialogo(dono);
  dialogo.Title = e.titulo;
  dialogo.DefaultExt = e.extensao;
  dialogo.Filter = e.filtro;
  dialogo.InitialDir = inicio;
  if (dialogo.Execute()) campo->SetText(dialogo.FileName);
}

}  // namespace

void TfPrincipal::CriaEscolhasConfig() {
  const struct {
    TEdit* campo;
    const char* nome;
    TEscolhaArquivo escolha;
  } arquivos[] = {
      {edNomeDLL, "btnLoadDll", {"Selecione o Arquivo", "*.Dll", "Arquivos DLL (*.DLL)|*.DLL|Todos os Arquivos (*.*)|*.*"}},
      {edtCaminho, "sbtnCaminhoCert",
       {"Selecione o Certificado", "*.pfx", "Arquivos PFX (*.pfx)|*.pfx|Todos os Arquivos (*.*)|*.*"}},
      {edtLogoMarca, "sbtnLogoMarca", {"Selecione o Logo", "*.bmp", "Arquivos BMP (*.bmp)|*.bmp|Todos os Arquivos (*.*)|*.*"}},
      {edtPathImpressaoDanfe, "btnArquivoImpressaoDanfe",
       {"Selecione o Arquivo", "*.fr3", "Arquivos FR3 (*.fr3)|*.fr3|Todos os Arquivos (*.*)|*.*"}},
  };
  for (const auto& a : arquivos) {
    TButton* botao = BotaoAoLado(this, a.campo, a.nome);
    botao->OnClick = [this, a](TComponent*) { EscolheArquivo(this, a.campo, a.escolha, PastaPrograma()); };
  }
  // The schemas start at the folder of the one named.
  for (auto [campo, nome] : {std::pair{edSchemaVendaAPL, "sbSchemaVendaAPL"}, {edSchemaVendaSAT, "sbSchemaVendaSAT"}}) {
    TButton* botao = BotaoAoLado(this, campo, nome);
    botao->OnClick = [this, campo = campo](TComponent*) {
      EscolheArquivo(this, campo, {"", "*.xsd", "Arquivo XSD|*.xsd"},
                     rtl::ExtractFilePath(rtl::MapWindowsPath(campo->Text())));
    };
  }
  for (auto [campo, nome] : {std::pair{edtPathNFe, "btnPathNFE"}, {edtPathPDF, "btnPathPDF"},
                             {edtPathSchemas, "btnPesqSchemas"}, {edtArquivosXMLEnvioCFE, "btnPathEnviosCFE"},
                             {edtArquivosXMLVendasCFE, "btnPathVendasCFE"},
                             {edtArquivosXMLCancelamentosCFE, "btnPathCancelamentosCFE"}, {edtPathLogs, "bntEnvResp"}}) {
    TButton* botao = BotaoAoLado(this, campo, nome);
    botao->OnClick = [campo = campo](TComponent*) { EscolhePasta(campo); };
  }
  bImpressora = TPaginaConfig(this, tsExtrato).Botao("bImpressora", "Definir Impressora", 0, 7);
  bImpressora->OnClick = [this](TComponent*) { bImpressoraClick(); };
  SbArqLog = BotaoAoLado(this, edLog, "SbArqLog");
  SbArqLog->OnClick = [this](TComponent*) { SbArqLogClick(); };
}

void TfPrincipal::bImpressoraClick() {
  TPrintDialog dialogo(this);
  dialogo.Printers = platform::devices::FilasImpressao();
  dialogo.PrinterName = rtl::Trim(lImpressora->Caption());
  if (dialogo.Execute()) lImpressora->SetCaption(dialogo.PrinterName);
}

void TfPrincipal::SbArqLogClick() {
  const std::string log = rtl::Trim(edLog->Text());
  const std::string arquivo = rtl::MapWindowsPath(
      log.rfind('/', 0) == 0 || (log.size() > 2 && log[1] == ':') ? log : PastaPrograma() + log);
  if (!platform::os::ProgramInPath("xdg-open") || platform::os::RunProgram({"xdg-open", arquivo}, false) != 0)
    uf::MostraMensagem("Não foi possível abrir o arquivo " + arquivo, 2);
}

}  // namespace foundation
