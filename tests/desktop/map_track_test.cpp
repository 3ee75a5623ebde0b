// The map's track: a point every few seconds and at each phase change, the
// aircraft with every sample, the touchdown marked (again after a go-around), and
// positions no map can show left out.
#include <gtest/gtest.h>

#include <cmath>

#include "session/phase.hpp"
#include "ui/model/map_track.hpp"

namespace pelmora {
namespace {

FlightProgress at(double t, double lat, double lon, Phase phase, bool landed = false) {
  FlightProgress p;
  p.sample.t = t;
  p.sample.lat = lat;
  p.sample.lon = lon;
  p.sample.hdg = 270.0;
  p.phase = phase;
  if (landed) p.landing = Landing{.fpm = -200, .g = 1.2, .pitch = 3.0};
  return p;
}

TEST(MapTrackRecorder, KeepsAPointEveryFewSecondsAndEachPhaseChangeAndMovesTheAircraftEverySample) {
  MapTrackRecorder recorder(5.0);
  recorder.add(at(100, 51.0, -0.5, Phase::Climb));
  recorder.add(at(102, 51.0, -0.6, Phase::Climb));
  recorder.add(at(104, 51.0, -0.7, Phase::Cruise));
  recorder.add(at(106, 51.0, -0.8, Phase::Cruise));
  recorder.add(at(109, 51.0, -0.9, Phase::Cruise));
  const MapTrack& track = recorder.track();
  ASSERT_EQ(track.points.size(), 3u);
  EXPECT_EQ(track.points[1], (GeoPoint{51.0, -0.7}));
  EXPECT_EQ(track.legs, (std::vector<TrackLeg>{{0, "climb"}, {1, "cruise"}}));
  EXPECT_EQ(track.aircraft, (GeoPoint{51.0, -0.9}));
  EXPECT_EQ(track.heading_deg, 270.0);
}

TEST(MapTrackRecorder, MarksTheTouchdownAndAfterAGoAroundTheNextOne) {
  MapTrackRecorder recorder;
  recorder.add(at(100, 50.0, 1.0, Phase::Landed, true));
  recorder.add(at(110, 50.0, 1.1, Phase::Climb));  // the tracker cleared the landing: a go-around
  recorder.add(at(400, 50.0, 1.5, Phase::Landed, true));
  recorder.add(at(410, 50.0, 1.6, Phase::TaxiIn, true));
  EXPECT_EQ(recorder.track().touchdown, (GeoPoint{50.0, 1.5}));
}

TEST(MapTrackRecorder, LeavesOutPositionsNoMapCanShow) {
  MapTrackRecorder recorder;
  for (const auto& [lat, lon] : {std::pair{0.0, 0.0}, {NAN, 3.0}, {95.0, 3.0}, {3.0, INFINITY}})
    recorder.add(at(100, lat, lon, Phase::Boarding));
  EXPECT_TRUE(recorder.track().empty());
  EXPECT_FALSE(recorder.track().aircraft);
}

TEST(MapTrackOf, TheLoggedTrackWithTheTouchdownAtThePointNearestItsTime) {
  const std::vector<Position> track{
      {.t = 100, .lat = 51.0, .lon = -0.5, .phase = "climb"},
      {.t = 200, .lat = 52.0, .lon = -0.5, .phase = "cruise"},
      {.t = 300, .lat = 53.0, .lon = -0.5, .phase = "landed"},
      {.t = 310, .lat = 53.1, .lon = -0.5, .phase = "taxi in"},
  };
  const MapTrack map = map_track_of(track, 302.0);
  EXPECT_EQ(map.points.size(), 4u);
  EXPECT_EQ(map.legs.size(), 4u);
  EXPECT_EQ(map.touchdown, (GeoPoint{53.0, -0.5}));
  EXPECT_FALSE(map.aircraft) << "the logbook shows no aircraft";
  EXPECT_FALSE(map_track_of(track, std::nullopt).touchdown);
}

}  // namespace
}  // namespace pelmora
