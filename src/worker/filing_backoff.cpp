// Doubling waits between automatic filings.
#include "worker/filing_backoff.hpp"

#include <algorithm>

namespace pelmora {

FilingBackoff::FilingBackoff(double first_wait_s, double longest_wait_s)
    : first_wait_s_(first_wait_s),
      longest_wait_s_(std::max(first_wait_s, longest_wait_s)),
      next_wait_s_(first_wait_s) {}

bool FilingBackoff::due(double t) const {
  if (!failed_at_) return true;
  // A sample clock that stepped back (the simulator restarted) would otherwise
  // hold the filing until it caught up again.
  if (t < *failed_at_) return true;
  return t - *failed_at_ >= wait_s_;
}

void FilingBackoff::failed(double t) {
  failed_at_ = t;
  wait_s_ = next_wait_s_;
  next_wait_s_ = std::min(next_wait_s_ * 2, longest_wait_s_);
}

void FilingBackoff::reset() {
  failed_at_.reset();
  wait_s_ = 0.0;
  next_wait_s_ = first_wait_s_;
}

}  // namespace pelmora
