// The window's colours, light or dark, at the display's scale.
#pragma once

namespace pelmora::ui {

// Replaces the toolkit's style: its colours for the theme and its sizes times `scale`.
void apply_style(bool dark, float scale);

// Whether the style in use has a dark background.
bool style_is_dark();

}  // namespace pelmora::ui
