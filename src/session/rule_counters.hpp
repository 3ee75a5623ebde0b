// The figures the airline's rules judge a flight on. They only change between
// block off and block on.
#pragma once

#include <cstdint>

namespace pelmora {

struct RuleCounters {
  bool slew_used = false;
  double max_sim_rate = 1.0;
  std::int32_t sim_rate_seconds = 0;
  std::int32_t time_skipped_seconds = 0;
  std::int32_t speed_below_10k_seconds = 0;
  std::int32_t overspeed_seconds = 0;
  std::int32_t stall_count = 0;
  bool crashed = false;
  // Unrounded sums in seconds behind the whole-second figures.
  double sim_rate_acc = 0.0;
  double time_skipped_acc = 0.0;
  double speed_below_10k_acc = 0.0;
  double overspeed_acc = 0.0;
  bool operator==(const RuleCounters&) const = default;
};

}  // namespace pelmora
