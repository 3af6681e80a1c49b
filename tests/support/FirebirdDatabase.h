// Databases for tests: the embedded engine with a private lock and temp folder per test executable, and
// database files built from the project's db/ scripts.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace testsupport {

// Sets FIREBIRD_LOCK and FIREBIRD_TMP to a folder of this executable (once; before the first attach).
void UsePrivateFirebirdEnvironment();

// Creates path (dialect 3, WIN1252) and runs each script of db/ named (e.g. "schema.sql") through isql-fb.
// Raises std::runtime_error with isql's output when a script fails.
void CreateDatabase(const std::filesystem::path& path, const std::vector<std::string>& scripts = {"schema.sql"});

}  // namespace testsupport
