// Input of the window, queued between frames and handed to ImGui a frame at a time.
// ImGui 1.86 reads keys and mouse buttons as states once per frame, so a press and
// its release that arrive between two frames (a fast click, a quick Ctrl+A, a busy
// machine) would never be seen, and text typed right after a shortcut could be
// taken before it. Each frame takes events in order up to the first one that would
// change a key or button already changed in that frame, or that would put typed
// text and key presses into the same frame. The pointer's moves are queued too, and
// a button never changes in the frame the pointer moved in, nor the pointer in the
// frame a button changed: a move and a click that arrive together (a busy machine)
// are seen as a hover first, which a tab needs before it takes a click, and then
// the click where the pointer was.
#pragma once

#include <imgui.h>

#include <array>
#include <deque>
#include <optional>

namespace pelmora {

struct InputEvent {
  enum class Kind { key, mouse_button, text, wheel, pointer };
  Kind kind = Kind::key;
  int code = 0;  // the key or button; the character for text
  bool down = false;
  float wheel_x = 0.0f;
  float wheel_y = 0.0f;
  float x = 0.0f;  // the pointer's place in the window
  float y = 0.0f;
};

// The toolkit's codes of the modifier keys, which set ImGui's Ctrl, Shift and Alt.
struct ModifierKeys {
  std::array<int, 2> ctrl;
  std::array<int, 2> shift;
  std::array<int, 2> alt;
};

class InputQueue {
 public:
  explicit InputQueue(ModifierKeys modifiers) : modifiers_(modifiers) {}

  void push(const InputEvent& event) { events_.push_back(event); }
  bool empty() const { return events_.empty(); }

  // Hands one frame's worth of events to `io`; called between the platform back
  // end's new frame (which reads the buttons' current state) and ImGui's.
  void feed(ImGuiIO& io);

  // Buttons held when the window loses the focus may never see their release.
  void release_all();

 private:
  bool apply(const InputEvent& event, ImGuiIO& io);
  void update_modifiers(ImGuiIO& io) const;

  ModifierKeys modifiers_;
  std::deque<InputEvent> events_;
  std::array<bool, ImGuiMouseButton_COUNT> mouse_down_{};
  std::optional<ImVec2> pointer_;  // where the moves taken so far put the pointer
};

}  // namespace pelmora
