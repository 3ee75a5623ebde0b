// The simulator writes its touchdown velocity a frame or more after it reports
// ground contact, and keeps the previous landing's value until then. The sample of
// contact is held until a frame shows the velocity changed from the value it had
// when the aircraft left the ground, or a short wait is over; it then goes out with
// that velocity as its touchdown rate (without one if nothing changed), followed by
// the samples that came meanwhile. Its time stays that of contact.
#pragma once

#include <chrono>
#include <optional>
#include <vector>

#include "sim/flight_sample.hpp"

namespace pelmora {

class TouchdownHold {
 public:
  using Clock = std::chrono::steady_clock;

  explicit TouchdownHold(std::chrono::milliseconds wait) : wait_(wait) {}

  // One frame of the simulator: its sample, its touchdown velocity (feet per
  // second; empty when the simulator refused it) and whether the sample would go
  // out now. Returns the samples to send now, in order.
  std::vector<FlightSample> frame(const FlightSample& sample, std::optional<double> velocity_fps,
                                  Clock::time_point now, bool due);

  // What is held, in order, e.g. when the connection ends.
  std::vector<FlightSample> flush();

 private:
  bool changed(std::optional<double> velocity_fps) const;
  std::vector<FlightSample> release(std::optional<double> velocity_fps);
  void pass(const FlightSample& sample, std::vector<FlightSample>& out);

  std::chrono::milliseconds wait_;
  std::optional<double> air_velocity_fps_;  // when it left the ground
  bool airborne_ = false;                   // the last frame was in the air
  std::optional<bool> last_on_ground_;      // of the last sample let through
  std::optional<FlightSample> contact_;
  Clock::time_point contact_at_{};
  std::vector<FlightSample> meanwhile_;
};

}  // namespace pelmora
