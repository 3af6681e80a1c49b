// The item tax-situation codes of the database (integers) as the layout's codes: the ICMS situation
// (CST, 2 digits) and the Simples Nacional situation (CSOSN, 3 digits), and the PIS and COFINS
// situations; shared by the NFC-e and the CF-e builders.
#pragma once

#include <string>

#include "edoc/frame/dfConversao.h"

namespace checkout {

// Each looks the zero-padded text up in its fixed table; false for a code the table does not hold
// ("45" for the ICMS, "05" for PIS and COFINS, anything of another length).
bool CodigoParaCSTIcms(const std::string& codigo, edoc::frame::TdfCSTIcms& cst);
bool CodigoParaCSOSN(const std::string& codigo, edoc::frame::TdfCSOSNIcms& csosn);
bool CodigoParaCSTPis(const std::string& codigo, edoc::frame::TdfCstPis& cst);
bool CodigoParaCSTCofins(const std::string& codigo, edoc::frame::TdfCstCofins& cst);

}  // namespace checkout
