// ImGui 1.86 tabs only through text and number fields and presses a focused button
// with Space alone; here every item becomes a stop and Enter presses buttons too.
#include "ui/keyboard.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include <array>

namespace pelmora::ui {

namespace {

struct ShortcutKey {
  Shortcut shortcut;
  // A letter key, or 0 for Enter.
  char letter;
  std::string_view keys;
};
constexpr std::array<ShortcutKey, 4> shortcut_keys_table{{
    {Shortcut::start, 0, "Ctrl+Enter"},
    {Shortcut::file_now, 'R', "Ctrl+R"},
    {Shortcut::logbook, 'L', "Ctrl+L"},
    {Shortcut::compact, 'M', "Ctrl+M"},
}};

// The shortcuts first, in the order of their table, then the keys that move about.
constexpr std::array<KeyHelp, 9> key_help_table{{
    {"Ctrl+Enter", "Start tracking"},
    {"Ctrl+R", "File report now"},
    {"Ctrl+L", "Logbook, and back"},
    {"Ctrl+M", "Compact view, and back"},
    {"Tab, Shift+Tab", "The next or the previous field or button"},
    {"Arrow keys", "Move the focus within a list or a group"},
    {"Enter, Space", "Press the button that has the focus, tick its box"},
    {"Esc", "Say no to a question, close a dialog, clear the search"},
    {"F1", "This list of keys"},
}};

bool enter_pressed() {
  return ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Enter), false) ||
         ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_KeyPadEnter), false);
}

// ImGui 1.86 maps only A, C, V, X, Y and Z; the back ends number the letters in
// order from A (GLFW and Windows both use the letter's ASCII code).
bool letter_pressed(char letter) {
  const int a = ImGui::GetKeyIndex(ImGuiKey_A);
  if (a < 0) return false;
  const int key = a + (letter - 'A');
  return key < IM_ARRAYSIZE(ImGuiIO::KeysDown) && ImGui::IsKeyPressed(key, false);
}

bool key_pressed(const ShortcutKey& k) {
  return k.letter == 0 ? enter_pressed() : letter_pressed(k.letter);
}

}  // namespace

void begin_keyboard_frame() {
  ImGuiContext& g = *GImGui;
  // Tab landed somewhere: show where, as the arrows do, or Enter couldn't find it.
  if (g.NavJustMovedToId != 0) {
    g.NavDisableHighlight = false;
    g.NavDisableMouseHover = true;
  }
  // Enter on a focused button, box or row is Space: it presses it. A text field
  // that has the focus takes Enter itself.
  if (g.NavId != 0 && g.ActiveId == 0 && !g.NavDisableHighlight && !g.IO.KeyCtrl && !g.IO.KeyAlt &&
      enter_pressed()) {
    g.NavActivateId = g.NavActivateDownId = g.NavActivatePressedId = g.NavId;
  }
  // ImGui starts Tab over from the first stop unless a text field is being typed
  // in; from a focused button it goes on to the next one instead.
  if ((g.NavMoveFlags & ImGuiNavMoveFlags_Tabbing) && g.NavMoveScoringItems && g.NavTabbingDir == 0 &&
      g.NavId != 0)
    g.NavTabbingDir = +1;
  ImGui::PushItemFlag(ImGuiItemFlags_Inputable, true);
}

void end_keyboard_frame() {
  ImGui::PopItemFlag();
}

std::string_view shortcut_keys(Shortcut shortcut) {
  for (const ShortcutKey& k : shortcut_keys_table)
    if (k.shortcut == shortcut) return k.keys;
  return {};
}

std::optional<Shortcut> pressed_shortcut() {
  const ImGuiIO& io = ImGui::GetIO();
  if (!io.KeyCtrl || io.KeyAlt || io.KeyShift) return std::nullopt;
  for (const ShortcutKey& k : shortcut_keys_table)
    if (key_pressed(k)) return k.shortcut;
  return std::nullopt;
}

void shortcut_tooltip(Shortcut shortcut) {
  // The focus of Tab shows as a ring, that of a click doesn't.
  const bool keyboard_focus = ImGui::IsItemFocused() && !GImGui->NavDisableHighlight;
  if (!ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled) && !keyboard_focus) return;
  const std::string_view keys = shortcut_keys(shortcut);
  ImGui::SetTooltip("%.*s", static_cast<int>(keys.size()), keys.data());
}

bool help_pressed() {
  const ImGuiIO& io = ImGui::GetIO();
  return !io.KeyCtrl && !io.KeyAlt && !io.KeyShift && ImGui::IsKeyPressed(help_key_code, false);
}

std::span<const KeyHelp> key_help() {
  return key_help_table;
}

void focus_first(const char* key, bool wanted) {
  ImGuiStorage* storage = ImGui::GetStateStorage();
  const ImGuiID id = ImGui::GetID(key);
  if (storage->GetBool(id)) return;
  storage->SetBool(id, true);
  if (wanted) ImGui::SetKeyboardFocusHere();
}

}  // namespace pelmora::ui
