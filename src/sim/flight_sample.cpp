// Sample time stamps.
#include "sim/flight_sample.hpp"

#include <algorithm>
#include <chrono>

namespace pelmora {

double wall_clock_seconds() {
  const auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
  return std::max(0.0, std::chrono::duration<double>(since_epoch).count());
}

}  // namespace pelmora
