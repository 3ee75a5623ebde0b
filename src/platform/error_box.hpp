// A start-up error where nobody reads the error stream: a program started from
// Explorer has none, so the pilot would see nothing happen at all.
#pragma once

#include <string>

namespace pelmora {

// Shows `text` in a message box when the process has no error stream to write to;
// does nothing otherwise (and never on systems where programs always have one).
void show_error_without_console(const std::string& title, const std::string& text);

}  // namespace pelmora
