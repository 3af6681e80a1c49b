// Where the program's files live on this machine. The design's fixed root "c:\Quenrivosa\" is
// the folder named by QUENRIVOSA_ROOT, by default ~/Quenrivosa; below it folders keep their names.
#pragma once

#include <string>
#include <string_view>

namespace platform::rtl {

// The root, ending with '/'.
std::string QuenrivosaRoot();

// A path as the Windows design writes it (from a setting or built from the fixed root) made a
// path of this machine:
//   "c:\Quenrivosa\Loja\exec\x.ini"  -> <root>Loja/exec/x.ini   (the root in any letter case)
//   "D:\Backup\x.txt"                -> <root>D/Backup/x.txt   (other drives stay below the root)
//   "Dados\x.cds"                    -> Dados/x.cds            (relative paths stay relative)
//   "/var/lib/x"                     -> unchanged
// Backslashes become '/', repeated separators collapse, a trailing separator is kept.
std::string MapWindowsPath(std::string_view path);

}  // namespace platform::rtl
