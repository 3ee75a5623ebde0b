// The window's fonts: DejaVu Sans and DejaVu Sans Mono (they carry "…", "·", "–",
// "→", "✔" and "⚠"), from the system's files or, on Windows, built into the
// program; else the toolkit's built-in font.
#pragma once

#include <imgui.h>

namespace pelmora::ui {

struct UiFonts {
  ImFont* regular = nullptr;
  ImFont* bold = nullptr;
  ImFont* mono_bold = nullptr;  // routes in the flight list
  ImFont* headline = nullptr;   // the "Now" box, size 20
  ImFont* figures = nullptr;    // monospace figures, size 16
  ImFont* log = nullptr;        // log lines, size 12.5
  bool system_fonts = false;    // false: every slot is the built-in font
};

// Adds the fonts to `atlas` (before it is built); the first added is the default.
// `scale` is the monitor's: 1.5 at 144 dpi.
UiFonts load_fonts(ImFontAtlas& atlas, float scale = 1.0f);

// The scale of the fonts loaded last, and a length in layout points at that scale
// (fixed gaps and heights grow with the text).
float ui_scale();
float dp(float points);

}  // namespace pelmora::ui
