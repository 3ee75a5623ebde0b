// Warns once when the aircraft stands far from the departure airport before take-off.
#pragma once

#include <optional>
#include <string>

#include "api/records.hpp"
#include "api/site_api.hpp"
#include "session/phase.hpp"
#include "sim/flight_sample.hpp"

namespace pelmora {

class DepartureCheck {
 public:
  // Looks the departure up once. Returns the text for the pilot when it can't be
  // checked (unknown to the site, or the lookup failed).
  std::optional<std::string> lookup(SiteApi& site, const std::string& departure);

  struct Outcome {
    std::optional<std::string> away_from;  // the airport's code while too far from it
    std::optional<std::string> warning;    // the one-time warning, on the sample that first finds it
  };
  Outcome check(bool took_off, Phase phase, const FlightSample& sample);

  const std::optional<AirportInfo>& airport() const { return airport_; }

 private:
  std::optional<AirportInfo> airport_;
  bool departure_warned_ = false;
};

}  // namespace pelmora
