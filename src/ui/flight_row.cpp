// Laying out and drawing one row of the flight list.
//
// The row reads, when the list is wide enough:
//   EGLL → LFPG  Paris Charles de Gaulle              at EGKK
//   Airbus A320 G-ABCD  ·  9,353 nm  ·  150 pax   22 nm · 1,500 Cr
// A narrower list breaks the aircraft line between its parts and puts the ticket
// on a line of its own; a name that still has no room is shortened with "…" and
// shown whole in a tooltip. Nothing is cut off in the middle of a figure.
#include "ui/flight_row.hpp"

#include <imgui.h>

#include <string>
#include <vector>

#include "core/printable.hpp"
#include "ui/layout_probe.hpp"
#include "ui/model/flight_picker.hpp"
#include "ui/widgets.hpp"

namespace pelmora::ui {

namespace {

inline constexpr Rgb here_colour{46, 139, 87};
inline constexpr Rgb away_colour{200, 120, 20};
constexpr float row_top = 2.0f;
constexpr float row_left = 4.0f;
constexpr float line_gap = 2.0f;
constexpr float right_gap = 6.0f;
// Less room than this beside the route, and the arrival name takes a line of its own.
constexpr float least_name_width = 48.0f;

enum class Tone { Normal, Dimmed, Here, Away };

struct Piece {
  ImFont* font;
  std::string text;
  ImVec2 pos;  // from the row's top left
  float width;
  Tone tone;
  bool shortened = false;
};

struct RowLayout {
  std::vector<Piece> pieces;
  float height = 0.0f;
};

class RowBuilder {
 public:
  explicit RowBuilder(float width) : left_(dp(row_left)), right_(width - dp(row_left)), y_(dp(row_top)) {}

  // Puts `s` at x on the current line, shortened to end before `limit`.
  void put(ImFont* font, const std::string& s, float x, float limit, Tone tone, float dy = 0.0f) {
    Piece piece{font, s, ImVec2(x, y_ + dy), text_width(font, s), tone};
    if (x + piece.width > limit) {
      piece.text = shortened(font, s, limit - x);
      piece.width = text_width(font, piece.text);
      piece.shortened = true;
    }
    line_height_ = std::max(line_height_, font->FontSize + dy);
    layout_.pieces.push_back(std::move(piece));
  }
  void put_right(ImFont* font, const std::string& s, Tone tone) {
    put(font, s, std::max(left_, right_ - text_width(font, s)), right_, tone);
  }
  void new_line() {
    y_ += line_height_ + dp(line_gap);
    line_height_ = 0.0f;
  }
  float left() const { return left_; }
  float right() const { return right_; }
  float gap() const { return dp(right_gap); }
  RowLayout finish() {
    layout_.height = y_ + line_height_ + dp(row_top);
    return std::move(layout_);
  }

 private:
  float left_;
  float right_;
  float y_;
  float line_height_ = 0.0f;
  RowLayout layout_;
};

// First line: the route, the arrival name, and "✔ here" or "at {dep}" at the right.
void lay_out_route(RowBuilder& row, const Assignment& a, const UiFonts& fonts) {
  const std::string route = route_text(a);
  const std::string mark = a.here ? "✔ here" : printable("at " + a.dep);
  const Tone mark_tone = a.here ? Tone::Here : Tone::Away;
  const float route_width = text_width(fonts.mono_bold, route);
  const float mark_width = text_width(fonts.bold, mark);
  const bool mark_beside = row.left() + route_width + row.gap() + mark_width <= row.right();
  row.put(fonts.mono_bold, route, row.left(), row.right(), Tone::Normal);
  if (mark_beside) row.put_right(fonts.bold, mark, mark_tone);
  const float name_end = mark_beside ? row.right() - mark_width - row.gap() : row.right();

  if (a.arr_name && !a.arr_name->empty()) {
    const std::string name = printable(*a.arr_name);
    const float name_x = row.left() + route_width + ImGui::GetStyle().ItemSpacing.x;
    if (name_end - name_x >= dp(least_name_width)) {
      row.put(fonts.regular, name, name_x, name_end, Tone::Dimmed, 1.0f);
    } else {
      row.new_line();
      row.put(fonts.regular, name, row.left(), row.right(), Tone::Dimmed);
    }
  }
  if (!mark_beside) {
    row.new_line();
    row.put_right(fonts.bold, mark, mark_tone);
  }
  row.new_line();
}

// The aircraft line, broken between its parts where the row is too narrow, then
// the ticket at the right: beside the last part when there is room, else below.
void lay_out_details(RowBuilder& row, const Assignment& a, const UiFonts& fonts) {
  const std::string separator(row_detail_separator);
  const float separator_width = text_width(fonts.regular, separator);
  float x = row.left();
  bool line_used = false;
  for (const std::string& part : row_detail_parts(a)) {
    const float w = text_width(fonts.regular, part);
    if (line_used && x + separator_width + w > row.right()) {
      row.new_line();
      x = row.left();
      line_used = false;
    }
    const std::string shown = line_used ? separator + part : part;
    row.put(fonts.regular, shown, x, row.right(), Tone::Normal);
    x += text_width(fonts.regular, shown);
    line_used = true;
  }
  if (a.here) return;
  const std::string away = row_away_text(a);
  if (x + row.gap() + text_width(fonts.regular, away) > row.right()) row.new_line();
  row.put_right(fonts.regular, away, Tone::Dimmed);
}

RowLayout lay_out(const Assignment& a, float width, const UiFonts& fonts) {
  RowBuilder row(width);
  lay_out_route(row, a, fonts);
  lay_out_details(row, a, fonts);
  return row.finish();
}

// The colour behind the row's texts as the pilot sees it.
ImVec4 row_background(bool selected, bool hovered, bool held) {
  const auto& colours = ImGui::GetStyle().Colors;
  const ImVec4 window = over(colours[ImGuiCol_ChildBg], colours[ImGuiCol_WindowBg]);
  if (hovered) return over(colours[held ? ImGuiCol_HeaderActive : ImGuiCol_HeaderHovered], window);
  if (selected) return over(colours[ImGuiCol_Header], window);
  return window;
}

ImVec4 tone_colour(Tone tone, bool selected) {
  switch (tone) {
    case Tone::Here: return colour(here_colour);
    case Tone::Away: return colour(away_colour);
    case Tone::Dimmed:
      if (!selected) return ImGui::GetStyleColorVec4(ImGuiCol_TextDisabled);
      [[fallthrough]];
    case Tone::Normal: break;
  }
  return ImGui::GetStyleColorVec4(ImGuiCol_Text);
}

void draw_piece(const Piece& piece, ImVec2 origin, ImVec4 text_colour, ImVec4 background) {
  const ImVec2 pos(origin.x + piece.pos.x, origin.y + piece.pos.y);
  ImGui::GetWindowDrawList()->AddText(piece.font, piece.font->FontSize, pos, ImGui::GetColorU32(text_colour),
                                      piece.text.data(), piece.text.data() + piece.text.size());
  report_text(piece.text, pos, ImVec2(pos.x + piece.width, pos.y + piece.font->FontSize), text_colour,
              background);
}

void tooltip_for_shortened(const RowLayout& layout, const Assignment& a) {
  for (const Piece& piece : layout.pieces) {
    if (!piece.shortened) continue;
    const std::string name = a.arr_name ? printable(*a.arr_name) : std::string();
    ImGui::SetTooltip("%s", (name.empty() ? row_detail_text(a) : name + "\n" + row_detail_text(a)).c_str());
    return;
  }
}

}  // namespace

float flight_row_height(const Assignment& a, float width, const UiFonts& fonts) {
  return lay_out(a, width, fonts).height;
}

bool draw_flight_row(const Assignment& a, int id, bool selected, float width, const UiFonts& fonts) {
  const RowLayout layout = lay_out(a, width, fonts);
  const ImVec2 origin = ImGui::GetCursorScreenPos();
  ImGui::PushID(id);
  const bool clicked = ImGui::Selectable("##row", selected, 0, ImVec2(width, layout.height));
  ImGui::PopID();
  const bool hovered = ImGui::IsItemHovered();
  report_last_item(LaidOutKind::Row, route_text(a));

  // Grey, green and orange fade into the highlight colours; on a highlighted row
  // they are darkened (or lightened) until they read.
  const bool highlighted = selected || hovered;
  const ImVec4 background = row_background(selected, hovered, ImGui::IsItemActive());
  for (const Piece& piece : layout.pieces) {
    const ImVec4 tone = tone_colour(piece.tone, selected);
    draw_piece(piece, origin, highlighted ? readable_on(tone, background) : tone, background);
  }
  if (hovered) tooltip_for_shortened(layout, a);
  return clicked;
}

}  // namespace pelmora::ui
