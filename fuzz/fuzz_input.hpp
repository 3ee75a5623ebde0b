// Cutting one fuzzer input into the pieces a target feeds: single bytes, and
// chunks that carry their length in two little-endian bytes before them.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>

namespace pelmora::fuzz {

class FuzzInput {
 public:
  FuzzInput(const std::uint8_t* data, std::size_t size)
      : rest_(reinterpret_cast<const std::byte*>(data), size) {}

  bool empty() const { return rest_.empty(); }

  std::uint8_t byte() {
    if (rest_.empty()) return 0;
    const auto b = std::to_integer<std::uint8_t>(rest_.front());
    rest_ = rest_.subspan(1);
    return b;
  }

  // A length that overruns the input takes what is left.
  std::span<const std::byte> chunk(std::size_t max_size) {
    const std::size_t low = byte();
    const std::size_t stated = low | (static_cast<std::size_t>(byte()) << 8);
    const std::size_t size = std::min({stated, max_size, rest_.size()});
    const auto piece = rest_.first(size);
    rest_ = rest_.subspan(size);
    return piece;
  }

 private:
  std::span<const std::byte> rest_;
};

// Seconds to the next sample: mostly the link's own pace, sometimes a long gap,
// always forward.
inline double next_step_seconds(std::uint8_t step) {
  constexpr std::uint8_t long_gaps_from = 200;
  if (step < long_gaps_from) return 0.01 + step * 0.05;
  return (step - long_gaps_from + 1) * 60.0;
}

}  // namespace pelmora::fuzz
