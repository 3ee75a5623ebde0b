// How many frames the window draws after input before it sleeps again.
#include "main/frame_pacer.hpp"

#include <gtest/gtest.h>

#include <string_view>

namespace pelmora::test {
namespace {

struct Drawn {
  int frames = 0;
  // Frames drawn after the one that handed over the last queued event.
  int after_last_input = 0;
  bool operator==(const Drawn&) const = default;
};

// The window's loop from a wake-up until it would wait again: `queued` events handed
// over one a frame (a click's press and release go to separate frames), and a window
// still appearing in each of the first `appearing` frames.
Drawn until_sleep(FramePacer& pacer, bool woke, int queued, int appearing) {
  Drawn drawn;
  bool activity = woke;
  for (int frame = 0; frame < 100 && (activity || pacer.draw_without_waiting()); ++frame) {
    pacer.frame_begins(activity);
    activity = false;
    const bool took_input = queued > 0;
    if (took_input) --queued;
    pacer.frame_done(took_input, frame < appearing);
    ++drawn.frames;
    drawn.after_last_input = took_input ? 0 : drawn.after_last_input + 1;
  }
  return drawn;
}

TEST(FramePacer, EveryChangeGetsTheFramesTheToolkitNeedsToSettle) {
  struct Case {
    std::string_view name;
    bool woke;
    int queued;
    int appearing;
    Drawn drawn;
  };
  const Case cases[] = {
      {"the first frames at start", false, 0, 0, {2, 2}},
      {"a repaint asked for", true, 0, 0, {3, 3}},
      {"a key press", true, 1, 0, {3, 2}},
      // The release presses a button that opens the logbook: its tab bar shows its
      // tabs from its second frame, the frame after next.
      {"a quick click, press and release queued together", true, 2, 0, {4, 2}},
      {"a popup that takes its size", true, 0, 1, {3, 3}},
      {"a window that never stops appearing", true, 0, 100, {4, 4}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FramePacer pacer(2, 3);
    EXPECT_EQ(until_sleep(pacer, c.woke, c.queued, c.appearing), c.drawn);
    EXPECT_FALSE(pacer.draw_without_waiting());
  }
}

}  // namespace
}  // namespace pelmora::test
