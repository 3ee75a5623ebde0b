// The flight as the map draws it: where it went, phase by phase, where it
// touched down and where the aircraft is now. Built live from the tracker's
// progress, or from a logged flight's track.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "api/position.hpp"
#include "worker/tracker_types.hpp"

namespace pelmora {

struct GeoPoint {
  double lat = 0.0;
  double lon = 0.0;
  bool operator==(const GeoPoint&) const = default;
};

// A stretch of the track flown in one phase, from `first` to the next leg's first.
struct TrackLeg {
  std::size_t first = 0;
  std::string phase;
  bool operator==(const TrackLeg&) const = default;
};

struct MapTrack {
  std::vector<GeoPoint> points;
  std::vector<TrackLeg> legs;
  std::optional<GeoPoint> touchdown;
  // The last sample's position and true heading; none in the logbook.
  std::optional<GeoPoint> aircraft;
  double heading_deg = 0.0;
  bool empty() const { return points.empty(); }
  bool operator==(const MapTrack&) const = default;
};

// One point every `every_s` seconds of sample time and at each change of phase;
// the aircraft moves with every sample.
class MapTrackRecorder {
 public:
  explicit MapTrackRecorder(double every_s = 5.0) : every_s_(every_s) {}
  void add(const FlightProgress& progress);
  // A resumed flight: the journaled track before, the live part added after it.
  void start_from(MapTrack earlier);
  const MapTrack& track() const { return track_; }
  void clear() { *this = MapTrackRecorder(every_s_); }

 private:
  double every_s_;
  MapTrack track_;
  std::optional<double> last_t_;
  bool landed_ = false;
};

// The map of a recorded track; the touchdown is the point nearest `touchdown_t`.
MapTrack map_track_of(const std::vector<Position>& track, std::optional<double> touchdown_t);

}  // namespace pelmora
