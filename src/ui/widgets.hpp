// Building blocks shared by the panels: framed groups with form rows, dimmed and
// coloured labels, and text fields that upper-case what is typed.
#pragma once

#include <imgui.h>

#include <cstddef>
#include <string>
#include <string_view>

#include "ui/fonts.hpp"
#include "ui/model/rgb.hpp"

namespace pelmora::ui {

inline constexpr float group_margin = 6.0f;
inline constexpr float label_cell_width = 105.0f;
inline constexpr float label_cell_height = 20.0f;
// What needs the pilot's attention but is no failure.
inline constexpr Rgb warning_colour{200, 120, 20};

ImVec4 colour(Rgb rgb);
// `top` painted over the opaque `bottom`, by `top`'s alpha.
ImVec4 over(ImVec4 top, ImVec4 bottom);
// Contrast of two opaque colours as the web's accessibility rules define it, 1 to 21.
float contrast(ImVec4 a, ImVec4 b);
// `text` as close to itself as it can stay while reading on `background` at
// `min_contrast`: mixed towards the theme's text colour, then towards black or white.
ImVec4 readable_on(ImVec4 text, ImVec4 background, float min_contrast = 4.5f);

// A framed box `width` wide whose first line is `title` in bold. Rows inside lay out
// a 105-point label cell and then a widget that fills the rest of the row.
class GroupBox {
 public:
  GroupBox(const char* title, float width, ImFont* bold);
  ~GroupBox();
  GroupBox(const GroupBox&) = delete;
  GroupBox& operator=(const GroupBox&) = delete;

  // Draws the label cell and leaves the cursor where the row's widget goes.
  void row_label(const char* label) const;
  // Width from the cursor to the inner right edge.
  float rest_width() const;
  float inner_width() const { return width_ - 2 * dp(group_margin); }

 private:
  ImVec2 start_;
  float width_;
};

void text(std::string_view s);
void dimmed_text(std::string_view s);
void bold_text(std::string_view s, ImFont* bold);
void coloured_text(std::string_view s, Rgb rgb);
// Horizontal width of a button with this caption.
float button_width(const char* caption);
float text_width(ImFont* font, std::string_view s);
// `s` itself when it fits `max_width`, else its longest start that fits with "…"
// after it.
std::string shortened(ImFont* font, const std::string& s, float max_width);

// `s` broken into lines of at most `max_width` at its spaces only, joined by line
// breaks: ImGui also breaks after a full stop, which cuts an address such as
// "127.0.0.1:8080" in two. A word longer than a line is broken where it must be.
std::string wrapped_at_spaces(ImFont* font, std::string_view s, float max_width);
// `s` broken into lines of at most `max_width` between its parts, which
// `separator` divides, never inside one: "Fuel 2,940 kg" stays whole. The separator
// that ends a line goes; a part longer than a line keeps a line of its own.
std::string wrapped_between(ImFont* font, std::string_view s, std::string_view separator, float max_width);

// ImGui's check box and radio button with an outline: the light frames are white,
// so on a dialog's white an empty circle or box would not show, and on the
// window's grey it barely does. True when clicked.
bool check_box(const char* label, bool* value);
bool radio_button(const char* label, bool active);

// A text field that upper-cases what is typed; with max_chars > 0 it refuses
// characters beyond that many. True when the text changed.
bool upper_case_field(const char* id, std::string* text, std::size_t max_chars = 0);

}  // namespace pelmora::ui
