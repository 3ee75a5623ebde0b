// The scored rate is the sink at the moment the wheels touch: the simulator's own
// measurement where it has one, else the trend of the last samples in the air
// carried on to contact.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string_view>

#include "session/flight_session.hpp"
#include "support/flight_stream.hpp"

namespace pelmora {
namespace {

using test_support::feed;
using test_support::Flight;
using test_support::flight_start_t;

// On final at 700 fpm, then `approach` shapes the last seconds and the contact
// sample, which reads `ground_fpm` (the gear has already stopped the aircraft).
struct Landed {
  std::int32_t fpm = 0;
  ScoredBy scored_by = ScoredBy::SimMeasured;
};

Landed land(double step_s, const std::function<void(Flight&)>& approach) {
  Flight flight(flight_start_t, step_s);
  flight.taxi(1, 45).airborne(30, -700, 140);
  approach(flight);
  FlightSession session;
  feed(session, flight);
  EXPECT_TRUE(session.state().landing);
  if (!session.state().landing) return {};
  return {session.state().landing->fpm, session.state().evidence.scored_by};
}

// The sink eases linearly from 700 to 100 fpm over the last 2.5 s; the wheels touch
// `late_s` after the last sample in the air, and the first sample on the ground
// comes one step after that sample.
std::function<void(Flight&)> flare(double step_s, double late_s, std::optional<double> sim_fpm = {}) {
  return [=](Flight& f) {
    const long in_flare = std::lround(std::ceil(2.5 / step_s));
    const double contact_t = f.t() + static_cast<double>(in_flare) * step_s + late_s;
    const auto sink_at = [&](double t) {
      return -100.0 - 600.0 * std::clamp((contact_t - t) / 2.5, 0.0, 1.0);
    };
    for (long i = 0; i <= in_flare; ++i) f.once([&](FlightSample& s) { s.vs_fpm = sink_at(s.t); });
    f.with([&](FlightSample& s) {
      s.on_ground = true;
      s.vs_fpm = -10;
      s.touchdown_fpm = sim_fpm;
    });
    f.hold(step_s);
  };
}

TEST(ContactRate, AFlareIsScoredAtContactNotBeforeIt) {
  struct Case {
    std::string_view name;
    double step_s;
    double late_s;
  };
  // Five samples a second, the wheels touching anywhere between two of them; and
  // the faster reading some links give near the ground.
  const Case cases[] = {
      {"5 per second, contact just after a sample", 0.2, 0.01},
      {"5 per second, contact midway", 0.2, 0.1},
      {"5 per second, contact just before the next sample", 0.2, 0.19},
      {"20 per second", 0.05, 0.03},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Landed landed = land(c.step_s, flare(c.step_s, c.late_s));
    EXPECT_NEAR(landed.fpm, -100, 30);
    EXPECT_EQ(landed.scored_by, ScoredBy::AtContact);
  }
}

TEST(ContactRate, WhereTheRateComesFrom) {
  struct Case {
    std::string_view name;
    std::function<void(Flight&)> approach;
    std::int32_t fpm;
    ScoredBy scored_by;
  };
  const auto steady_then_ground = [](double air_fpm, double ground_fpm, std::optional<double> sim_fpm = {}) {
    return [=](Flight& f) {
      f.airborne(2, air_fpm, 140);
      f.once([&](FlightSample& s) {
        s.on_ground = true;
        s.vs_fpm = ground_fpm;
        s.touchdown_fpm = sim_fpm;
      });
    };
  };
  const Case cases[] = {
      {"the simulator's rate, unchanged", steady_then_ground(-300, -20, -180.0), -180, ScoredBy::SimMeasured},
      {"the simulator's measurement wins over a flare", flare(0.2, 0.1, -151.0), -151, ScoredBy::SimMeasured},
      {"a tiny simulator rate is no measurement", steady_then_ground(-300, -20, -0.5), -300,
       ScoredBy::AtContact},
      {"ties go to even", steady_then_ground(-300, -20, -212.5), -212, ScoredBy::SimMeasured},
      {"ties go to even upwards", steady_then_ground(-300, -20, -213.5), -214, ScoredBy::SimMeasured},
      {"a steady sink, read after the gear stopped it", steady_then_ground(-300, -20), -300,
       ScoredBy::AtContact},
      {"a sink that steepens into the runway is harder at contact",
       [](Flight& f) {
         // 300 fpm harder every second, the last reading 600 fpm, contact 0.1 s later.
         for (double vs = -300; vs >= -600; vs -= 60) f.once([vs](FlightSample& s) { s.vs_fpm = vs; });
         f.once([](FlightSample& s) {
           s.on_ground = true;
           s.vs_fpm = 0;
         });
       },
       -630, ScoredBy::AtContact},
      {"one jolt in the samples invents no landing",
       [](Flight& f) {
         f.airborne(2, -150, 140).once([](FlightSample& s) { s.vs_fpm = -2000; }).airborne(0.5, -150, 140);
         f.once([](FlightSample& s) {
           s.on_ground = true;
           s.vs_fpm = 0;
         });
       },
       -150, ScoredBy::AtContact},
      {"a climbing touchdown scores zero", steady_then_ground(60, 50), 0, ScoredBy::AtContact},
      // Within the approach's 2 s, but past the 1.5 s the rate is read from; a longer
      // silence is no landing at all (discontinuity_test.cpp).
      {"nothing heard in the air just before: the first sample on the ground",
       [](Flight& f) {
         f.airborne(2, -300, 140).gap(1.6).once([](FlightSample& s) {
           s.on_ground = true;
           s.vs_fpm = -240;
         });
       },
       -240, ScoredBy::ContactSample},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Landed landed = land(0.2, c.approach);
    EXPECT_EQ(landed.fpm, c.fpm);
    EXPECT_EQ(landed.scored_by, c.scored_by);
  }
}

}  // namespace
}  // namespace pelmora
