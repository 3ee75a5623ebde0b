#include "main/input_queue.hpp"

#include <gtest/gtest.h>

#include <cfloat>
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
InputEvent pointer(float x, float y) {
  return InputEvent{.kind = Kind::pointer, .x = x, .y = y};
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

// Where the pointer is in each frame, and the left button, for a back end that has
// read `polled` as the pointer's place now.
std::vector<std::string> pointer_frames(const std::vector<InputEvent>& events, ImVec2 polled) {
  InputQueue queue(modifiers);
  for (const auto& e : events) queue.push(e);
  ImGuiIO io;
  std::vector<std::string> frames;
  while (!queue.empty() && frames.size() < 20) {
    io.MousePos = polled;
    queue.feed(io);
    std::string seen = io.MousePos.x < -FLT_MAX / 2 ? "off"
                                                    : std::to_string(static_cast<int>(io.MousePos.x)) + "," +
                                                          std::to_string(static_cast<int>(io.MousePos.y));
    if (io.MouseDown[0]) seen += " left";
    frames.push_back(seen);
  }
  return frames;
}

TEST(InputQueue, AClickIsTakenWhereThePointerWasMovedAfterAFrameThatHoversThere) {
  struct Case {
    const char* what;
    std::vector<InputEvent> events;
    ImVec2 polled;
    std::vector<std::string> frames;
  };
  const std::vector<Case> cases = {
      {"a move and a click together",
       {pointer(10, 20), button(0, true), button(0, false)},
       {10, 20},
       {"10,20", "10,20 left", "10,20"}},
      {"a press, a drag and a release",
       {pointer(10, 20), button(0, true), pointer(30, 40), button(0, false)},
       {30, 40},
       {"10,20", "10,20 left", "30,40 left", "30,40"}},
      {"a click, then a move away",
       {button(0, true), button(0, false), pointer(50, 60)},
       {50, 60},
       {"50,60 left", "50,60", "50,60"}},
      {"a click on the way and a move on",
       {pointer(10, 20), button(0, true), button(0, false), pointer(50, 60)},
       {50, 60},
       {"10,20", "10,20 left", "10,20", "50,60"}},
      {"moves alone go at once", {pointer(1, 2), pointer(3, 4), pointer(5, 6)}, {5, 6}, {"5,6"}},
      {"the pointer off the window stays off",
       {pointer(10, 20), button(0, true), pointer(30, 40)},
       {-FLT_MAX, -FLT_MAX},
       {"off", "off left", "off left"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(pointer_frames(c.events, c.polled), c.frames);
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
