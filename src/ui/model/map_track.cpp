/*
 * Turns flight samples into a flat list of points plus legs that index into it, a new leg opening
 * when the phase text changes. The live recorder thins samples by time, keeping the last point's
 * time and a landed flag between calls; the logged variant keeps each position with usable
 * coordinates. Both append through one helper, so their legs are built alike.
 */
#include "ui/model/map_track.hpp"

#include <cmath>
#include <cstdlib>
#include <utility>

#include "session/phase.hpp"

namespace pelmora {

namespace {

bool usable(double lat, double lon) {
  return std::isfinite(lat) && std::isfinite(lon) && std::abs(lat) <= 90.0 && std::abs(lon) <= 360.0;
}

void add_point(MapTrack& track, GeoPoint at, const std::string& phase) {
  // The leg goes in before the point, since the current point count is the index that point is
  // about to take.
  if (track.legs.empty() || track.legs.back().phase != phase)
    track.legs.push_back({track.points.size(), phase});
  track.points.push_back(at);
}

}  // namespace

void MapTrackRecorder::add(const FlightProgress& progress) {
  const FlightSample& s = progress.sample;
  // A simulator still loading reports 0°, 0°: no point is drawn for it.
  if (!usable(s.lat, s.lon) || (s.lat == 0.0 && s.lon == 0.0)) return;
  const GeoPoint at{s.lat, s.lon};
  track_.aircraft = at;
  if (std::isfinite(s.hdg)) track_.heading_deg = s.hdg;
  // A go-around clears the landing: the next touchdown is the one marked.
  if (!progress.landing) landed_ = false;
  if (progress.landing && !landed_) {
    track_.touchdown = at;
    landed_ = true;
  }
  // The aircraft has already moved by here; a sample with a time that isn't finite or runs
  // backwards just adds no point.
  if (!std::isfinite(s.t) || (last_t_ && s.t < *last_t_)) return;
  const std::string phase(phase_name(progress.phase));
  const bool new_phase = track_.legs.empty() || track_.legs.back().phase != phase;
  // At 5 s, after a point at 100 a sample at 103 is skipped and one at 105 drawn, unless the phase
  // changed.
  if (new_phase || !last_t_ || s.t - *last_t_ >= every_s_) {
    add_point(track_, at, phase);
    last_t_ = s.t;
  }
}

void MapTrackRecorder::start_from(MapTrack earlier) {
  track_ = std::move(earlier);
  // A touchdown already in the earlier track stays put when live progress still carries its
  // landing.
  landed_ = track_.touchdown.has_value();
  last_t_.reset();
}

MapTrack map_track_of(const std::vector<Position>& track, std::optional<double> touchdown_t) {
  MapTrack map;
  double nearest = INFINITY;
  for (const Position& p : track) {
    if (!usable(p.lat, p.lon)) continue;
    add_point(map, GeoPoint{p.lat, p.lon}, p.phase);
    // Strictly nearer wins, so of two points equally far in time the earlier in the track is kept.
    if (touchdown_t && std::abs(static_cast<double>(p.t) - *touchdown_t) < nearest) {
      nearest = std::abs(static_cast<double>(p.t) - *touchdown_t);
      map.touchdown = map.points.back();
    }
    map.heading_deg = p.hdg;
  }
  return map;
}

}  // namespace pelmora
