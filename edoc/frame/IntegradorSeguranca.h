// Safety routines of the Integrador exchange: secrets masked in log lines and copies, the
// completeness check of an answer file, session numbers and strict integer reading.
#pragma once

#include <string>
#include <string_view>

namespace edoc::frame {

// The text with the value of every sensitive item replaced by "***": the Valor of a Parametro
// whose Nome is sensitive, and any element or attribute named after a sensitive item (the
// validator key, activation codes, card holder, BIN, expiry, last digits). The text is read as
// XML (the words of a log line before its first "<" kept), so neither the order of Nome and Valor,
// character references, CDATA, comments nor a namespace prefix hide a value; names compare
// without regard to case. Markup that cannot be read at all is masked whole.
std::string MascararSegredosIntegrador(std::string_view texto);
bool NomeSensivelIntegrador(std::string_view nome);

// True when the UTF-8 text is one complete, well-formed XML document (its root closed).
bool XmlBemFormado(std::string_view texto);

// 0..999998 from the system's cryptographic generator.
int SorteioNumeroSessao();

// The value of a text that is a plain integer (blanks around it, one leading minus); 0 for any
// other text, so that "12a3" never reads as another number.
int InteiroEstrito(std::string_view texto);

}  // namespace edoc::frame
