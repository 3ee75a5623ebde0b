// Holding the sample of ground contact for the touchdown velocity.
#include "sim/msfs/touchdown_hold.hpp"

#include <cmath>

#include "sim/msfs/msfs_data_block.hpp"

namespace pelmora {

bool TouchdownHold::changed(std::optional<double> velocity_fps) const {
  if (!velocity_fps || std::isnan(*velocity_fps)) return false;
  return !air_velocity_fps_ || std::isnan(*air_velocity_fps_) || *velocity_fps != *air_velocity_fps_;
}

std::vector<FlightSample> TouchdownHold::release(std::optional<double> velocity_fps) {
  std::vector<FlightSample> out;
  if (!contact_) return out;
  contact_->touchdown_fpm = velocity_fps ? msfs_touchdown_fpm(true, *velocity_fps) : std::nullopt;
  out.push_back(*contact_);
  out.insert(out.end(), meanwhile_.begin(), meanwhile_.end());
  contact_.reset();
  meanwhile_.clear();
  return out;
}

void TouchdownHold::pass(const FlightSample& sample, std::vector<FlightSample>& out) {
  last_on_ground_ = sample.on_ground;
  out.push_back(sample);
}

std::vector<FlightSample> TouchdownHold::frame(const FlightSample& sample, std::optional<double> velocity_fps,
                                               Clock::time_point now, bool due) {
  std::vector<FlightSample> out;
  if (contact_) {
    if (changed(velocity_fps)) {
      out = release(velocity_fps);
    } else if (!sample.on_ground || now - contact_at_ >= wait_) {
      // airborne again (a bounce) before the value came, or it never came
      out = release(std::nullopt);
    } else {
      if (due) {
        last_on_ground_ = sample.on_ground;
        meanwhile_.push_back(sample);
      }
      return out;
    }
  }
  // The value it had when it left the ground: one written a frame before contact
  // is this landing's too.
  if (!sample.on_ground) {
    if (!airborne_ || !air_velocity_fps_ || std::isnan(*air_velocity_fps_)) air_velocity_fps_ = velocity_fps;
    airborne_ = true;
  } else {
    airborne_ = false;
  }
  if (!due) return out;
  const bool contact = sample.on_ground && last_on_ground_ == false;
  if (!contact || !velocity_fps) {
    pass(sample, out);
    return out;
  }
  last_on_ground_ = true;
  contact_ = sample;
  contact_at_ = now;
  if (changed(velocity_fps)) {
    const auto released = release(velocity_fps);
    out.insert(out.end(), released.begin(), released.end());
  }
  return out;
}

std::vector<FlightSample> TouchdownHold::flush() {
  return release(std::nullopt);
}

}  // namespace pelmora
