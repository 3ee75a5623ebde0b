// When the tracker files again on its own after the site refused the report: a
// struggling site is asked after a wait that doubles with every refusal, not with
// every sample. The waits run on sample time.
#pragma once

#include <optional>

namespace pelmora {

class FilingBackoff {
 public:
  FilingBackoff(double first_wait_s, double longest_wait_s);

  // Whether an automatic filing may go out with the sample at `t`.
  bool due(double t) const;
  // A filing failed with the sample at `t` the last one seen.
  void failed(double t);
  // How long after the last refusal the next automatic filing goes; 0 before any.
  double wait_s() const { return wait_s_; }
  // The site took the report or the pilot asked for it: the next refusal waits the
  // first wait again.
  void reset();

 private:
  double first_wait_s_;
  double longest_wait_s_;
  double next_wait_s_;
  // The last refusal and the wait that follows it.
  std::optional<double> failed_at_;
  double wait_s_ = 0.0;
};

}  // namespace pelmora
