// The samples of the last moments, oldest first, kept in a ring that only grows
// when the sample rate does, so a steady stream never allocates.
#pragma once

#include <cstddef>
#include <vector>

#include "sim/flight_sample.hpp"

namespace pelmora {

class SampleWindow {
 public:
  void push_back(const FlightSample& sample) {
    if (size_ == ring_.size()) grow();
    ring_[(head_ + size_) % ring_.size()] = sample;
    ++size_;
  }
  void pop_front() {
    head_ = (head_ + 1) % ring_.size();
    --size_;
  }
  const FlightSample& front() const { return ring_[head_]; }
  const FlightSample& operator[](std::size_t i) const { return ring_[(head_ + i) % ring_.size()]; }
  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  // Equal when they hold the same samples in the same order, however the rings sit.
  bool operator==(const SampleWindow& other) const {
    if (size_ != other.size_) return false;
    for (std::size_t i = 0; i < size_; ++i) {
      if (!((*this)[i] == other[i])) return false;
    }
    return true;
  }

 private:
  void grow() {
    std::vector<FlightSample> bigger;
    bigger.reserve(ring_.empty() ? 16 : ring_.size() * 2);
    for (std::size_t i = 0; i < size_; ++i) bigger.push_back((*this)[i]);
    bigger.resize(bigger.capacity());
    ring_ = std::move(bigger);
    head_ = 0;
  }

  std::vector<FlightSample> ring_;
  std::size_t head_ = 0;
  std::size_t size_ = 0;
};

}  // namespace pelmora
