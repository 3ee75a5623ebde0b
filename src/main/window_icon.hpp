// The program's own window icon, stored as a PNG and decoded at start.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace pelmora {

struct RgbaImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> pixels;  // width * height * 4 bytes, rows top to bottom
};

std::span<const std::uint8_t> window_icon_png();

// nullopt when the bytes are not a PNG the decoder reads.
std::optional<RgbaImage> decode_rgba_png(std::span<const std::uint8_t> png);

}  // namespace pelmora
