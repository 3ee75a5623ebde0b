// Which sequence numbers of a bridge run have been taken: each once, and only the
// newest or a few behind it, so a recorded datagram sent again is refused while
// one the network let overtake another still counts.
#pragma once

#include <cstdint>

namespace pelmora::bridge {

class SequenceWindow {
 public:
  static constexpr std::uint64_t width = 64;

  explicit SequenceWindow(std::uint64_t first) : newest_(first) {}

  // Takes `sequence` unless it was taken before or lies `width` or more behind
  // the newest.
  bool take(std::uint64_t sequence) {
    if (sequence > newest_) {
      const std::uint64_t ahead = sequence - newest_;
      taken_ = ahead >= width ? 1 : (taken_ << ahead) | 1;
      newest_ = sequence;
      return true;
    }
    const std::uint64_t behind = newest_ - sequence;
    if (behind >= width) return false;
    const std::uint64_t bit = std::uint64_t{1} << behind;
    if ((taken_ & bit) != 0) return false;
    taken_ |= bit;
    return true;
  }

 private:
  std::uint64_t newest_;
  std::uint64_t taken_ = 1;  // bit n: newest_ - n was taken
};

}  // namespace pelmora::bridge
