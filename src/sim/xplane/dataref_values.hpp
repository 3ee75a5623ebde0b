// The latest value X-Plane sent for each dataref of the table, by slot. Values for
// indices outside the run's table are dropped on arrival, so a peer sending
// thousands of distinct indices cannot grow this beyond the table, nor make it
// look complete.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "sim/xplane/datarefs.hpp"

namespace pelmora::xplane {

class DatarefValues {
 public:
  void set(std::int32_t slot, float value) {
    if (!in_table(slot)) return;
    const auto at = static_cast<std::size_t>(slot);
    if (!received_[at]) {
      ++received_count_;
      if (at < scalar_dataref_count) ++scalars_received_;
    }
    received_[at] = true;
    values_[at] = value;
  }

  std::optional<float> get(std::int32_t slot) const {
    if (!in_table(slot)) return std::nullopt;
    const auto at = static_cast<std::size_t>(slot);
    if (!received_[at]) return std::nullopt;
    return values_[at];
  }

  // Distinct slots received so far: all of them, and those before the engine elements.
  std::size_t received_count() const { return received_count_; }
  std::size_t scalars_received() const { return scalars_received_; }

 private:
  static bool in_table(std::int32_t slot) {
    return slot >= 0 && static_cast<std::size_t>(slot) < dataref_count;
  }

  std::array<float, dataref_count> values_{};
  std::array<bool, dataref_count> received_{};
  std::size_t received_count_ = 0;
  std::size_t scalars_received_ = 0;
};

}  // namespace pelmora::xplane
