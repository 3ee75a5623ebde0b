// How the site judges a filed flight: approval, score, credited distance and pay.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "request_bodies.hpp"
#include "site_data.hpp"

namespace pelmora::airline_site {

struct FlightScore {
  bool approved = false;
  std::vector<std::string> reasons;  // why not approved first, then the penalties
  std::int32_t score = 0;
  double revenue_cr = 0.0;  // bonus included
  double distance_nm = 0.0;
  double bonus_cr = 0.0;
};

struct ScoringInput {
  const FlightStart& start;
  const FinishReport& report;
  const std::vector<TrackPoint>& track;  // the whole track in time order (merge_track)
  const Airport* dep = nullptr;          // null when the site does not know the airport
  const Airport* arr = nullptr;
  bool assignment = false;
};

// Uploaded and filed points in time order; a point sent twice (a retried upload)
// counts once.
std::vector<TrackPoint> merge_track(const std::vector<TrackPoint>& uploaded,
                                    const std::vector<TrackPoint>& filed);

// Length of the track over the points that carry a position.
double track_distance_nm(const std::vector<TrackPoint>& track);

FlightScore score_flight(const ScoringInput& input);

}  // namespace pelmora::airline_site
