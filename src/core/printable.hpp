// Text from outside (the website, the simulators) made safe to print on a console or
// show in the window: control characters could move the cursor, recolour the
// terminal or start a line of their own that looks like one of ours, and the
// bidirectional controls could turn the rest of a line around, so that a name
// from the site reads as one of our own texts.
#pragma once

#include <string>
#include <string_view>

namespace pelmora {

// C0 controls (ESC, CR, LF and TAB among them), DEL, the C1 controls
// U+0080–U+009F, the bidirectional controls (the embeddings, overrides and isolates
// U+202A–U+202E and U+2066–U+2069, the marks U+200E, U+200F and U+061C) and the
// line and paragraph separators U+2028 and U+2029 each become U+FFFD, as does
// every invalid UTF-8 sequence; the rest stays as it was.
std::string printable(std::string_view text);

// Whether the text holds one of the control characters (C0, DEL, C1) printable()
// replaces.
bool has_control_character(std::string_view text);

}  // namespace pelmora
