// Fitting the sink of the last moments in the air and carrying it on to contact.
#include "session/contact_rate.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace pelmora {

namespace {
// Short enough to follow the flare, long enough for three samples at five a second.
constexpr double fit_window_s = 0.6;
constexpr double max_carry_s = 0.25;
// Samples closer than this say nothing about a trend.
constexpr double min_fit_span_s = 0.05;

struct Line {
  double at_t = 0.0;   // value at t_ref
  double slope = 0.0;  // fpm per second
};

// Least squares through the airborne samples of the fit window; time relative to
// the last of them.
struct Fit {
  std::size_t n = 0;
  double first_vs = 0.0;
  double last_vs = 0.0;
  double last_t = 0.0;
  double span_s = 0.0;
  Line line;
};

Fit fit_airborne(const SampleWindow& recent) {
  Fit fit;
  // The newest airborne sample ends the fit; everything after it is on the runway.
  std::size_t end = recent.size();
  while (end > 0 && (recent[end - 1].on_ground || !std::isfinite(recent[end - 1].vs_fpm))) --end;
  if (end == 0) return fit;
  const FlightSample& last = recent[end - 1];
  fit.last_t = last.t;
  fit.last_vs = last.vs_fpm;
  double sum_x = 0, sum_y = 0, sum_xx = 0, sum_xy = 0;
  for (std::size_t i = end; i-- > 0;) {
    const FlightSample& s = recent[i];
    if (s.on_ground) break;
    if (!std::isfinite(s.vs_fpm) || !std::isfinite(s.t)) continue;
    const double x = s.t - last.t;
    if (x > 0.0 || x < -fit_window_s) break;
    ++fit.n;
    fit.first_vs = s.vs_fpm;
    fit.span_s = -x;
    sum_x += x;
    sum_y += s.vs_fpm;
    sum_xx += x * x;
    sum_xy += x * s.vs_fpm;
  }
  const double n = static_cast<double>(fit.n);
  const double denominator = n * sum_xx - sum_x * sum_x;
  if (fit.n >= 2 && fit.span_s >= min_fit_span_s && denominator > 0.0) {
    fit.line.slope = (n * sum_xy - sum_x * sum_y) / denominator;
    fit.line.at_t = (sum_y - fit.line.slope * sum_x) / n;
  } else {
    fit.line = Line{fit.last_vs, 0.0};
  }
  return fit;
}

}  // namespace

std::optional<double> rate_at_contact(const SampleWindow& recent, const FlightSample& contact) {
  const Fit fit = fit_airborne(recent);
  if (fit.n == 0) return std::nullopt;
  double carry = std::isfinite(contact.t) ? (contact.t - fit.last_t) / 2.0 : 0.0;
  carry = std::clamp(carry, 0.0, max_carry_s);
  double v = fit.line.at_t + fit.line.slope * carry;
  // A trend read from a jolt in the samples must not invent a landing: the answer
  // stays within what the window itself moved around its last reading.
  const double moved = std::abs(fit.last_vs - fit.first_vs);
  v = std::clamp(v, fit.last_vs - moved, fit.last_vs + moved);
  if (!std::isfinite(v)) v = fit.last_vs;
  return std::min(v, 0.0);
}

}  // namespace pelmora
