// Holding the sample of ground contact until the simulator has written this
// landing's touchdown velocity.
#include "sim/msfs/touchdown_hold.hpp"

#include "sim/msfs/msfs_data_block.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace pelmora {
namespace {

using namespace std::chrono_literals;

struct Frame {
  int at_ms;
  bool on_ground;
  std::optional<double> velocity_fps;
  bool due = true;
};

struct Out {
  int frame;  // which frame's sample
  std::optional<double> touchdown_fpm;
  bool operator==(const Out&) const = default;
};

std::string describe(const std::vector<Out>& outs) {
  std::string text;
  for (const auto& out : outs) {
    text += "#" + std::to_string(out.frame);
    if (out.touchdown_fpm) text += "(" + std::to_string(*out.touchdown_fpm) + ")";
    text += " ";
  }
  return text;
}

// Each frame's sample carries its index in alt_ft; the hold's own touchdown rate
// replaces the one the sample came with.
std::vector<Out> run(const std::vector<Frame>& frames, bool flush_at_end = false) {
  TouchdownHold hold(1000ms);
  const auto start = TouchdownHold::Clock::time_point{} + 1h;
  std::vector<Out> outs;
  auto collect = [&](const std::vector<FlightSample>& samples) {
    for (const auto& s : samples) outs.push_back({static_cast<int>(s.alt_ft), s.touchdown_fpm});
  };
  for (std::size_t i = 0; i < frames.size(); ++i) {
    const auto& f = frames[i];
    FlightSample sample;
    sample.alt_ft = static_cast<double>(i);
    sample.on_ground = f.on_ground;
    if (f.velocity_fps) sample.touchdown_fpm = msfs_touchdown_fpm(f.on_ground, *f.velocity_fps);
    collect(hold.frame(sample, f.velocity_fps, start + std::chrono::milliseconds(f.at_ms), f.due));
  }
  if (flush_at_end) collect(hold.flush());
  return outs;
}

TEST(TouchdownHold, ContactWaitsForTheVelocityOfThisLanding) {
  struct Case {
    std::string_view name;
    std::vector<Frame> frames;
    std::vector<Out> expected;
    bool flush = false;
  };
  const Case cases[] = {
      {"written on the contact frame: out at once",
       {{0, false, 0.0}, {20, true, -2.5}, {40, true, -2.5}},
       {{0, {}}, {1, -150.0}, {2, -150.0}}},
      {"written a frame before contact: out at once",
       {{0, false, -4.0}, {20, false, -2.5}, {40, true, -2.5}},
       {{0, {}}, {1, {}}, {2, -150.0}}},
      {"written two frames late: contact waits, then goes first",
       {{0, false, -4.0}, {20, true, -4.0}, {40, true, -4.0}, {60, true, -2.0}, {80, true, -2.0}},
       {{0, {}}, {1, -120.0}, {2, -240.0}, {3, -120.0}, {4, -120.0}}},
      {"the previous landing's value never changes: no rate after the wait",
       {{0, false, -4.0}, {20, true, -4.0}, {500, true, -4.0}, {1020, true, -4.0}, {1040, true, -4.0}},
       {{0, {}}, {1, {}}, {2, -240.0}, {3, -240.0}, {4, -240.0}}},
      {"frames that are not due are still watched for the change",
       {{0, false, 0.0}, {20, true, 0.0}, {30, true, 0.0, false}, {40, true, -1.5, false}, {260, true, -1.5}},
       {{0, {}}, {1, -90.0}, {4, -90.0}}},
      {"a contact that is not due waits for the next due frame",
       {{0, false, 0.0}, {20, true, 0.0, false}, {40, true, -1.5, false}, {260, true, -1.5}},
       {{0, {}}, {3, -90.0}}},
      {"a bounce before the value: contact goes out without it",
       {{0, false, -4.0}, {20, true, -4.0}, {40, false, -4.0}, {60, true, -4.0}, {80, true, -2.0}},
       {{0, {}}, {1, {}}, {2, {}}, {3, -120.0}, {4, -120.0}}},
      {"a value written in the bounce still counts for the contact",
       {{0, false, -4.0}, {20, true, -4.0}, {40, false, -3.0}},
       {{0, {}}, {1, -180.0}, {2, {}}}},
      {"refused velocity: nothing to wait for",
       {{0, false, std::nullopt}, {20, true, std::nullopt}, {40, true, std::nullopt}},
       {{0, {}}, {1, {}}, {2, {}}}},
      {"NaN is no change",
       {{0, false, 0.0}, {20, true, std::numeric_limits<double>::quiet_NaN()}, {1100, true, 0.0}},
       {{0, {}}, {1, {}}, {2, {}}}},
      {"connected on the ground: no contact to hold",
       {{0, true, -4.0}, {20, true, -4.0}},
       {{0, -240.0}, {1, -240.0}}},
      {"the connection ends while holding: flushed in order",
       {{0, false, -4.0}, {20, true, -4.0}, {40, true, -4.0}},
       {{0, {}}, {1, {}}, {2, -240.0}},
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto got = run(c.frames, c.flush);
    EXPECT_EQ(got, c.expected) << describe(got);
  }
}

}  // namespace
}  // namespace pelmora
