// The touchdown that will be scored.
#pragma once

#include <cstdint>

namespace pelmora {

struct Landing {
  std::int32_t fpm = 0;  // zero or negative
  double g = 0.0;        // two decimals
  double pitch = 0.0;    // degrees, one decimal
  bool operator==(const Landing&) const = default;
};

}  // namespace pelmora
