// A colour the models give a text; the panels turn it into the toolkit's.
#pragma once

#include <cstdint>

namespace pelmora {

struct Rgb {
  std::uint8_t r = 0;
  std::uint8_t g = 0;
  std::uint8_t b = 0;
  bool operator==(const Rgb&) const = default;
};

}  // namespace pelmora
