// The program's own file name, as the design's ParamStr(0).
#pragma once

#include <string>

namespace platform::rtl {

// Full path of the running executable; empty when the system does not tell it.
std::string ParamStr0();
// Folder of the running executable, ending with '/'.
std::string ProgramFolder();

}  // namespace platform::rtl
