// The "Map" view in whole frames: live at three places that test a map (over the
// Atlantic, across 180°, near the pole), in both themes at the smallest and a
// full-screen size, the pointer panning and zooming it, and a logged flight fitted
// in view. A picture of each is kept in build/screenshots/frames.
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <cmath>
#include <filesystem>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

#include "desktop_fixture.hpp"
#include "frame_context.hpp"
#include "frame_picture.hpp"
#include "pointer.hpp"
#include "ui/fonts.hpp"
#include "ui/frame.hpp"
#include "ui/layout_probe.hpp"
#include "ui/map_projection.hpp"
#include "ui/map_view.hpp"
#include "ui/mercator.hpp"
#include "ui/theme.hpp"

namespace pelmora::test {
namespace {

class MapFrameTest : public ::testing::Test, protected FrameContext {
 protected:
  void frames(DesktopApp& app, int n = 3) {
    for (int i = 0; i < n; ++i) {
      laid_out.items.clear();
      ImGui::NewFrame();
      ui::run_frame(app, fonts, false);
      ImGui::Render();
      ImGui::GetIO().MouseWheel = 0.0f;
    }
  }
  // Clicks the "Map" tab beside the log, found by moving the pointer over the right column.
  void pick_map_tab(DesktopApp& app) {
    const ImGuiWindow* right = window_named("##right");
    ASSERT_NE(right, nullptr);
    const auto at = hover_point(*right, {"##views", "Map"}, [&] { frames(app, 1); });
    ASSERT_TRUE(at) << "no Map tab";
    click_at(*at, [&] { frames(app, 1); });
  }
  std::optional<ui::LaidOut> map_item(std::string_view label) const {
    for (const auto& item : laid_out.items)
      if (item.kind == ui::LaidOutKind::Map && item.label == label) return item;
    return std::nullopt;
  }
  std::optional<ui::LaidOut> button(std::string_view caption) const {
    for (const auto& item : laid_out.items)
      if (item.kind == ui::LaidOutKind::Button && item.label == caption) return item;
    return std::nullopt;
  }
  std::string scale_text() const {
    for (const auto& item : laid_out.items)
      if (item.kind == ui::LaidOutKind::Map && item.label.ends_with(" nm")) return item.label;
    return "";
  }
  void save(const std::string& name) {
    save_png(paint(*ImGui::GetDrawData()), std::filesystem::path(PELMORA_FRAME_SHOTS) / (name + ".png"));
  }
};

struct Route {
  const char* name;
  AirportInfo departure;
  AirportInfo arrival;
  double flown;  // of the way, when the picture is taken
};

double bearing(GeoPoint a, GeoPoint b) {
  constexpr double r = std::numbers::pi / 180.0;
  const double dl = (b.lon - a.lon) * r;
  const double y = std::sin(dl) * std::cos(b.lat * r);
  const double x =
      std::cos(a.lat * r) * std::sin(b.lat * r) - std::sin(a.lat * r) * std::cos(b.lat * r) * std::cos(dl);
  return std::fmod(std::atan2(y, x) / r + 360.0, 360.0);
}

// The flight along the great circle to `flown` of the way: a climb to a tenth, then the cruise.
GeoPoint fly(DesktopApp& app, const Route& route) {
  const GeoPoint from{route.departure.lat, route.departure.lon};
  const GeoPoint to{route.arrival.lat, route.arrival.lon};
  const auto path = ui::great_circle(from, to, 400);
  const auto last = static_cast<std::size_t>(route.flown * 400);
  const double t0 = 1'781'000'000;
  for (std::size_t i = 0; i <= last; ++i) {
    FlightProgress p;
    p.sample.t = t0 + 60.0 * static_cast<double>(i);
    p.sample.lat = path[i].lat;
    p.sample.lon = path[i].lon;
    p.sample.hdg = bearing(path[i], path[i + 1]);
    p.sample.alt_ft = i < 40 ? 1000.0 + i * 900.0 : 37000.0;
    p.sample.gs_kts = 460.0;
    p.sample.on_ground = i == 0;
    p.phase = i == 0 ? Phase::Taxi : i < 3 ? Phase::Takeoff : i < 40 ? Phase::Climb : Phase::Cruise;
    p.block_off = t0;
    app.handle(TrackerUpdate{0, tracker_event::Progress{p}});
  }
  return path[last];
}

const Route transatlantic{"transatlantic",
                          {"EGLL", "London Heathrow", 51.4700, -0.4543},
                          {"KJFK", "New York JFK", 40.6413, -73.7781},
                          0.55};
const Route antimeridian{"antimeridian",
                         {"KLAX", "Los Angeles", 33.9416, -118.4085},
                         {"RJTT", "Tokyo Haneda", 35.5494, 139.7798},
                         0.55};
const Route polar{"high-latitude",
                  {"ENGM", "Oslo", 60.1976, 11.1004},
                  {"ENSB", "Svalbard Longyear", 78.2461, 15.4656},
                  0.8};

std::string size_name(ImVec2 size) {
  return std::to_string(static_cast<int>(size.x)) + "x" + std::to_string(static_cast<int>(size.y));
}

// In the cruise the map follows the aircraft: the arrow sits where the track ends,
// in the middle of the map, with the scale named.
TEST_F(MapFrameTest, InTheCruiseTheMapFollowsTheAircraftAtEachPlaceSizeAndTheme) {
  for (const Route& route : {transatlantic, antimeridian, polar}) {
    for (const ImVec2 size : {ImVec2(760, 600), ImVec2(1920, 1080)}) {
      for (const bool dark : {false, true}) {
        const std::string name =
            std::string("map-") + route.name + "-" + size_name(size) + (dark ? "-dark" : "");
        SCOPED_TRACE(name);
        ImGui::GetIO().DisplaySize = size;
        DesktopFixture f;
        DesktopApp& app = f.make();
        app.preferences.theme = dark ? ThemeChoice::Dark : ThemeChoice::Light;
        ui::apply_style(dark, 1.0f);
        app.tracking.active = app.tracking.can_file = true;
        app.tracking.route = {route.departure, route.arrival};
        frames(app);
        const GeoPoint at = fly(app, route);
        frames(app);
        pick_map_tab(app);
        const auto map = map_item("map");
        ASSERT_TRUE(map);
        EXPECT_GT(map->max.x - map->min.x, 300.0f);
        EXPECT_GT(map->max.y - map->min.y, 200.0f);
        EXPECT_LE(map->max.x, size.x);
        EXPECT_LE(map->max.y, size.y);
        const auto aircraft = map_item("aircraft");
        ASSERT_TRUE(aircraft);
        const ImVec2 middle((map->min.x + map->max.x) / 2, (map->min.y + map->max.y) / 2);
        EXPECT_NEAR(aircraft->min.x, middle.x, 1.0f) << "followed";
        EXPECT_NEAR(aircraft->min.y, middle.y, 1.0f) << "followed";
        const ui::MapProjection projection(
            ui::MapCamera{ui::mercator_x(at.lon), ui::mercator_y(at.lat), 1000.0}, map->min,
            ImVec2(map->max.x - map->min.x, map->max.y - map->min.y));
        EXPECT_NEAR(projection.screen(at).x, aircraft->min.x, 1.0f) << "where the track ends";
        EXPECT_FALSE(scale_text().empty());
        save(name);
      }
    }
  }
}

// At a short hop the codes of both airports and the aircraft keep apart: the arrow
// sat over the code it had just left, and one airport's code over the other's.
TEST_F(MapFrameTest, AtAShortHopTheCodesAndTheAircraftKeepApart) {
  const AirportInfo heathrow{"EGLL", "London Heathrow", 51.4700, -0.4543};
  const AirportInfo northolt{"EGWU", "RAF Northolt", 51.5530, -0.4182};
  for (const double flown : {0.0, 0.5}) {
    const Route hop{"short-hop", heathrow, northolt, flown};
    for (const ImVec2 size : {ImVec2(760, 600), ImVec2(1920, 1080)}) {
      const std::string name =
          "map-short-hop-" + std::to_string(static_cast<int>(flown * 100)) + "-" + size_name(size);
      SCOPED_TRACE(name);
      ImGui::GetIO().DisplaySize = size;
      ui::apply_style(false, 1.0f);
      DesktopFixture f;
      DesktopApp& app = f.make();
      app.tracking.active = app.tracking.can_file = true;
      app.tracking.route = {hop.departure, hop.arrival};
      frames(app);
      fly(app, hop);
      frames(app);
      pick_map_tab(app);
      const auto aircraft = map_item("aircraft");
      const auto egll = map_item("EGLL");
      const auto egwu = map_item("EGWU");
      ASSERT_TRUE(aircraft && egll && egwu);
      const auto expect_apart = [&] {
        const auto aircraft = map_item("aircraft");
        const auto egll = map_item("EGLL");
        const auto egwu = map_item("EGWU");
        ASSERT_TRUE(aircraft && egll && egwu);
        const float half = 12.5f;
        const ImVec2 arrow_min(aircraft->min.x - half, aircraft->min.y - half);
        const ImVec2 arrow_max(aircraft->min.x + half, aircraft->min.y + half);
        const auto apart = [](ImVec2 a_min, ImVec2 a_max, ImVec2 b_min, ImVec2 b_max) {
          return a_max.x <= b_min.x || b_max.x <= a_min.x || a_max.y <= b_min.y || b_max.y <= a_min.y;
        };
        EXPECT_TRUE(apart(egll->min, egll->max, egwu->min, egwu->max)) << "one code over the other";
        for (const auto& code : {egll, egwu})
          EXPECT_TRUE(apart(code->min, code->max, arrow_min, arrow_max)) << "the arrow over " << code->label;
      };
      expect_apart();
      save(name);
      // Zoomed out until the two airports are a few pixels apart.
      const auto map = map_item("map");
      ASSERT_TRUE(map);
      ImGui::GetIO().MousePos = ImVec2((map->min.x + map->max.x) / 2, (map->min.y + map->max.y) / 2);
      for (int i = 0; i < 14; ++i) {
        ImGui::GetIO().MouseWheel = -1.0f;
        frames(app, 1);
      }
      ImGui::GetIO().MousePos = ImVec2(-1, -1);
      frames(app);
      expect_apart();
      save(name + "-zoomed-out");
    }
  }
}

// Dragging pans and stops the following; "Follow aircraft" brings the aircraft
// back to the middle; the wheel zooms, and the scale bar says so.
TEST_F(MapFrameTest, DraggingPansAndTheButtonFollowsAgainAndTheWheelZooms) {
  ImGui::GetIO().DisplaySize = ImVec2(760, 600);
  DesktopFixture f;
  DesktopApp& app = f.make();
  app.tracking.active = app.tracking.can_file = true;
  app.tracking.route = {transatlantic.departure, transatlantic.arrival};
  fly(app, transatlantic);
  frames(app);
  pick_map_tab(app);
  const auto map = map_item("map");
  ASSERT_TRUE(map);
  const ImVec2 middle((map->min.x + map->max.x) / 2, (map->min.y + map->max.y) / 2);
  EXPECT_FALSE(button(ui::follow_caption)) << "following already";

  ImGuiIO& io = ImGui::GetIO();
  io.MousePos = ImVec2(middle.x + 40, middle.y + 30);
  frames(app, 1);
  io.MouseDown[0] = true;
  frames(app, 1);
  for (int i = 1; i <= 6; ++i) {
    io.MousePos = ImVec2(middle.x + 40 + 10 * i, middle.y + 30 + 5 * i);
    frames(app, 1);
  }
  io.MouseDown[0] = false;
  frames(app);
  auto aircraft = map_item("aircraft");
  ASSERT_TRUE(aircraft);
  EXPECT_NEAR(aircraft->min.x, middle.x + 60, 1.5f) << "moved with the pointer";
  EXPECT_NEAR(aircraft->min.y, middle.y + 30, 1.5f);
  const auto follow = button(ui::follow_caption);
  ASSERT_TRUE(follow) << "following stopped; the button brings it back";
  EXPECT_GE(follow->min.x, map->min.x);
  EXPECT_GE(follow->min.y, map->min.y);
  save("map-panned-760x600");

  io.MousePos = ImVec2((follow->min.x + follow->max.x) / 2, (follow->min.y + follow->max.y) / 2);
  frames(app, 1);
  io.MouseDown[0] = true;
  frames(app, 1);
  io.MouseDown[0] = false;
  frames(app);
  aircraft = map_item("aircraft");
  ASSERT_TRUE(aircraft);
  EXPECT_NEAR(aircraft->min.x, middle.x, 1.0f);
  EXPECT_NEAR(aircraft->min.y, middle.y, 1.0f);
  EXPECT_FALSE(button(ui::follow_caption));

  const std::string wide = scale_text();
  io.MousePos = ImVec2(middle.x + 50, middle.y);
  for (int i = 0; i < 6; ++i) {
    io.MouseWheel = 1.0f;
    frames(app, 1);
  }
  frames(app);
  EXPECT_NE(scale_text(), wide) << "zoomed in";
  aircraft = map_item("aircraft");
  ASSERT_TRUE(aircraft);
  EXPECT_NEAR(aircraft->min.x, middle.x, 1.0f) << "zooming while following keeps the aircraft in the middle";
  save("map-zoomed-760x600");
}

// The next flight, even from the same stand, starts with a map of its own: following
// its aircraft at its own zoom, not where the pilot had dragged the last one's.
TEST_F(MapFrameTest, TheNextFlightsMapStartsOverWhereverTheLastOneWasLeft) {
  ImGui::GetIO().DisplaySize = ImVec2(760, 600);
  DesktopFixture f;
  DesktopApp& app = f.make();
  app.tracking.active = app.tracking.can_file = true;
  app.tracking.route = {transatlantic.departure, transatlantic.arrival};
  fly(app, transatlantic);
  frames(app);
  pick_map_tab(app);
  const auto map = map_item("map");
  ASSERT_TRUE(map);
  const std::string ocean_scale = scale_text();
  ImGuiIO& io = ImGui::GetIO();
  io.MousePos = ImVec2(map->min.x + 50, map->min.y + 50);
  frames(app, 1);
  io.MouseDown[0] = true;
  frames(app, 1);
  io.MousePos = ImVec2(map->min.x + 150, map->min.y + 120);
  frames(app, 1);
  io.MouseDown[0] = false;
  io.MousePos = ImVec2(-1, -1);
  frames(app);
  ASSERT_TRUE(button(ui::follow_caption)) << "dragged away from the aircraft";

  // As a new flight starts: the track of the last one goes.
  app.tracking.map_track.clear();
  const Route next{"next", transatlantic.departure, {"LFPG", "Paris", 49.0097, 2.5479}, 0.5};
  app.tracking.route = {next.departure, next.arrival};
  fly(app, next);
  frames(app);
  EXPECT_FALSE(button(ui::follow_caption)) << "the new flight's aircraft is followed";
  const auto aircraft = map_item("aircraft");
  ASSERT_TRUE(aircraft);
  EXPECT_NEAR(aircraft->min.x, (map->min.x + map->max.x) / 2, 1.0f);
  EXPECT_NEAR(aircraft->min.y, (map->min.y + map->max.y) / 2, 1.0f);
  EXPECT_NE(scale_text(), ocean_scale) << "zoomed to the new route";
  save("map-next-flight-760x600");
}

// A flight of the logbook opens with its map, the whole track in view.
TEST_F(MapFrameTest, ALoggedFlightOpensWithItsWholeTrackInView) {
  for (const ImVec2 size : {ImVec2(760, 600), ImVec2(1920, 1080)}) {
    for (const bool dark : {false, true}) {
      const std::string name = "map-logbook-" + size_name(size) + (dark ? "-dark" : "");
      SCOPED_TRACE(name);
      ImGui::GetIO().DisplaySize = size;
      DesktopFixture f;
      DesktopApp& app = f.make();
      app.preferences.theme = dark ? ThemeChoice::Dark : ThemeChoice::Light;
      ui::apply_style(dark, 1.0f);
      const double day = 1'781'000'000;
      const LogbookEntry entry{.local_id = 7,
                               .flight_id = 107,
                               .flight_number = "NWV7",
                               .departure = "KLAX",
                               .arrival = "RJTT",
                               .block_off = day,
                               .block_on = day + 11 * 3600};
      std::vector<Position> track;
      const auto path = ui::great_circle({33.94, -118.41}, {35.55, 139.78}, 200);
      for (std::size_t i = 0; i < path.size(); ++i) {
        const char* phase = i < 2     ? "taxi"
                            : i < 20  ? "climb"
                            : i < 180 ? "cruise"
                            : i < 199 ? "descent"
                                      : "landed";
        track.push_back({.t = static_cast<std::int64_t>(day + 200.0 * i),
                         .lat = path[i].lat,
                         .lon = path[i].lon,
                         .phase = phase});
      }
      LogbookFlight flight{
          .entry = entry,
          .track = track,
          .airports = {RouteAirport{"KLAX", 33.94, -118.41}, RouteAirport{"RJTT", 35.55, 139.78}}};
      app.logbook.open = true;
      app.logbook.entries = {entry};
      app.logbook.selected = 0;
      app.logbook.flight = flight;
      app.logbook.profile = profile_of_track(track, ProfileMarks{.touchdown = day + 200.0 * 199});
      app.logbook.map_track = map_track_of(track, day + 200.0 * 199);
      frames(app);
      const auto map = map_item("map");
      ASSERT_TRUE(map) << "the map is the first view";
      for (const char* code : {"KLAX", "RJTT"}) {
        const auto label = map_item(code);
        ASSERT_TRUE(label) << code;
        EXPECT_GE(label->min.x, map->min.x) << code;
        EXPECT_LE(label->max.x, map->max.x) << code;
        EXPECT_GE(label->min.y, map->min.y) << code;
        EXPECT_LE(label->max.y, map->max.y) << code;
      }
      EXPECT_FALSE(map_item("aircraft"));
      save(name);
    }
  }
}

// The compact view shows the small map only where the pilot asked for it.
TEST_F(MapFrameTest, TheCompactViewHasASmallMapWhenThePreferenceIsOn) {
  for (const bool wanted : {true, false}) {
    SCOPED_TRACE(wanted ? "on" : "off");
    ImGui::GetIO().DisplaySize = ImVec2(420, 460);
    DesktopFixture f;
    DesktopApp& app = f.make();
    app.preferences.compact_map = wanted;
    app.tracking.active = app.tracking.can_file = true;
    app.tracking.route = {transatlantic.departure, transatlantic.arrival};
    fly(app, transatlantic);
    app.tracking.compact = true;
    frames(app);
    const auto map = map_item("map");
    EXPECT_EQ(map.has_value(), wanted);
    if (map) {
      EXPECT_LE(map->max.y, 460.0f);
      EXPECT_GT(map->max.y - map->min.y, 90.0f);
      const auto file = button("File report now");
      ASSERT_TRUE(file);
      EXPECT_LE(map->max.y, file->min.y) << "the buttons keep their place under it";
      save("map-compact-420x460");
    }
  }
}

// The map beside the log doesn't push it aside; the touchdown still brings the
// landing forward.
TEST_F(MapFrameTest, TheMapLeavesTheLogInFrontAndTheLandingStillComesForward) {
  ImGui::GetIO().DisplaySize = ImVec2(760, 600);
  DesktopFixture f;
  DesktopApp& app = f.make();
  app.tracking.active = app.tracking.can_file = true;
  fly(app, transatlantic);
  frames(app);
  EXPECT_FALSE(map_item("map"));
  TouchdownEvidence evidence;
  evidence.samples = {EvidenceSample{.t = 1, .vs_fpm = -200, .g = 1.2, .on_ground = true}};
  evidence.touchdowns = {Touchdown{.t = 1, .vs_fpm = -200, .g = 1.2}};
  evidence.scored = 0;
  app.handle(TrackerUpdate{0, tracker_event::Touchdowns{evidence}});
  frames(app);
  bool landing = false;
  for (const auto& item : laid_out.items)
    landing |= item.kind == ui::LaidOutKind::Chart && item.label == "V/S";
  EXPECT_TRUE(landing);
}

}  // namespace
}  // namespace pelmora::test
