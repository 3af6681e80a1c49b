// The program's own file name from /proc/self/exe.
#include "platform/rtl/ParamStr.h"

#include <filesystem>
#include <system_error>

namespace platform::rtl {

std::string ParamStr0() {
  std::error_code ec;
  const auto p = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::string() : p.string();
}

std::string ProgramFolder() {
  const std::string exe = ParamStr0();
  const auto barra = exe.rfind('/');
  // The slash stays: "/opt/loja/app" gives "/opt/loja/". An empty name from ParamStr0 holds no
  // slash, so the folder then becomes the current one.
  return barra == std::string::npos ? std::string("./") : exe.substr(0, barra + 1);
}

}  // namespace platform::rtl
