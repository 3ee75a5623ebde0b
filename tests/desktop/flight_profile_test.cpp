// The profile the window draws: a point every few seconds of sample time and at each
// phase change, the phases as spans that meet, and the moments marked.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <vector>

#include "ui/model/flight_profile.hpp"

namespace pelmora {
namespace {

using ::testing::ElementsAre;

FlightProgress at(double t, Phase phase, double alt, bool on_ground) {
  FlightProgress p;
  p.sample.t = t;
  p.sample.alt_ft = alt;
  p.sample.gs_kts = alt / 100;
  p.sample.on_ground = on_ground;
  p.phase = phase;
  return p;
}

TEST(ProfileRecorder, KeepsAPointEveryFewSecondsAndEachPhaseChange) {
  ProfileRecorder recorder(5.0);
  FlightProgress p = at(100, Phase::Taxi, 0, true);
  p.block_off = 100;
  recorder.add(p);
  recorder.add(at(101, Phase::Taxi, 0, true));       // too soon: only stretches the span
  recorder.add(at(102, Phase::Takeoff, 0, true));    // a new phase always counts
  recorder.add(at(104, Phase::Takeoff, 50, false));  // lift-off marked, no point yet
  recorder.add(at(107.5, Phase::Takeoff, 400, false));
  recorder.add(at(90, Phase::Takeoff, 9999, false));  // the clock stepped back: dropped
  recorder.add(at(120, Phase::Climb, 3000, false));
  FlightProgress down = at(300, Phase::Landed, 0, true);
  down.landing = Landing{.fpm = -150};
  recorder.add(down);
  FlightProgress parked = at(400, Phase::Arrived, 0, true);
  parked.landing = down.landing;  // held until the flight is filed
  recorder.add(parked);

  const FlightProfile& profile = recorder.profile();
  EXPECT_THAT(profile.t, ElementsAre(100, 102, 107.5, 120, 300, 400));
  EXPECT_THAT(profile.alt_ft, ElementsAre(0, 0, 400, 3000, 0, 0));
  ASSERT_EQ(profile.phases.size(), 5u);
  for (std::size_t i = 1; i < profile.phases.size(); ++i) {
    EXPECT_EQ(profile.phases[i - 1].to, profile.phases[i].from) << "the spans meet";
  }
  EXPECT_EQ(profile.phases[0], (PhaseSpan{100, 102, "taxi"}));
  EXPECT_EQ(profile.marks,
            (ProfileMarks{.block_off = 100, .takeoff = 104, .touchdown = 300, .block_on = 400}));
}

TEST(ProfileRecorder, AGoAroundTakesTheTouchdownMarkBack) {
  ProfileRecorder recorder;
  FlightProgress touch = at(300, Phase::Landed, 0, true);
  touch.landing = Landing{.fpm = -150};
  recorder.add(touch);
  recorder.add(at(370, Phase::Climb, 1500, false));
  EXPECT_FALSE(recorder.profile().marks.touchdown);
  FlightProgress again = at(600, Phase::Landed, 0, true);
  again.landing = Landing{.fpm = -90};
  recorder.add(again);
  EXPECT_EQ(recorder.profile().marks.touchdown, 600);
}

TEST(ProfileRecorder, AResumedFlightGoesOnFromItsJournaledTrack) {
  ProfileRecorder recorder(5.0);
  recorder.start_from(
      profile_of_track({{.t = 10, .alt_ft = 300, .phase = "climb"}}, ProfileMarks{.block_off = 2}));
  recorder.add(at(12, Phase::Climb, 400, false));  // within 5 s of the last journaled point
  recorder.add(at(20, Phase::Cruise, 900, false));
  EXPECT_THAT(recorder.profile().t, ElementsAre(10, 20));
  EXPECT_EQ(recorder.profile().marks.block_off, 2);
  EXPECT_THAT(recorder.profile().phases,
              ElementsAre(PhaseSpan{10, 20, "climb"}, PhaseSpan{20, 20, "cruise"}));
}

TEST(ProfileOfTrack, PhasesFromThePointsAndTheTakeoffFromTheFirstAirbornePoint) {
  const std::vector<Position> track{
      {.t = 10, .alt_ft = 80, .phase = "taxi", .on_ground = true},
      {.t = 20, .alt_ft = 80, .phase = "takeoff", .on_ground = true},
      {.t = 30, .alt_ft = 300, .phase = "takeoff", .on_ground = false},
      {.t = 90, .alt_ft = 5000, .phase = "climb", .on_ground = false},
  };
  const FlightProfile profile = profile_of_track(track, ProfileMarks{.block_off = 5});
  EXPECT_THAT(profile.t, ElementsAre(10, 20, 30, 90));
  EXPECT_THAT(profile.phases, ElementsAre(PhaseSpan{10, 20, "taxi"}, PhaseSpan{20, 90, "takeoff"},
                                          PhaseSpan{90, 90, "climb"}));
  EXPECT_EQ(profile.marks, (ProfileMarks{.block_off = 5, .takeoff = 30}));
  EXPECT_TRUE(profile_of_track({}, {}).empty());
}

}  // namespace
}  // namespace pelmora
