// Text from outside (the website, the simulators) made safe to print on a console or
// show in the window: control characters could move the cursor, recolour the
// terminal or start a line of their own that looks like one of ours.
#pragma once

#include <string>
#include <string_view>

namespace pelmora {

// C0 controls (ESC, CR, LF and TAB among them), DEL and the C1 controls
// U+0080–U+009F each become U+FFFD, as does every invalid UTF-8 sequence; the
// rest stays as it was.
std::string printable(std::string_view text);

// Whether the text holds one of the control characters printable() replaces.
bool has_control_character(std::string_view text);

}  // namespace pelmora
