// The right column: the simulator status, the "Now" box and the "Log".
#include <algorithm>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/numbers.hpp"
#include "core/printable.hpp"
#include "pelmora_version.hpp"
#include "ui/flight_maps.hpp"
#include "ui/flight_views.hpp"
#include "ui/keyboard.hpp"
#include "ui/layout_probe.hpp"
#include "ui/panels.hpp"
#include "ui/theme.hpp"
#include "ui/widgets.hpp"

namespace pelmora::ui {

namespace {

// The card holds the whole table of planned against flown in a window this tall.
constexpr float plan_table_from_height = 720.0f;

// The figures text holds altitude, speeds and vertical speed first; what
// follows them (landing, warnings) runs the width of the box.
constexpr int figure_lines = 4;

// The "Now" box's text just drawn, in the colour it has, for the layout probe.
void report_drawn_text(std::string_view drawn) {
  report_text(drawn, ImGui::GetItemRectMin(), ImGui::GetItemRectMax(),
              ImGui::GetStyleColorVec4(ImGuiCol_Text), ImGui::GetStyleColorVec4(ImGuiCol_WindowBg),
              LaidOutKind::NowText);
}

std::pair<std::string_view, std::string_view> split_after_lines(std::string_view text, int lines) {
  std::size_t at = 0;
  for (int i = 0; i < lines; ++i) {
    at = text.find('\n', at);
    if (at == std::string_view::npos) return {text, {}};
    ++at;
  }
  return {text.substr(0, at - 1), text.substr(at)};
}

// The two blocks of figures side by side where the box is wide enough, else one
// under the other; the notes under both, wrapped.
void draw_figures(const TrackingModel& tracking, float inner_width, const UiFonts& fonts) {
  if (tracking.figures.empty()) return;
  const auto [flight, notes] = split_after_lines(tracking.figures, figure_lines);
  ImGui::PushFont(fonts.figures);
  const float gap = ImGui::CalcTextSize("   ").x;
  const float left = ImGui::CalcTextSize(flight.data(), flight.data() + flight.size()).x;
  const float right = ImGui::CalcTextSize(tracking.trip_figures.c_str()).x;
  text(flight);
  report_drawn_text(flight);
  if (!tracking.trip_figures.empty()) {
    if (left + gap + right <= inner_width) ImGui::SameLine(0.0f, gap);
    text(tracking.trip_figures);
  }
  if (!notes.empty()) {
    ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + inner_width);
    ImGui::TextWrapped("%.*s", static_cast<int>(notes.size()), notes.data());
    ImGui::PopTextWrapPos();
  }
  ImGui::PopFont();
}

struct CardColours {
  ImVec4 text;
  ImVec4 fill;
};

CardColours card_colours(bool approved) {
  const ImVec4 light = approved ? ImVec4(0.10f, 0.48f, 0.20f, 1.0f) : ImVec4(0.72f, 0.11f, 0.11f, 1.0f);
  const ImVec4 dark = approved ? ImVec4(0.45f, 0.85f, 0.50f, 1.0f) : ImVec4(1.0f, 0.50f, 0.47f, 1.0f);
  const ImVec4 base = style_is_dark() ? dark : light;
  const ImVec4 window = ImGui::GetStyleColorVec4(ImGuiCol_WindowBg);
  const ImVec4 fill = over(ImVec4(base.x, base.y, base.z, 0.14f), window);
  return {readable_on(base, fill), fill};
}

std::string card_figures(const FinishResult& result) {
  std::string line =
      "Score " + std::to_string(result.score) + "  ·  " + format_thousands(result.revenue_cr) + " Cr";
  if (result.distance_nm > 0.0) line += "  ·  " + format_thousands(result.distance_nm) + " nm";
  return line;
}

// The filed flight's verdict on a green or red card, the site's reasons under it.
void draw_result_card(const TrackingModel& tracking, const FinishResult& result, float inner_width,
                      const UiFonts& fonts) {
  const CardColours colours = card_colours(result.approved);
  ImDrawList* draw = ImGui::GetWindowDrawList();
  const float pad = dp(8.0f);
  const ImVec2 top_left = ImGui::GetCursorScreenPos();
  draw->ChannelsSplit(2);
  draw->ChannelsSetCurrent(1);
  ImGui::SetCursorScreenPos(ImVec2(top_left.x + pad, top_left.y + pad));
  ImGui::BeginGroup();
  const float wrap = ImGui::GetCursorPosX() + inner_width - 2 * pad;
  ImGui::PushTextWrapPos(wrap);
  ImGui::PushStyleColor(ImGuiCol_Text, colours.text);
  bold_text(tracking.headline, fonts.headline);
  ImGui::PopStyleColor();
  ImGui::PushFont(fonts.figures);
  text(card_figures(result));
  if (!tracking.flown_summary.empty()) {
    text(wrapped_between(ImGui::GetFont(), tracking.flown_summary, "  ·  ", inner_width - 2 * pad));
  }
  ImGui::PopFont();
  if (!tracking.plan_rows.empty()) {
    // A small window keeps its room for the views under the card: the differences
    // alone then, the whole table in the "Plan" view.
    if (ImGui::GetMainViewport()->WorkSize.y >= dp(plan_table_from_height)) {
      ImGui::Dummy(ImVec2(0.0f, dp(2.0f)));
      draw_plan_table(tracking.plan_rows, inner_width - 2 * pad);
    } else {
      ImGui::TextWrapped("%s", plan_differences_text(tracking.plan_rows).c_str());
    }
  }
  for (const std::string& reason : result.reasons) {
    const std::string line = "• " + printable(reason);
    ImGui::TextWrapped("%s", line.c_str());
  }
  ImGui::PopTextWrapPos();
  ImGui::EndGroup();
  const ImVec2 bottom_right(top_left.x + inner_width, ImGui::GetItemRectMax().y + pad);
  draw->ChannelsSetCurrent(0);
  draw->AddRectFilled(top_left, bottom_right, ImGui::GetColorU32(colours.fill), dp(4.0f));
  draw->AddRect(top_left, bottom_right, ImGui::GetColorU32(colours.text), dp(4.0f));
  draw->ChannelsMerge();
  ImGui::SetCursorScreenPos(top_left);
  ImGui::Dummy(ImVec2(inner_width, bottom_right.y - top_left.y));
}

}  // namespace

void draw_now_box(const TrackingModel& tracking, float width, const UiFonts& fonts) {
  GroupBox group("Now", width, fonts.bold);
  if (tracking.result && !tracking.active) {
    draw_result_card(tracking, *tracking.result, group.inner_width(), fonts);
    return;
  }
  // Figures that stopped coming are old: greyed, with the time they were last heard.
  const auto heard = last_heard_text(tracking);
  if (heard) ImGui::PushStyleColor(ImGuiCol_Text, ImGui::GetStyleColorVec4(ImGuiCol_TextDisabled));
  // A filed result is longer than the narrowest column.
  ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + group.inner_width());
  bold_text(tracking.headline, fonts.headline);
  ImGui::PopTextWrapPos();
  report_drawn_text(tracking.headline);
  if (heard) {
    ImGui::PopStyleColor();
    text(*heard);
    report_drawn_text(*heard);
    ImGui::PushStyleColor(ImGuiCol_Text, ImGui::GetStyleColorVec4(ImGuiCol_TextDisabled));
  }
  draw_figures(tracking, group.inner_width(), fonts);
  draw_now_notes(tracking, group.inner_width(), fonts);
  if (heard) ImGui::PopStyleColor();
}

namespace {

// Long lines wrap at the width of the log, so none is cut off, and only at spaces,
// so an address stays whole; only the lines in view are drawn, the others only
// measured.
void draw_log_lines(const std::vector<std::string>& log, ImVec2 size, const UiFonts& fonts) {
  ImGui::BeginChild("##log", size, false, ImGuiWindowFlags_NavFlattened);
  const bool pinned = ImGui::GetScrollY() >= ImGui::GetScrollMaxY();
  ImGui::PushFont(fonts.log);
  ImFont* font = ImGui::GetFont();
  const float wrap = std::max(1.0f, ImGui::GetContentRegionAvail().x);
  const float spacing = ImGui::GetStyle().ItemSpacing.y;
  const float view_top = ImGui::GetScrollY();
  const float view_bottom = view_top + ImGui::GetWindowHeight();
  float skipped = 0.0f;
  for (const std::string& line : log) {
    const float y = ImGui::GetCursorPosY() + skipped;
    // Only a line that may wrap is broken up; most fit as they are.
    const bool fits = text_width(font, line) <= wrap;
    const std::string rows = fits ? std::string() : wrapped_at_spaces(font, line, wrap);
    const std::string& shown = fits ? line : rows;
    const float h = fits ? ImGui::GetTextLineHeight() : ImGui::CalcTextSize(shown.c_str()).y;
    if (y + h < view_top || y > view_bottom) {
      skipped += h + spacing;
      continue;
    }
    if (skipped > 0.0f) ImGui::Dummy(ImVec2(0.0f, skipped - spacing));
    skipped = 0.0f;
    ImGui::TextUnformatted(shown.c_str());
  }
  if (skipped > 0.0f) ImGui::Dummy(ImVec2(0.0f, skipped - spacing));
  ImGui::PopFont();
  if (pinned) ImGui::SetScrollHereY(1.0f);
  ImGui::EndChild();
}

void draw_log(const std::vector<std::string>& log, float width, float height, const UiFonts& fonts) {
  GroupBox group("Log", width, fonts.bold);
  const float list_height =
      std::max(dp(40.0f), height - ImGui::GetTextLineHeightWithSpacing() - 3 * dp(group_margin));
  draw_log_lines(log, ImVec2(group.inner_width(), list_height), fonts);
}

// The first frame a view has something to show, it comes to the front once.
bool newly_there(const char* key, bool there) {
  ImGuiStorage* storage = ImGui::GetStateStorage();
  const ImGuiID id = ImGui::GetID(key);
  const bool was = storage->GetBool(id);
  storage->SetBool(id, there);
  return there && !was;
}

// The flight against its OFP: as flown so far, and as filed once it is.
void draw_plan_view(const TrackingModel& tracking, float width, const UiFonts& fonts) {
  ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + width);
  bold_text(printable(planned_against_heading(*tracking.ofp)), fonts.bold);
  ImGui::PopTextWrapPos();
  ImGui::Dummy(ImVec2(0.0f, dp(4.0f)));
  draw_plan_table(tracking.plan_rows.empty() ? plan_rows(*tracking.ofp, tracking.flown) : tracking.plan_rows,
                  std::min(width, dp(420.0f)));
}

// The log with the flight's views beside it as tabs: "Landing" from the first
// touchdown on, "Profile" from the first figures on.
void draw_log_and_views(const TrackingModel& tracking, float width, float height, const UiFonts& fonts) {
  const bool landing = !tracking.evidence.touchdowns.empty();
  const bool profile = !tracking.profile.profile().empty();
  const bool show_landing = newly_there("##landing there", landing);
  const bool map = live_map_has_something(tracking);
  if (!landing && !profile && !map && !tracking.ofp) {
    draw_log(tracking.log, width, height, fonts);
    return;
  }
  const float margin = dp(group_margin);
  const ImVec2 start = ImGui::GetCursorScreenPos();
  const ImVec2 inner(width - 2 * margin, std::max(dp(60.0f), height - 2 * margin));
  ImGui::BeginGroup();
  ImGui::SetCursorScreenPos(ImVec2(start.x + margin, start.y + margin));
  ImGui::BeginGroup();
  ImGui::PushFont(fonts.bold);
  const bool bar = ImGui::BeginTabBar("##views");
  ImGui::PopFont();
  if (bar) {
    const float content = std::max(dp(40.0f), inner.y - ImGui::GetFrameHeightWithSpacing());
    if (ImGui::BeginTabItem("Log")) {
      draw_log_lines(tracking.log, ImVec2(inner.x, content), fonts);
      ImGui::EndTabItem();
    }
    if (map && ImGui::BeginTabItem("Map")) {
      draw_live_map("##live map", tracking, ImVec2(inner.x, content), fonts);
      ImGui::EndTabItem();
    }
    if (landing &&
        ImGui::BeginTabItem("Landing", nullptr,
                            show_landing ? ImGuiTabItemFlags_SetSelected : ImGuiTabItemFlags_None)) {
      draw_landing_view(tracking.evidence, tracking.landing, ImVec2(inner.x, content), fonts);
      ImGui::EndTabItem();
    }
    if (profile && ImGui::BeginTabItem("Profile")) {
      draw_profile_view(tracking.profile.profile(), ImVec2(inner.x, content));
      ImGui::EndTabItem();
    }
    if (tracking.ofp && ImGui::BeginTabItem("Plan")) {
      draw_plan_view(tracking, inner.x, fonts);
      ImGui::EndTabItem();
    }
    ImGui::EndTabBar();
  }
  ImGui::EndGroup();
  ImGui::SetCursorScreenPos(ImVec2(start.x, start.y + inner.y + 2 * margin));
  ImGui::Dummy(ImVec2(width, 0.0f));
  ImGui::EndGroup();
  ImGui::GetWindowDrawList()->AddRect(start, ImVec2(start.x + width, start.y + inner.y + 2 * margin),
                                      ImGui::GetColorU32(ImGuiCol_Border), ImGui::GetStyle().FrameRounding);
}

constexpr const char* compact_caption = "Compact view";
constexpr const char* full_caption = "Full window";
constexpr const char* logbook_caption = "Logbook";

// The simulator's status, and buttons at the right end of its line; the index of
// the one pressed.
std::optional<std::size_t> status_line_with_buttons(const std::string& status,
                                                    std::initializer_list<const char*> captions,
                                                    float width) {
  float buttons = 0.0f;
  for (const char* caption : captions) buttons += button_width(caption) + ImGui::GetStyle().ItemSpacing.x;
  const float x = ImGui::GetCursorPosX();
  ImGui::AlignTextToFramePadding();
  // One line, whatever the link says: a long text would push the "Now" box down.
  const std::string shown = shortened(ImGui::GetFont(), status, std::max(0.0f, width - buttons));
  text(shown);
  if (shown != status && ImGui::IsItemHovered()) ImGui::SetTooltip("%s", status.c_str());
  ImGui::SameLine(x + std::max(0.0f, width - buttons + ImGui::GetStyle().ItemSpacing.x));
  std::optional<std::size_t> pressed;
  std::size_t i = 0;
  for (const char* caption : captions) {
    if (i > 0) ImGui::SameLine();
    if (ImGui::Button(caption)) pressed = i;
    report_last_item(LaidOutKind::Button, caption);
    const std::string_view shown(caption);
    if (shown == logbook_caption) shortcut_tooltip(Shortcut::logbook);
    if (shown == compact_caption || shown == full_caption) shortcut_tooltip(Shortcut::compact);
    ++i;
  }
  return pressed;
}

constexpr const char* notifications_caption = "Desktop notifications";
constexpr const char* widest_theme = "Like the system";

float theme_combo_width() {
  return ImGui::CalcTextSize(widest_theme).x + ImGui::GetFrameHeight() * 2.0f;
}

float checkbox_gap() {
  return ImGui::GetStyle().ItemSpacing.x * 3.0f;
}

// Whether the theme and the notices fit side by side in `width`.
bool preferences_in_one_line(float width) {
  const ImGuiStyle& style = ImGui::GetStyle();
  const float theme = ImGui::CalcTextSize("Theme").x + style.ItemSpacing.x + theme_combo_width();
  const float checkbox =
      ImGui::GetFrameHeight() + style.ItemInnerSpacing.x + ImGui::CalcTextSize(notifications_caption).x;
  return theme + checkbox_gap() + checkbox <= width;
}

constexpr const char* compact_map_caption = "Small map in the compact view";

float checkbox_width(const char* caption) {
  return ImGui::GetFrameHeight() + ImGui::GetStyle().ItemInnerSpacing.x + ImGui::CalcTextSize(caption).x;
}

// The compact view's map goes beside the notices where it fits on their line, else under them.
bool compact_map_beside_notices(float width) {
  float line = checkbox_width(notifications_caption) + checkbox_gap() + checkbox_width(compact_map_caption);
  if (preferences_in_one_line(width))
    line += ImGui::CalcTextSize("Theme").x + ImGui::GetStyle().ItemSpacing.x + theme_combo_width() +
            checkbox_gap();
  return line <= width;
}

float preferences_height(float width) {
  const float lines =
      (preferences_in_one_line(width) ? 1.0f : 2.0f) + (compact_map_beside_notices(width) ? 0.0f : 1.0f);
  return ImGui::GetFrameHeightWithSpacing() * lines;
}

// The theme and the notices, on one line where they fit; true when the pilot
// changed either.
bool draw_preferences(Preferences& preferences, float width) {
  bool changed = false;
  ImGui::AlignTextToFramePadding();
  ImGui::TextUnformatted("Theme");
  ImGui::SameLine();
  const std::string current(theme_option(preferences.theme).label);
  ImGui::SetNextItemWidth(theme_combo_width());
  if (ImGui::BeginCombo("##theme", current.c_str())) {
    for (const ThemeOption& option : theme_options) {
      const std::string label(option.label);
      if (ImGui::Selectable(label.c_str(), option.choice == preferences.theme) &&
          option.choice != preferences.theme) {
        preferences.theme = option.choice;
        changed = true;
      }
    }
    ImGui::EndCombo();
  }
  if (preferences_in_one_line(width)) ImGui::SameLine(0.0f, checkbox_gap());
  changed |= check_box(notifications_caption, &preferences.notifications);
  if (compact_map_beside_notices(width)) ImGui::SameLine(0.0f, checkbox_gap());
  changed |= check_box(compact_map_caption, &preferences.compact_map);
  report_last_item(LaidOutKind::Choice, compact_map_caption);
  return changed;
}

constexpr const char* keys_hint = "F1  Keys";

// Which Pelmora this is, small and out of the way at the foot of the column, for
// the pilot who is asked by a helper.
float version_line_height(const UiFonts& fonts) {
  return fonts.log ? fonts.log->FontSize + ImGui::GetStyle().ItemSpacing.y
                   : ImGui::GetTextLineHeightWithSpacing();
}

// Beside it, where the pilot who works the window by keyboard finds the keys.
void draw_version_line(float width, const UiFonts& fonts) {
  if (fonts.log) ImGui::PushFont(fonts.log);
  const std::string line = "Pelmora " + std::string(program_version);
  const float x = ImGui::GetCursorPosX();
  dimmed_text(keys_hint);
  ImGui::SameLine();
  ImGui::SetCursorPosX(std::max(ImGui::GetCursorPosX(), x + width - ImGui::CalcTextSize(line.c_str()).x));
  dimmed_text(line);
  if (fonts.log) ImGui::PopFont();
}

}  // namespace

float preferences_block_height(float width, const UiFonts& fonts) {
  return preferences_height(width) + version_line_height(fonts);
}

bool draw_preferences_block(Preferences& preferences, float width, const UiFonts& fonts) {
  const bool changed = draw_preferences(preferences, width);
  draw_version_line(width, fonts);
  return changed;
}

StatusColumnClicks draw_status_column(const TrackingModel& tracking, Preferences* preferences, float width,
                                      float height, const UiFonts& fonts) {
  const float top = ImGui::GetCursorScreenPos().y;
  StatusColumnClicks clicks;
  const auto pressed =
      status_line_with_buttons(status_line_text(tracking), {logbook_caption, compact_caption}, width);
  clicks.logbook = pressed == 0u;
  clicks.compact = pressed == 1u;
  draw_now_box(tracking, width, fonts);
  ImGui::Dummy(ImVec2(0.0f, dp(6.0f)));
  ImGui::Dummy(ImVec2(0.0f, dp(4.0f)));
  // The preferences line and the version keep their place at the bottom; the log
  // and the flight's views take the rest.
  const float below = preferences ? preferences_block_height(width, fonts) : 0.0f;
  draw_log_and_views(tracking, width, height - (ImGui::GetCursorScreenPos().y - top) - below, fonts);
  if (preferences) clicks.preferences_changed = draw_preferences_block(*preferences, width, fonts);
  return clicks;
}

bool draw_compact_view(const TrackingModel& tracking, TrackingClicks& clicks, ImVec2 size,
                       const UiFonts& fonts, bool map) {
  const float top = ImGui::GetCursorPosY();
  const bool full = status_line_with_buttons(status_line_text(tracking), {full_caption}, size.x).has_value();
  // Without the form, starting is the full window's; the compact view steers the
  // flight that runs.
  const float buttons = tracking_buttons_height(tracking, size.x, fonts, false);
  const float spacing = ImGui::GetStyle().ItemSpacing.y;
  const float below = buttons > 0.0f ? buttons + dp(2.0f) + 2 * spacing : 0.0f;
  // The box is as tall as what it shows, so the buttons follow it closely; it
  // scrolls above them when the window is short. A small map takes what is left.
  const float most = std::max(dp(40.0f), size.y - (ImGui::GetCursorPosY() - top) - below - spacing);
  const bool with_map = map && live_map_has_something(tracking);
  ImGuiStorage* storage = ImGui::GetStateStorage();
  const ImGuiID content_id = ImGui::GetID("##compact content height");
  const float box = with_map ? most : std::min(most, storage->GetFloat(content_id, most));
  ImGui::BeginChild("##compact now", ImVec2(size.x, box), false, ImGuiWindowFlags_NavFlattened);
  draw_now_box(tracking, ImGui::GetContentRegionAvail().x, fonts);
  storage->SetFloat(content_id, ImGui::GetCursorPosY());
  const ImVec2 room = ImGui::GetContentRegionAvail();
  if (with_map && room.y >= dp(90.0f)) draw_live_map("##compact map", tracking, room, fonts);
  ImGui::EndChild();
  if (buttons > 0.0f) {
    ImGui::Dummy(ImVec2(0.0f, dp(2.0f)));
    clicks = draw_tracking_buttons(tracking, size.x, fonts, false);
  }
  return full;
}

}  // namespace pelmora::ui
