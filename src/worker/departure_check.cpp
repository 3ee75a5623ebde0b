// Departure check.
#include "worker/departure_check.hpp"

#include "core/geo.hpp"
#include "core/numbers.hpp"
#include "platform/text_case.hpp"

namespace pelmora {

namespace {
constexpr double departure_radius_nm = 5.0;

bool before_takeoff(Phase phase) {
  return phase == Phase::Boarding || phase == Phase::Taxi || phase == Phase::Takeoff;
}
}  // namespace

std::optional<std::string> DepartureCheck::lookup(SiteApi& site, const std::string& departure) {
  auto found = site.get_airport(departure);
  if (!found) return "Couldn't look up the departure airport: " + found.error().message;
  airport_ = *found;
  if (!airport_)
    return "The website doesn't know " + to_upper_full(departure) +
           ", so the departure can't be checked. An admin can load the full airport list.";
  return std::nullopt;
}

DepartureCheck::Outcome DepartureCheck::check(bool took_off, Phase phase, const FlightSample& sample) {
  if (took_off || !airport_ || !before_takeoff(phase) || !sample.on_ground) return {};
  const double d = great_circle_nm(airport_->lat, airport_->lon, sample.lat, sample.lon);
  // A NaN distance compares false here too, so an unknown position never warns.
  if (!(d > departure_radius_nm)) return {};
  Outcome outcome{.away_from = airport_->icao, .warning = std::nullopt};
  if (!departure_warned_) {
    departure_warned_ = true;
    outcome.warning = "You're " + format_thousands(d) + " nm from " + airport_->icao +
                      ". Move the aircraft there before takeoff, or the flight won't be approved.";
  }
  return outcome;
}

}  // namespace pelmora
