// The scored touchdown in words.
#include "session/landing.hpp"

#include <cstdlib>

#include "core/numbers.hpp"

namespace pelmora {

std::string landing_summary(const Landing& landing) {
  return "Landing " + format_thousands(std::abs(static_cast<double>(landing.fpm))) + " fpm, " +
         fixed_decimals(landing.g, 2) + " G, pitch " + fixed_decimals(landing.pitch, 1) + "°";
}

}  // namespace pelmora
