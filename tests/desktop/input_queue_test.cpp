#include "main/input_queue.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pelmora::test {
namespace {

using Kind = InputEvent::Kind;

constexpr int ctrl = 341;
constexpr int shift = 340;
constexpr int alt = 342;
constexpr int key_a = 65;
constexpr int enter = 257;
const ModifierKeys modifiers{{ctrl, 345}, {shift, 344}, {alt, 346}};

InputEvent key(int code, bool down) {
  return InputEvent{.kind = Kind::key, .code = code, .down = down};
}
InputEvent button(int code, bool down) {
  return InputEvent{.kind = Kind::mouse_button, .code = code, .down = down};
}
InputEvent text(char c) {
  return InputEvent{.kind = Kind::text, .code = c};
}

// What ImGui sees in each frame until the queue is empty: held modifiers, keys and
// buttons down, typed text, the wheel.
std::vector<std::string> frames_seen(const std::vector<InputEvent>& events) {
  InputQueue queue(modifiers);
  for (const auto& e : events) queue.push(e);
  ImGuiIO io;
  std::vector<std::string> frames;
  while (!queue.empty() && frames.size() < 20) {
    io.InputQueueCharacters.resize(0);
    io.MouseWheel = 0.0f;
    queue.feed(io);
    std::string seen;
    if (io.KeyCtrl) seen += "ctrl ";
    if (io.KeyShift) seen += "shift ";
    if (io.KeyAlt) seen += "alt ";
    if (io.KeysDown[key_a]) seen += "A ";
    if (io.KeysDown[enter]) seen += "enter ";
    if (io.MouseDown[0]) seen += "left ";
    if (io.MouseDown[1]) seen += "right ";
    for (const ImWchar c : io.InputQueueCharacters) seen += static_cast<char>(c);
    if (io.MouseWheel != 0.0f) seen += "wheel ";
    frames.push_back(seen.empty() ? "-" : seen);
  }
  return frames;
}

TEST(InputQueue, NoPressShorterThanAFrameIsLost) {
  struct Case {
    const char* what;
    std::vector<InputEvent> events;
    std::vector<std::string> frames;
  };
  const std::vector<Case> cases = {
      {"a click between two frames", {button(0, true), button(0, false)}, {"left ", "-"}},
      {"a double click",
       {button(0, true), button(0, false), button(0, true), button(0, false)},
       {"left ", "-", "left ", "-"}},
      {"both buttons at once",
       {button(0, true), button(1, true), button(0, false), button(1, false)},
       {"left right ", "-"}},
      {"a quick Ctrl+A",
       {key(ctrl, true), key(key_a, true), key(key_a, false), key(ctrl, false)},
       {"ctrl A ", "-"}},
      {"Ctrl+A, then the new text",
       {key(ctrl, true), key(key_a, true), key(key_a, false), key(ctrl, false), text('x'), text('y')},
       {"ctrl A ", "xy"}},
      {"text, then Enter",
       {text('a'), text('b'), key(enter, true), key(enter, false)},
       {"ab", "enter ", "-"}},
      {"shift held while typing",
       {key(shift, true), text('A'), text('B'), key(shift, false)},
       {"shift AB", "-"}},
      {"the wheel goes with anything",
       {button(0, true), {.kind = Kind::wheel, .wheel_y = 1.0f}},
       {"left wheel "}},
      {"keys the toolkit can't name are dropped", {key(-1, true), key(-1, false), key(100000, true)}, {"-"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(frames_seen(c.events), c.frames);
  }
}

TEST(InputQueue, ButtonsStayDownUntilReleasedOrTheFocusGoes) {
  InputQueue queue(modifiers);
  ImGuiIO io;
  queue.push(button(0, true));
  queue.feed(io);
  EXPECT_TRUE(io.MouseDown[0]);
  io.MouseDown[0] = false;  // the back end reads the button's state anew each frame
  queue.feed(io);
  EXPECT_TRUE(io.MouseDown[0]);
  queue.release_all();
  queue.feed(io);
  EXPECT_FALSE(io.MouseDown[0]);
}

}  // namespace
}  // namespace pelmora::test
