// Plain scoring rules: a flight is approved unless it broke a hard rule; the score
// is 100 less the penalties; pay grows with distance, load and score.
#include "scoring.hpp"

#include <algorithm>
#include <cmath>

#include "core/geo.hpp"
#include "core/numbers.hpp"

namespace pelmora::airline_site {
namespace {

bool located(const TrackPoint& point) {
  return point.lat && point.lon;
}

// Where the wheels left the ground: the last ground point before the first airborne
// one, or the first airborne point when tracking began in the air.
const TrackPoint* takeoff_point(const std::vector<TrackPoint>& track) {
  const TrackPoint* last_ground = nullptr;
  for (const auto& point : track) {
    if (!located(point)) continue;
    if (!point.on_ground) return last_ground != nullptr ? last_ground : &point;
    last_ground = &point;
  }
  return nullptr;
}

std::optional<LatLon> end_position(const FinishReport& report, const std::vector<TrackPoint>& track) {
  if (report.final_position && report.final_position->lat && report.final_position->lon) {
    return report.final_position;
  }
  for (auto it = track.rbegin(); it != track.rend(); ++it) {
    if (located(*it)) return LatLon{it->lat, it->lon};
  }
  return std::nullopt;
}

double distance_to(const Airport& airport, double lat, double lon) {
  return great_circle_nm(airport.lat, airport.lon, lat, lon);
}

std::vector<std::string> hard_rule_breaches(const ScoringInput& in) {
  constexpr double departure_limit_nm = 5.0;
  constexpr double arrival_limit_nm = 5.0;
  std::vector<std::string> breaches;
  const auto& flags = in.report.flags;
  if (flags.slew_used) breaches.push_back("Slew mode was used.");
  if (flags.crashed) breaches.push_back("The aircraft crashed.");
  const TrackPoint* takeoff = takeoff_point(in.track);
  if (takeoff == nullptr) {
    breaches.push_back("The aircraft never took off.");
  } else if (in.dep != nullptr) {
    const double d = distance_to(*in.dep, *takeoff->lat, *takeoff->lon);
    if (d > departure_limit_nm) {
      breaches.push_back("Took off " + format_thousands(d) + " nm from " + in.dep->icao + ".");
    }
  }
  if (!in.report.landing) {
    breaches.push_back("No landing was recorded.");
  } else if (in.arr != nullptr) {
    if (const auto end = end_position(in.report, in.track)) {
      const double d = distance_to(*in.arr, *end->lat, *end->lon);
      if (d > arrival_limit_nm) {
        breaches.push_back("Ended " + format_thousands(d) + " nm from " + in.arr->icao + ".");
      }
    }
  }
  return breaches;
}

int per_started(double amount, double step) {
  return static_cast<int>(std::ceil(amount / step));
}

std::string points_text(int penalty) {
  return ": -" + std::to_string(penalty) + " points.";
}

// Penalties with their remark; the sum is taken off 100.
int penalties(const FinishReport& report, std::vector<std::string>& remarks) {
  constexpr int hard_landing_fpm = -600;
  constexpr double high_load_g = 1.8;
  constexpr int high_load_penalty = 15;
  constexpr int stall_penalty = 5;
  constexpr int largest_penalty = 20;
  int total = 0;
  auto take = [&](int penalty, std::string remark) {
    total += penalty;
    remarks.push_back(std::move(remark) + points_text(penalty));
  };
  const auto& flags = report.flags;
  if (report.landing && report.landing->fpm < hard_landing_fpm) {
    const int fpm = report.landing->fpm;
    const double beyond = static_cast<double>(hard_landing_fpm) - fpm;
    take(std::min(40, 10 * per_started(beyond, 100.0)),
         "Hard landing at " + std::to_string(-static_cast<std::int64_t>(fpm)) + " fpm");
  }
  if (report.landing && report.landing->g && *report.landing->g > high_load_g) {
    take(high_load_penalty, "Landing at " + fixed_decimals(*report.landing->g, 2) + " G");
  }
  if (flags.max_sim_rate > 1.0) {
    const int penalty = std::clamp(per_started(flags.sim_rate_seconds, 60.0), 1, largest_penalty);
    take(penalty, "Sim rate up to " + shortest_decimal(flags.max_sim_rate) + "x for " +
                      std::to_string(flags.sim_rate_seconds) + " s");
  }
  if (flags.overspeed_seconds > 0) {
    take(std::min(largest_penalty, per_started(flags.overspeed_seconds, 10.0)),
         "Overspeed for " + std::to_string(flags.overspeed_seconds) + " s");
  }
  if (flags.speed_below_10k_seconds > 0) {
    take(std::min(largest_penalty, per_started(flags.speed_below_10k_seconds, 10.0)),
         "Faster than 255 kt below 10,000 ft for " + std::to_string(flags.speed_below_10k_seconds) + " s");
  }
  if (flags.stall_count > 0) {
    const auto count = static_cast<std::int64_t>(flags.stall_count);
    take(static_cast<int>(std::min<std::int64_t>(largest_penalty, stall_penalty * count)),
         std::to_string(count) + (count == 1 ? " stall warning" : " stall warnings"));
  }
  return total;
}

double credited_distance_nm(const ScoringInput& in) {
  const auto located_points = std::count_if(in.track.begin(), in.track.end(), located);
  if (located_points >= 2) return round_decimals(track_distance_nm(in.track), 1);
  if (in.dep != nullptr && in.arr != nullptr) {
    return round_decimals(great_circle_nm(in.dep->lat, in.dep->lon, in.arr->lat, in.arr->lon), 1);
  }
  return 0.0;
}

double load_earnings_cr(const FlightStart& start, double distance_nm) {
  constexpr double cr_per_pax_nm = 0.12;
  constexpr double cr_per_kg_nm = 0.0015;
  const double per_nm = start.cargo ? start.cargo_kg * cr_per_kg_nm : start.pax * cr_per_pax_nm;
  return distance_nm * per_nm;
}

}  // namespace

std::vector<TrackPoint> merge_track(const std::vector<TrackPoint>& uploaded,
                                    const std::vector<TrackPoint>& filed) {
  std::vector<TrackPoint> track = uploaded;
  track.insert(track.end(), filed.begin(), filed.end());
  std::stable_sort(track.begin(), track.end(),
                   [](const TrackPoint& a, const TrackPoint& b) { return a.t < b.t; });
  auto same = [](const TrackPoint& a, const TrackPoint& b) {
    return a.t == b.t && a.lat == b.lat && a.lon == b.lon && a.alt_ft == b.alt_ft && a.phase == b.phase;
  };
  track.erase(std::unique(track.begin(), track.end(), same), track.end());
  return track;
}

double track_distance_nm(const std::vector<TrackPoint>& track) {
  double total = 0.0;
  const TrackPoint* previous = nullptr;
  for (const auto& point : track) {
    if (!located(point)) continue;
    if (previous != nullptr) total += great_circle_nm(*previous->lat, *previous->lon, *point.lat, *point.lon);
    previous = &point;
  }
  return total;
}

FlightScore score_flight(const ScoringInput& in) {
  constexpr double assignment_bonus = 0.25;
  FlightScore result;
  result.reasons = hard_rule_breaches(in);
  result.approved = result.reasons.empty();
  const int penalty = penalties(in.report, result.reasons);
  result.distance_nm = credited_distance_nm(in);
  if (!result.approved) return result;
  result.score = std::clamp(100 - penalty, 0, 100);
  const double earned =
      round_half_away(load_earnings_cr(in.start, result.distance_nm) * result.score / 100.0);
  result.bonus_cr = in.assignment ? round_half_away(earned * assignment_bonus) : 0.0;
  result.revenue_cr = earned + result.bonus_cr;
  return result;
}

}  // namespace pelmora::airline_site
