// The XML field writer of every document writer: groups opened and closed with wGrupo, leaves
// written with wCampo, which formats the value by kind, checks it against the layout and, rather
// than failing, appends an alert line to ListaDeAlertas. The same calls can fill a fixed-record
// text (TXT) layout. Texts are UTF-8.
#pragma once

#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "edoc/frame/TTextosLidos.h"
#include "edoc/frame/Variant.h"
#include "edoc/frame/dfAuxiliar.h"
#include "edoc/frame/dfConversao.h"

namespace edoc::frame {

struct TGeradorOpcoes {
  bool SomenteValidar = false;             // check and raise alerts, write nothing
  bool RetirarEspacos = true;              // collapse runs of blanks in text content
  bool RetirarAcentos = true;              // replace accented letters in text content
  bool IdentarXML = false;                 // indent and break lines
  int TamanhoIdentacao = 3;                // blanks per indentation level
  bool SuprimirDecimais = false;           // whole decimal values without decimals
  bool TagVaziaNoFormatoResumido = true;   // "<tag/>" rather than "<tag></tag>"
  std::string FormatoAlerta = "TAG:%TAGNIVEL% ID:%ID%/%TAG%(%DESCRICAO%) - %MSG%.";
  char DecimalChar = '.';
  std::string QuebraLinha;                 // replaces line breaks inside text content
  int NivelIdentacao = 0;                  // kept by the writer
  // The time-zone rule of the times the document writer writes; none: the frame's process-wide
  // rule (TimeZoneConfGlobal).
  const TTimeZoneConf* TimeZoneConf = nullptr;
};

class TGerador {
 public:
  TGerador() = default;
  TGerador(const TGerador&) = delete;
  TGerador& operator=(const TGerador&) = delete;

  std::string ArquivoFormatoXML;           // the XML built so far; the caller clears it
  std::string ArquivoFormatoTXT;           // the TXT built so far (only with a TXT layout)
  std::vector<std::string> LayoutArquivoTXT;  // TXT record templates (empty: no TXT output)
  std::vector<std::string> ListaDeAlertas;    // alert lines in the order raised
  TGeradorOpcoes Opcoes;
  std::string Prefixo;                     // namespace prefix put before every tag name
  std::string TagNivel;                    // "<group>" per open group, for the alerts
  std::string IDNivel;                     // layout id of the group last opened, upper-cased
  std::string IgnorarTagNivel;             // "|a|b|": tag beginnings kept out of TagNivel
  std::string IgnorarTagIdentacao;         // "|a|b|": tag beginnings written one level out
  // The document as it was read, when a read document is written back: inside its root group a
  // leaf whose value is still the one read is written with the text read (number format, blanks,
  // entities, "<tag/>"), and a leaf without value that was absent from a group that was read
  // stays absent. Null for a document made here.
  std::shared_ptr<const TTextosLidos> TextosLidos;

  // Opens a group (a name, or a tag text with attributes) or closes one when TAG begins with "/".
  void wGrupo(std::string_view TAG, std::string_view ID = "", bool Identar = true);
  // Writes one leaf. Never raises for bad data (only a value that cannot be read as a date raises
  // platform::rtl::EConvertError): problems become alerts.
  void wCampo(TdfTipoCampo Tipo, std::string_view ID, std::string_view TAG, int min, int max,
              int ocorrencias, const Variant& valor, std::string_view Descricao = "",
              bool ParseTextoXML = true, std::string_view Atributo = "");
  // CNPJ (none or more than 11 digits) or CPF element from one document number.
  void wCampoCNPJCPF(std::string_view ID1, std::string_view ID2, std::string_view CNPJCPF,
                     StrictBool obrigatorio = true, StrictBool PreencheZeros = true);
  // The same with the flags before the number.
  void wCampoCNPJCPF(std::string_view ID1, std::string_view ID2, StrictBool PreencheZeros,
                     StrictBool obrigatorio, std::string_view CNPJCPF);
  // CNPJ / CPF of a party in a country (1058 Brazil; elsewhere an empty element).
  void wCampoCNPJ(std::string_view ID, std::string_view CNPJ, int cPais, StrictBool obrigatorio);
  // The same with the flag before the country.
  void wCampoCNPJ(std::string_view ID, std::string_view CNPJ, StrictBool obrigatorio, int cPais);
  void wCampoCPF(std::string_view ID, std::string_view CPF, int cPais, StrictBool obrigatorio);
  // Formats and stores one alert; nothing when the message is blank.
  void wAlerta(std::string_view ID, std::string_view TAG, std::string_view Descricao,
               std::string_view Alerta);
  // Appends ready-made text (a signature, an embedded document) unchanged.
  void wTexto(std::string_view Texto);
  // The leaf read at the place of the next TAG of the current group; null when none was read
  // there or no read document is being written.
  const TTextosLidos::Folha* Lido(std::string_view TAG) const;

  // TXT layout steps. gtCampo fills the field's placeholder in the records of the latest opening of
  // the group IDNivel; a value holding "|" (the TXT form's separator, which has no escape) raises
  // EROReVIzException instead of splitting the record.
  void gtNivel(std::string_view ID);
  void gtCampo(std::string_view Tag, std::string_view ConteudoProcessado);
  void gtAjustarRegistros(std::string_view ID);

  // Writes ArquivoFormatoXML (UTF-8, as the documents declare) or ArquivoFormatoTXT (Windows-1252)
  // to the file, ending with a line break. A file error raises EROReVIzException.
  bool SalvarArquivo(const std::string& CaminhoArquivo,
                     TdfFormatoGravacao FormatoGravacao = TdfFormatoGravacao::fgXML);

 private:
  // Appends the pieces as one line (indented and broken when the options ask).
  void Escrever(std::initializer_list<std::string_view> partes, bool identar);
  // Per group ID (upper-cased), the offset in ArquivoFormatoTXT where its latest opening began
  // appending: a field written after a nested group, with IDNivel set back to its parent, still
  // finds the parent's records.
  std::map<std::string, std::size_t, std::less<>> inicioNivelTXT_;
  // The open groups inside the read document's root, with how many of each child were written.
  struct NivelLido {
    std::string lugar;
    std::vector<std::pair<std::string, int>> filhos;
  };
  std::vector<NivelLido> niveisLidos_;
  // The place of the next child of that name of the current group; contar counts it as written.
  std::string LugarDoFilho(std::string_view nome, bool contar);
};

}  // namespace edoc::frame
