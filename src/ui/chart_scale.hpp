// Round-number axes for the charts: ticks at 1, 2 or 5 times a power of ten, and
// the range they span, so an axis reads "0 500 1,000" and never "0 437 874".
#pragma once

#include <string>
#include <vector>

namespace pelmora::ui {

struct AxisScale {
  double low = 0.0;
  double high = 1.0;
  double step = 1.0;
  std::vector<double> ticks;  // from low to high, both included
};

// The smallest round range that holds [low, high] in at most `max_steps` steps.
// NaN or infinite ends give the range 0 to 1; an empty range is widened around it.
AxisScale round_axis(double low, double high, int max_steps);

// A tick's text: whole numbers with thousands separators, else as many decimals as
// the step needs.
std::string tick_text(double value, double step);

// Elapsed time as "h:mm" (or "m:ss" under an hour when `seconds`), for the profile.
std::string elapsed_text(double seconds, bool with_seconds);

}  // namespace pelmora::ui
