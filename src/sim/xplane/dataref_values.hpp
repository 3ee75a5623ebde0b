// The latest value X-Plane sent for each dataref of the table. Indices outside the
// table are dropped on arrival, so a peer sending thousands of distinct indices
// cannot grow this beyond the table, nor make it look complete.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "sim/xplane/datarefs.hpp"

namespace pelmora::xplane {

class DatarefValues {
 public:
  void set(std::int32_t index, float value) {
    if (index < 0 || static_cast<std::size_t>(index) >= dataref_count) return;
    const auto slot = static_cast<std::size_t>(index);
    if (!received_[slot]) ++received_count_;
    received_[slot] = true;
    values_[slot] = value;
  }

  std::optional<float> get(std::int32_t index) const {
    if (index < 0 || static_cast<std::size_t>(index) >= dataref_count) return std::nullopt;
    const auto slot = static_cast<std::size_t>(index);
    if (!received_[slot]) return std::nullopt;
    return values_[slot];
  }

  // Number of distinct table indices received so far.
  std::size_t received_count() const { return received_count_; }

 private:
  std::array<float, dataref_count> values_{};
  std::array<bool, dataref_count> received_{};
  std::size_t received_count_ = 0;
};

}  // namespace pelmora::xplane
