// The window by keyboard alone: Tab and Shift+Tab walk every field and button in
// reading order, Enter presses the button that has the focus, and a few shortcuts
// reach the frequent actions from anywhere in the window.
#pragma once

#include <optional>
#include <span>
#include <string_view>

namespace pelmora::ui {

// Everything drawn between these two is a stop of Tab, in the order drawn; Enter on
// a focused button presses it. Call once per frame, around all the drawing.
void begin_keyboard_frame();
void end_keyboard_frame();

// The frequent actions.
enum class Shortcut { start, file_now, logbook, compact };

// "Ctrl+Enter" and the like, as the tooltips show it.
std::string_view shortcut_keys(Shortcut shortcut);
// The shortcut pressed in this frame, if any.
std::optional<Shortcut> pressed_shortcut();
// After the button of `shortcut`: its keys in a tooltip while the pointer rests on
// it or the keyboard's focus is on it.
void shortcut_tooltip(Shortcut shortcut);

// F1, as the window's toolkit (GLFW, on every system) numbers it: the list of keys.
inline constexpr int help_key_code = 290;
bool help_pressed();

// Every key of the window and what it does, for the list F1 shows.
struct KeyHelp {
  std::string_view keys;
  std::string_view does;
};
std::span<const KeyHelp> key_help();

// Before a text field: puts the keyboard's focus in it, once per window, when
// `wanted` (the first empty field of a form the pilot fills in first).
void focus_first(const char* key, bool wanted);

}  // namespace pelmora::ui
