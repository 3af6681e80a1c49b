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
//   "\\pc\impressora"                 -> //pc/impressora         (a network name, not a file here)
// Backslashes become '/', repeated separators collapse, a trailing separator is kept.
std::string MapWindowsPath(std::string_view path);

// A path of this machine as a Windows program finds it, whose names are in any letter case: each
// folder or file of the path that is not there as written is the entry of its folder that has that
// name in another letter case (the first in name order when several have); what lies below a part
// found in no letter case stays as written.
std::string ExistingPathIgnoringCase(const std::string& path);

// The design's fixed root, as its paths are written.
inline constexpr const char* kFixedRoot = "c:\\Quenrivosa\\";

// executable: the running program's file (ParamStr0).
// The base folder in the design's form ("c:\Quenrivosa\<name>\"): <name> is the first folder
// below the root on the executable's own path when it lives under the root; otherwise (a
// program started from its build folder, say) the folder named by QUENRIVOSA_BASE, by default
// "Lumivendo", the demo store's.
std::string BaseFolder(const std::string& executable);
// Where the files "beside the executable" are (settings files, libraries, sounds), ending with
// '/': the executable's folder when it lives under the root, else the folder exec of the base
// folder.
std::string ExecFolder(const std::string& executable);

// The folder of the official XML schemas when the settings name none, ending with '/': for a
// program started from outside the root (from the build folder of a checkout) the checkout's
// shared schemas, checkoutSchemas, when that folder exists; otherwise the folder Schemas beside
// the executable (ExecFolder), as an installation has it.
std::string SchemasFolder(const std::string& executable, const std::string& checkoutSchemas);
// The same for the running program; checkoutSchemas is the schemas folder the build was
// configured with (../shared/schemas beside the checkout).
std::string DefaultSchemasFolder();

}  // namespace platform::rtl
