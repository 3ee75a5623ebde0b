// Time to go, arrival and fuel on arrival for the "Now" box.
#include "ui/app/trip_line.hpp"

#include <cmath>
#include <cstdint>

#include "core/geo.hpp"
#include "core/numbers.hpp"

namespace pelmora {

namespace {

// Below this the aircraft is not on its way anywhere (a hold, a taxiing sample).
constexpr double least_gs_kts = 30.0;
constexpr double seconds_per_hour = 3600.0;
constexpr double refuel_fraction = 0.01;

std::string hours_minutes(double seconds) {
  const auto minutes = static_cast<std::int64_t>(std::llround(seconds / 60.0));
  const std::int64_t m = minutes % 60;
  return std::to_string(minutes / 60) + (m < 10 ? ":0" : ":") + std::to_string(m);
}

}  // namespace

void BurnRate::add(double t, double fuel_kg) {
  if (!std::isfinite(t) || !std::isfinite(fuel_kg)) return;
  // Fuel taken on, or the clock stepping back, starts the measure again; a gauge
  // that wavers a little is no fuel taken on.
  if (!readings_.empty() &&
      (fuel_kg > readings_.back().second + refuel_fraction * readings_.back().second + 1.0 ||
       t < readings_.back().first)) {
    readings_.clear();
  }
  readings_.emplace_back(t, fuel_kg);
  while (readings_.size() > 1 && t - readings_.front().first > window_s_) readings_.pop_front();
}

std::optional<double> BurnRate::kg_per_hour() const {
  if (readings_.size() < 2) return std::nullopt;
  const auto& [t0, fuel0] = readings_.front();
  const auto& [t1, fuel1] = readings_.back();
  if (t1 - t0 < least_span_s_) return std::nullopt;
  return (fuel0 - fuel1) / (t1 - t0) * seconds_per_hour;
}

std::optional<TripFigures> trip_figures(const FlightProgress& p, const TrackedRoute& route,
                                        std::optional<double> burn_kg_h) {
  if (p.phase != Phase::Cruise && p.phase != Phase::Descent) return std::nullopt;
  TripFigures figures;
  const FlightSample& s = p.sample;
  if (route.arrival && s.gs_kts >= least_gs_kts) {
    const double to_go_nm = great_circle_nm(route.arrival->lat, route.arrival->lon, s.lat, s.lon);
    const double to_go_s = to_go_nm / s.gs_kts * seconds_per_hour;
    if (std::isfinite(to_go_s)) {
      figures.to_go_s = to_go_s;
      figures.arrival_t = s.t + to_go_s;
    }
  }
  if (figures.to_go_s && burn_kg_h && std::isfinite(s.fuel_kg)) {
    figures.fuel_at_arrival_kg = s.fuel_kg - *burn_kg_h * *figures.to_go_s / seconds_per_hour;
  }
  return figures;
}

std::string trip_line_text(const TripFigures& f, const std::function<std::string(double)>& clock_hm) {
  const std::string unknown = "–";
  return "Time to go " + (f.to_go_s ? hours_minutes(*f.to_go_s) : unknown) +  //
         " · ETA " + (f.arrival_t ? clock_hm(*f.arrival_t) : unknown) +       //
         " · Fuel at arrival " +
         (f.fuel_at_arrival_kg ? format_thousands(*f.fuel_at_arrival_kg) + " kg" : unknown);
}

}  // namespace pelmora
