// The stand-in's own dataref table: paths as X-Plane's list writes them, array
// elements, and each value in the dataref's own unit.
#include "xplane/standin_datarefs.hpp"

#include <gtest/gtest.h>

#include <string>

namespace pelmora::tools {
namespace {

TEST(StandinDatarefs, FindsPathsAndElementsAsXPlaneNamesThem) {
  struct Case {
    std::string_view path;
    bool found;
    int element;
  };
  const Case cases[] = {
      {"sim/flightmodel/position/latitude", true, 0},
      {"sim/flightmodel/engine/ENGN_running[0]", true, 0},
      {"sim/flightmodel/engine/ENGN_running[15]", true, 15},
      {"sim/flightmodel/engine/ENGN_running", true, 0},
      {"sim/flightmodel/engine/ENGN_running[16]", false, 0},
      {"sim/flightmodel/engine/ENGN_running[-1]", false, 0},
      {"sim/flightmodel/engine/ENGN_running[x]", false, 0},
      {"sim/flightmodel/engine/ENGN_running[]", false, 0},
      {"sim/flightmodel/position/latitude[0]", false, 0},
      {"sim/flightmodel/position/Latitude", false, 0},
      {"sim/no/such/dataref", false, 0},
      {"", false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const auto found = find_dataref(c.path);
    ASSERT_EQ(found.has_value(), c.found);
    if (found) {
      EXPECT_EQ(found->element, c.element);
    }
  }
  const auto replaced = find_dataref("sim/cockpit2/controls/parking_brake_ratio");
  ASSERT_TRUE(replaced);
  EXPECT_TRUE(replaced->dataref->replaced) << "X-Plane 12's list marks it replaced";
  EXPECT_FALSE(find_dataref("sim/flightmodel/controls/parkbrake")->dataref->replaced);
}

TEST(StandinDatarefs, ValuesComeInEachDatarefsOwnUnit) {
  AircraftState s;
  s.lat_deg = 51.5;
  s.lon_deg = -0.25;
  s.alt_ft = 1000.0;
  s.agl_ft = 100.0;
  s.gs_kts = 100.0;
  s.ias_kts = 120.0;
  s.vs_fpm = -600.0;
  s.heading_deg = 72.0;
  s.pitch_deg = 3.5;
  s.g = 1.3;
  s.fuel_kg = 2500.0;
  s.on_ground = false;
  s.parking_brake = false;
  s.engine_running = true;
  s.engine_count = 2;
  s.first_engine_shut_down = true;
  struct Case {
    std::string_view path;
    float value;
    float tolerance;
  };
  const Case cases[] = {
      {"sim/flightmodel/position/latitude", 51.5f, 1e-5f},
      {"sim/flightmodel/position/longitude", -0.25f, 1e-5f},
      {"sim/flightmodel/position/elevation", 304.8f, 1e-3f},       // metres
      {"sim/flightmodel/position/y_agl", 30.48f, 1e-3f},           // metres
      {"sim/flightmodel/position/groundspeed", 51.4444f, 1e-3f},   // metres per second
      {"sim/flightmodel/position/indicated_airspeed", 120.0f, 0},  // knots
      {"sim/flightmodel/position/vh_ind_fpm", -600.0f, 0},
      {"sim/flightmodel/position/vh_ind", -3.048f, 1e-4f},  // metres per second
      {"sim/flightmodel/position/true_psi", 72.0f, 0},
      {"sim/flightmodel/position/true_theta", 3.5f, 0},
      {"sim/flightmodel/failures/onground_any", 0.0f, 0},
      {"sim/flightmodel2/misc/gforce_normal", 1.3f, 1e-6f},
      {"sim/flightmodel/weight/m_fuel_total", 2500.0f, 0},  // kilograms
      {"sim/flightmodel/controls/parkbrake", 0.0f, 0},
      {"sim/aircraft/engine/acf_num_engines", 2.0f, 0},
      {"sim/flightmodel/engine/ENGN_running[0]", 0.0f, 0},  // shut down
      {"sim/flightmodel/engine/ENGN_running[1]", 1.0f, 0},
      {"sim/flightmodel/engine/ENGN_running[2]", 0.0f, 0},  // a twin has no third engine
      {"sim/time/paused", 0.0f, 0},
      {"sim/time/sim_speed", 1.0f, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const auto dataref = find_dataref(c.path);
    ASSERT_TRUE(dataref);
    EXPECT_NEAR(dataref_value(*dataref, s), c.value, c.tolerance);
  }
}

}  // namespace
}  // namespace pelmora::tools
