/*
 * Extracts a template from a finger image and stores it in one of three columns of an existing
 * user's row. Extraction comes before the update, so an image without a template leaves the row
 * untouched. No transaction is opened or committed here.
 */
#include "tools/fingerprint/Cadastro.h"

#include <stdexcept>

#include "platform/data/Connection.h"
#include "platform/data/Query.h"
#include "platform/fingerprint/GrFinger.h"

namespace tools::fingerprint {

namespace fp = platform::fingerprint;

int CadastraDigital(platform::data::TSQLConnection& conexao, int usuario, int indice,
                    const std::vector<unsigned char>& imagem, int largura, int altura) {
  if (indice < 1 || indice > 3) throw std::runtime_error("template deve ser 1, 2 ou 3");
  if (fp::GrInitialize() < 0) throw std::runtime_error("biblioteca de digitais não iniciou");
  std::string tpt(fp::kTamanhoMaximoTemplate, '\0');
  // Goes in as the buffer's capacity; the string is cut to its value after extraction.
  int tamanho = fp::kTamanhoMaximoTemplate;
  const int qualidade = fp::GrExtract(imagem.data(), largura, altura, 500,
                                      reinterpret_cast<unsigned char*>(tpt.data()), tamanho, fp::kContextoPadrao);
  if (qualidade < 0) throw std::runtime_error("nenhum template na imagem (erro " + std::to_string(qualidade) + ")");
  tpt.resize(static_cast<std::size_t>(tamanho));
  // The column is one of three fixed names; only the values are parameters.
  platform::data::TSQLQuery q(conexao);
  q.SetSQL("update USUARIOS set USU_TEMPLATE_" + std::to_string(indice) + " = :TPT where USU_CODIGO = :USU");
  q.ParamByName("TPT").SetAsBlob(tpt);
  q.ParamByName("USU").SetAsInteger(usuario);
  q.ExecSQL();
  // An unknown user matches no row and the update itself does not fail, so the count is what
  // reveals it.
  if (q.RowsAffected() != 1) throw std::runtime_error("usuário " + std::to_string(usuario) + " não cadastrado");
  return qualidade;
}

}  // namespace tools::fingerprint
