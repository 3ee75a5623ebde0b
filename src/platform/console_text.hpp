// The console program's text at the system's edge: its arguments as UTF-8, and
// output the console shows as UTF-8 ("…", "·" in the pilot's texts).
#pragma once

#include <string>
#include <vector>

namespace pelmora {

// The arguments after the program name, as UTF-8. Windows hands `argv` over in the
// local code page, so there the command line is read again in UTF-16.
std::vector<std::string> program_arguments(int argc, char** argv);

// Makes the console show the program's UTF-8 output as such.
void use_utf8_console();

}  // namespace pelmora
