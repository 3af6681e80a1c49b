// A C-library locale whose decimal separator is a comma (de_DE.UTF-8, compiled once per test
// program into a temporary folder), for tests that what the program writes and reads does not
// depend on the machine's locale.
#pragma once

#include <string>

namespace testsupport {

// Switches LC_ALL to the comma locale; false with the reason when it cannot be built or set.
bool EnterCommaLocale(std::string& reason);
// Back to the "C" locale.
void LeaveCommaLocale();

}  // namespace testsupport
