// The console program's text at the system's edge: its arguments as UTF-8, and
// output the console shows as UTF-8 ("…", "·" in the pilot's texts).
#pragma once

#include <string>
#include <vector>

namespace pelmora {

// The arguments after the program name, as UTF-8. Windows hands `argv` over in the
// local code page, so there the command line is read again in UTF-16.
std::vector<std::string> program_arguments(int argc, char** argv);

// Overwrites the value after each `option` in the process's own copy of its command
// line, so that the process list (ps, /proc/PID/cmdline, Task Manager) no longer
// shows it. Call after program_arguments has read the arguments.
void hide_option_value(int argc, char** argv, const char* option);

// Makes the console show the program's UTF-8 output as such.
void use_utf8_console();

}  // namespace pelmora
