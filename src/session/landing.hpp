// The touchdown that will be scored.
#pragma once

#include <cstdint>
#include <string>

namespace pelmora {

struct Landing {
  std::int32_t fpm = 0;  // zero or negative
  double g = 0.0;        // two decimals
  double pitch = 0.0;    // degrees, one decimal
  bool operator==(const Landing&) const = default;
};

// "Landing 212 fpm, 1.24 G, pitch 2.0°": the figures as the report files them.
std::string landing_summary(const Landing& landing);

}  // namespace pelmora
