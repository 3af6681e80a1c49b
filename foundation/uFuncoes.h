// Program-wide routines of every screen: messages and dialogs, formats, rounding, text filters,
// check digits, dataset checks with their standard messages, the rights-gated screen opener,
// the keyed scrambler of stored passwords.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/rtl/Currency.h"
#include "platform/rtl/SysUtils.h"

namespace platform::data {
class TDataSet;
class TClientDataSet;
class TSQLConnection;
}  // namespace platform::data
namespace platform::vcl {
class TForm;
}

namespace foundation::uFuncoes {

using platform::rtl::Currency;
using platform::rtl::TDateTime;

// Base folder of the installation (the Windows form, ending in a backslash).
extern std::string sPastaBase;

// Shows the message box modally. Kind 2: information picture, caption "[ Informação ]"; kind 1:
// error picture, caption "[ Erro ] "; any other kind keeps what the previous call set.
void MostraMensagem(const std::string& texto, int tipo);
// Shows the dialog box and returns 6 (Sim or Enter), 7 (Não) or 2 (Esc or Fechar). Kind 3:
// confirmation picture, kind 1: error picture. Mask bit 1 shows "&Sim", 2 "&Não", 8 "&Fechar".
// The preset answer (0 Sim, 1 Não, 3 Fechar) does not change the result.
int MostraDialogo(const std::string& texto, int tipo, int botoes, int padrao);

// Formats with the program's format settings.
std::string FormataValor(double valor);       // "###,##0.00"
std::string FormataValor4(double valor);      // "0.0000"
std::string FormataQuantidade(double valor);  // "###,##0.000"
std::string FormataInteiro(double valor);     // "##0"
std::string MascaraDecimais(int decimais);
std::string InteiroComZeros(int64_t valor, int largura);
// The date as a quoted "mm/dd/yyyy" literal.
std::string DataParaSQL(TDateTime data);
std::string CompletaTexto(const std::string& texto, const std::string& lado, const std::string& preenche,
                          int tamanho);
std::string TextoParaCodigos(const std::string& texto);

// Halves away from zero at N decimals, after writing value x 10^N with 15 significant digits
// (so 2.675 gives 2.68).
double ArredondaDecimais(double valor, int decimais);
double ArredondaValor(double valor, int decimais);
// Cuts to N decimals after the same 15-digit normalisation (0.29 stays 0.29). Raises
// EConvertError when value x 10^N does not fit 64 bits.
double TruncaDecimais(double valor, int decimais);

std::string RemoveMascara(const std::string& texto);
std::string RemovePonto(const std::string& texto);
std::string PontoParaVirgula(const std::string& texto);
std::string SoDigitos(const std::string& texto);
std::string SoDigitosAnsi(const std::string& texto);
std::string ApenasNumeros(const std::string& texto);
bool TemNaoDigito(const std::string& texto);
std::string RemoveSimbolos(const std::string& texto);
inline std::string SeTexto(bool condicao, const std::string& a, const std::string& b) {
  return condicao ? a : b;
}
template <class T>
T SeVariante(bool condicao, const T& a, const T& b) {
  return condicao ? a : b;
}

bool ValidaCpfCnpj(const std::string& texto);
// 0 for anything but exactly seven digits.
int DigitoEAN8(const std::string& texto);
// Raise EConvertError on a non-digit or a text shorter than 12 (13) characters.
int DigitoEAN13(const std::string& texto);
std::string DigitoGTIN14(const std::string& texto);
// False after the message "DATA inválida" when the text is not a date.
bool ValidaData(const std::string& texto);
std::string UFParaCodigoIBGE(const std::string& uf);

// Dataset checks: each shows its standard message and answers false.
bool ValidaDocumentoAberto(platform::data::TDataSet& cds);
bool ValidaNaoCancelado(platform::data::TDataSet& cds);
bool ValidaRegistros(platform::data::TDataSet& cds);
// Reopens the dataset with the named parameter set: kind "I" as an integer (0 when not a number),
// otherwise as text.
void AbreCdsParametro(platform::data::TClientDataSet& cds, const std::string& valor,
                      const std::string& parametro, const std::string& tipo);
// Reads the dataset afresh and saves it to sPastaBase + "Dados\" + file name.
void SalvaCdsDados(platform::data::TClientDataSet& cds, const std::string& arquivo);
// The field of the first row of table whose key field equals the value (a parameter); "" when none.
std::string BuscaCampo(platform::data::TSQLConnection& conexao, const std::string& tabela,
                       const std::string& campo, const std::string& campoChave, const std::string& valorChave);
bool AutorizaDesconto(platform::data::TDataSet& usuarios, const std::string& campoLimite, int usuario,
                      Currency valor);
bool AutorizaTransacao(platform::data::TDataSet& usuarios, const std::string& campo, int usuario,
                       int posicao);

// The character at position (from 1) of a rights text is "S"; a position beyond the text is not
// granted.
bool TemDireito(const std::string& direitos, int posicao);

// Creates the screen, shows it modally and frees it, when the logged user holds the right at that
// position of the rights field, or is user 1; otherwise the standard refusal message.
void AbreFormulario(const std::function<std::unique_ptr<platform::vcl::TForm>()>& cria,
                    const std::string& campoDireitos, int posicao);
template <class TFormClass>
void AbreFormulario(TFormClass*& variavel, const std::string& campoDireitos, int posicao) {
  AbreFormulario(
      [&variavel]() -> std::unique_ptr<platform::vcl::TForm> {
        auto form = std::make_unique<TFormClass>(nullptr);
        variavel = form.get();
        return form;
      },
      campoDireitos, posicao);
  variavel = nullptr;
}

// A pseudo-random whole number from 0 to 999998.
int NumeroAleatorio();
// Ends the session: restart, else log off, else shut down; force adds the force option.
void DesligaWindows(bool reiniciar, bool forcar, bool logoff);

// Keyed reversible scrambler of stored passwords: mode "C" scrambles, "D" unscrambles; any other
// mode or an empty text gives "". Never log or show what it returns. Raises when the installation
// has no key (setting LUMIVENDO_CHAVE_CODIFICA).
std::string Codifica(const std::string& modo, const std::string& texto);
// The key for Codifica; empty falls back to the installation setting.
void DefineChaveCodifica(const std::string& chave);
// Compares two secrets in time that does not depend on where they differ.
bool SenhaConfere(const std::string& a, const std::string& b);

}  // namespace foundation::uFuncoes
