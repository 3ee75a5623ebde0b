// Handing queued input to ImGui without losing presses shorter than a frame.
#include "main/input_queue.hpp"

#include <algorithm>
#include <cfloat>
#include <utility>
#include <vector>

namespace pelmora {

namespace {

using Kind = InputEvent::Kind;

bool is_key(int key) {
  return key >= 0 && key < IM_ARRAYSIZE(ImGuiIO::KeysDown);
}

bool is_button(int button) {
  return button >= 0 && button < ImGuiMouseButton_COUNT;
}

// What one frame has taken so far.
struct FrameTaken {
  std::vector<std::pair<Kind, int>> changed;  // keys and buttons
  bool typed = false;
  bool pressed = false;  // a key other than a modifier went down
  bool pointer_moved = false;
  bool button_changed = false;

  bool has_changed(Kind kind, int code) const {
    return std::ranges::find(changed, std::pair{kind, code}) != changed.end();
  }
};

bool is_modifier(int key, const ModifierKeys& m) {
  const auto in = [key](const std::array<int, 2>& keys) {
    return std::ranges::find(keys, key) != keys.end();
  };
  return in(m.ctrl) || in(m.shift) || in(m.alt);
}

// Whether `event` must wait for the next frame.
bool waits(const InputEvent& event, const FrameTaken& taken, const ModifierKeys& modifiers) {
  switch (event.kind) {
    case Kind::key:
    case Kind::mouse_button:
      if (taken.has_changed(event.kind, event.code)) return true;
      if (event.kind == Kind::mouse_button && taken.pointer_moved) return true;
      return event.kind == Kind::key && event.down && taken.typed && !is_modifier(event.code, modifiers);
    case Kind::text: return taken.pressed;
    case Kind::wheel: return false;
    case Kind::pointer: return taken.button_changed;
  }
  return false;
}

}  // namespace

void InputQueue::feed(ImGuiIO& io) {
  FrameTaken taken;
  while (!events_.empty()) {
    const InputEvent event = events_.front();
    if (waits(event, taken, modifiers_)) break;
    events_.pop_front();
    if (!apply(event, io)) continue;
    if (event.kind == Kind::key || event.kind == Kind::mouse_button)
      taken.changed.emplace_back(event.kind, event.code);
    taken.typed = taken.typed || event.kind == Kind::text;
    taken.pressed =
        taken.pressed || (event.kind == Kind::key && event.down && !is_modifier(event.code, modifiers_));
    taken.pointer_moved = taken.pointer_moved || event.kind == Kind::pointer;
    taken.button_changed = taken.button_changed || event.kind == Kind::mouse_button;
  }
  // The back end has read where the pointer is now; while moves wait for a later
  // frame, the pointer is where the moves taken put it. (Off the window the back end
  // says so, and that stays.)
  const bool moves_wait =
      std::ranges::any_of(events_, [](const InputEvent& e) { return e.kind == Kind::pointer; });
  if (moves_wait && pointer_ && io.MousePos.x > -FLT_MAX / 2) io.MousePos = *pointer_;
  for (int i = 0; i < ImGuiMouseButton_COUNT; ++i) io.MouseDown[i] = mouse_down_[static_cast<std::size_t>(i)];
  update_modifiers(io);
}

void InputQueue::release_all() {
  mouse_down_.fill(false);
}

bool InputQueue::apply(const InputEvent& event, ImGuiIO& io) {
  switch (event.kind) {
    case Kind::key:
      if (!is_key(event.code)) return false;
      io.KeysDown[event.code] = event.down;
      return true;
    case Kind::mouse_button:
      if (!is_button(event.code)) return false;
      mouse_down_[static_cast<std::size_t>(event.code)] = event.down;
      return true;
    case Kind::text: io.AddInputCharacter(static_cast<unsigned int>(event.code)); return true;
    case Kind::wheel:
      io.MouseWheelH += event.wheel_x;
      io.MouseWheel += event.wheel_y;
      return true;
    case Kind::pointer: pointer_ = ImVec2(event.x, event.y); return true;
  }
  return false;
}

void InputQueue::update_modifiers(ImGuiIO& io) const {
  const auto down = [&io](const std::array<int, 2>& keys) {
    return std::ranges::any_of(keys, [&io](int key) { return is_key(key) && io.KeysDown[key]; });
  };
  io.KeyCtrl = down(modifiers_.ctrl);
  io.KeyShift = down(modifiers_.shift);
  io.KeyAlt = down(modifiers_.alt);
}

}  // namespace pelmora
