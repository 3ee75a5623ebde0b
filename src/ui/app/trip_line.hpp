// The trip line of the "Now" box in the cruise: time to go and the estimated
// arrival at the present ground speed, and the fuel left on arrival at the present
// burn rate, smoothed so one sample's jitter doesn't swing it.
#pragma once

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "ui/model/tracking_model.hpp"
#include "worker/tracker_types.hpp"

namespace pelmora {

// Fuel burnt per hour over the last `window_s` of sample time.
class BurnRate {
 public:
  explicit BurnRate(double window_s = 180.0, double least_span_s = 30.0)
      : window_s_(window_s), least_span_s_(least_span_s) {}

  void add(double t, double fuel_kg);
  // None until the samples span `least_span_s`.
  std::optional<double> kg_per_hour() const;
  void clear() { readings_.clear(); }

 private:
  double window_s_;
  double least_span_s_;
  std::deque<std::pair<double, double>> readings_;  // t, fuel_kg; oldest first
};

struct TripFigures {
  // None where it can't be known: no arrival airport, no usable ground speed, no burn rate.
  std::optional<double> to_go_s;
  std::optional<double> arrival_t;
  std::optional<double> fuel_at_arrival_kg;
  bool operator==(const TripFigures&) const = default;
};

// Empty (nothing to show) outside the cruise and the descent, where ground speed
// says little about the way to go.
std::optional<TripFigures> trip_figures(const FlightProgress& progress, const TrackedRoute& route,
                                        std::optional<double> burn_kg_h);

// "Time to go 1:12 · ETA 15:40 · Fuel at arrival 2,340 kg", with `clock_hm` writing a
// sample time as the local hours and minutes.
std::string trip_line_text(const TripFigures& figures, const std::function<std::string(double)>& clock_hm);

}  // namespace pelmora
