// Enrolment of a user's finger, as the store's own program does it: the template of an image
// written into USUARIOS.USU_TEMPLATE_1, _2 or _3 of the user.
#pragma once

#include <string>
#include <vector>

namespace platform::data {
class TSQLConnection;
}

namespace tools::fingerprint {

// Answers the template's quality (0 low, 1 medium, 2 high). Raises std::runtime_error when the
// image gives no template, the slot is not 1 to 3 or the user is not in the table; database errors
// go to the caller.
int CadastraDigital(platform::data::TSQLConnection& conexao, int usuario, int indice,
                    const std::vector<unsigned char>& imagem, int largura, int altura);

}  // namespace tools::fingerprint
