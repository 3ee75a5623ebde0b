// The samples of the last moments, oldest first, kept in a ring that only grows
// when the sample rate does, so a steady stream never allocates.
#pragma once

#include <cstddef>
#include <vector>

#include "sim/flight_sample.hpp"

namespace pelmora {

template <typename Sample>
class RecentSamples {
 public:
  void push_back(const Sample& sample) {
    if (size_ == ring_.size()) grow();
    ring_[(head_ + size_) % ring_.size()] = sample;
    ++size_;
  }
  void pop_front() {
    head_ = (head_ + 1) % ring_.size();
    --size_;
  }
  const Sample& front() const { return ring_[head_]; }
  const Sample& operator[](std::size_t i) const { return ring_[(head_ + i) % ring_.size()]; }
  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  // Equal when they hold the same samples in the same order, however the rings sit.
  bool operator==(const RecentSamples& other) const {
    if (size_ != other.size_) return false;
    for (std::size_t i = 0; i < size_; ++i) {
      if (!((*this)[i] == other[i])) return false;
    }
    return true;
  }

 private:
  void grow() {
    std::vector<Sample> bigger;
    bigger.reserve(ring_.empty() ? 16 : ring_.size() * 2);
    for (std::size_t i = 0; i < size_; ++i) bigger.push_back((*this)[i]);
    bigger.resize(bigger.capacity());
    ring_ = std::move(bigger);
    head_ = 0;
  }

  std::vector<Sample> ring_;
  std::size_t head_ = 0;
  std::size_t size_ = 0;
};

using SampleWindow = RecentSamples<FlightSample>;

}  // namespace pelmora
