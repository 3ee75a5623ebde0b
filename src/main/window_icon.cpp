// Decoding the window icon with stb_image.
#include "main/window_icon.hpp"

#include <stb_image.h>

#include <climits>
#include <memory>

namespace pelmora {

namespace {
constexpr std::uint8_t icon_png[] = {
#include "window_icon_png.inc"
};
}  // namespace

std::span<const std::uint8_t> window_icon_png() {
  return icon_png;
}

std::optional<RgbaImage> decode_rgba_png(std::span<const std::uint8_t> png) {
  if (png.empty() || png.size() > static_cast<std::size_t>(INT_MAX)) return std::nullopt;
  int width = 0;
  int height = 0;
  int channels = 0;
  constexpr int rgba = 4;
  std::unique_ptr<stbi_uc, decltype(&stbi_image_free)> data(
      stbi_load_from_memory(png.data(), static_cast<int>(png.size()), &width, &height, &channels, rgba),
      &stbi_image_free);
  if (!data || width <= 0 || height <= 0) return std::nullopt;
  const auto bytes = static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * rgba;
  return RgbaImage{width, height, std::vector<std::uint8_t>(data.get(), data.get() + bytes)};
}

}  // namespace pelmora
