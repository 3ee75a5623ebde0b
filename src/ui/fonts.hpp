// The window's fonts: DejaVu Sans and DejaVu Sans Mono where the system has them
// (they carry "…", "·", "–", "→", "✔" and "⚠"), else the toolkit's built-in font.
#pragma once

#include <imgui.h>

namespace pelmora::ui {

struct UiFonts {
  ImFont* regular = nullptr;
  ImFont* bold = nullptr;
  ImFont* mono_bold = nullptr;  // routes in the flight list
  ImFont* headline = nullptr;   // the "Now" box, size 20
  ImFont* figures = nullptr;    // monospace figures, size 13
  ImFont* log = nullptr;        // log lines, size 12.5
  bool system_fonts = false;    // false: every slot is the built-in font
};

// Adds the fonts to `atlas` (before it is built); the first added is the default.
UiFonts load_fonts(ImFontAtlas& atlas);

}  // namespace pelmora::ui
