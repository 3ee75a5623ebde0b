// A flight planned on SimBrief in whole frames: "Load from SimBrief" against the
// stand-in fetcher picks today's flight the OFP is for, the real tracker flies it
// from Heathrow to Northolt with a scripted simulator and journal on disk, and the
// Now box, the map, the result card and the logbook hold it against its OFP. A
// picture of each is kept in build/screenshots/frames.
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "api/ofp_reading.hpp"
#include "desktop_fixture.hpp"
#include "frame_context.hpp"
#include "frame_picture.hpp"
#include "pointer.hpp"
#include "simbrief_standin.hpp"
#include "support/flight_stream.hpp"
#include "support/temp_folder.hpp"
#include "ui/frame.hpp"
#include "ui/layout_probe.hpp"
#include "ui/map_projection.hpp"
#include "ui/theme.hpp"

namespace pelmora::test {
namespace {

using namespace std::chrono_literals;
using test_support::Flight;

// Both are made known to the flight site in SetUp. The tracked route gets its arrival position
// from there, and without one the trip line would show dashes.
const AirportInfo heathrow{.icao = "EGLL", .name = "London Heathrow", .lat = 51.4700, .lon = -0.4543};
const AirportInfo northolt{.icao = "EGWU", .name = "RAF Northolt", .lat = 51.5530, .lon = -0.4182};

// From a stand at Heathrow north to Northolt, burning fuel as it goes, 0.5 s a sample.
Flight heathrow_to_northolt() {
  // The start time and the seconds between samples.
  Flight flight(1'777'630'000.0, 0.5);
  // The inner lambda keeps its own copy of `kg`, because it may run after the outer call has
  // returned.
  const auto fuel = [](double kg) { return [kg](FlightSample& s) { s.fuel_kg = kg; }; };
  flight.with([](FlightSample& s) {
    s.lat = 51.4713;
    s.lon = -0.4530;
    s.alt_ft = 83;
    s.hdg = 2.0;
    s.fuel_kg = 5200;
  });
  // Fuel is set before the stretch it applies to and falls in steps. Two level stretches separate
  // the climb from the descent, long enough for a burn rate to be known.
  flight.parked(3).with(fuel(5180)).taxi(40, 15).with(fuel(5120)).takeoff_roll();
  flight.with(fuel(5040)).airborne(30, 1800, 160).with(fuel(4990)).airborne(30, 0, 180);
  flight.with(fuel(4940)).airborne(25, 0, 180).with(fuel(4900)).airborne(30, -1500, 140);
  // 4,880 kg, set after the touchdown, is what the plan rows later show as the landing fuel flown.
  flight.touchdown(-160, 1.2).with(fuel(4880)).taxi(20, 12).parked(6);
  return flight;
}

class SimbriefFrameTest : public ::testing::Test, protected FrameContext {
 protected:
  // Prepares the settings, journal, site answers and airports, but leaves make() to the tests, so
  // the app comes up with all of it in place.
  void SetUp() override {
    ImGui::GetIO().DisplaySize = ImVec2(940, 760);
    ImGui::StyleColorsLight();
    ASSERT_TRUE(simbrief_.listen());
    f_.stored_settings.SiteUrl = "https://va.example";
    f_.stored_settings.SimBriefUrl = simbrief_.fetcher_url();
    f_.stored_settings.SimBriefUser = "nwv_demo";
    // Opens the same file on each call, so the logbook can read back what the tracker wrote. The
    // lambda holds its own copy of the path.
    f_.open_journal = [file = journal_.path() / "flights.db"] { return Journal::open(file); };
    // A progress for every sample, so the test can tell when all were handled.
    f_.tracker_timings.progress_interval = {};
    // The pilot is already at the departure, so no travel question gets in the way of the start.
    f_.site->pilot = PilotInfo{.id = 1, .display_name = "Demo Pilot", .current_icao = "EGLL"};
    // Shares the departure and the aircraft with the Northolt hop and comes first in the list.
    // Neither a match on those two nor simply taking the first flight would pick the right one.
    Assignment paris = flight(101, "EGLL", "LFPG", "Cadet");
    paris.registration = "G-NWVA";
    paris.arr_name = "Paris Charles de Gaulle";
    Assignment northolt_hop = flight(109, "EGLL", "EGWU", "Cadet");
    northolt_hop.registration = "G-NWVA";
    northolt_hop.fleet_id = 1;
    northolt_hop.pax = 90;
    northolt_hop.arr_name = "RAF Northolt";
    northolt_hop.distance_nm = 5;
    f_.site->assignments =
        AssignmentList{.day = "2026-05-01", .location = "EGLL", .assignments = {paris, northolt_hop}};
    f_.flight_site->know_airports({heathrow, northolt});
  }

  // The laid-out items are cleared before each frame, so they describe the last one only. Several
  // frames are drawn because ImGui can need more than one to settle sizes after a change.
  void frames(DesktopApp& app, int n = 3) {
    for (int i = 0; i < n; ++i) {
      laid_out.items.clear();
      ImGui::NewFrame();
      ui::run_frame(app, fonts, false);
      ImGui::Render();
    }
  }
  template <typename Done>
  bool settle(DesktopApp& app, Done done, std::chrono::seconds limit = 10s) {
    // Frames are drawn while waiting because the app takes in its events as it draws; sleeping
    // alone would never make `done` true. The deadline turns a hang into a failed test.
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      frames(app, 1);
      std::this_thread::sleep_for(1ms);
    }
    // Two more frames, so that the laid-out items and the picture show the state just reached.
    frames(app, 2);
    return true;
  }
  std::optional<ui::LaidOut> item(ui::LaidOutKind kind, std::string_view label) const {
    // The label has to match exactly, including the spaces that pad a caption such as "  Start
    // tracking  ".
    for (const auto& i : laid_out.items)
      if (i.kind == kind && i.label == label) return i;
    return std::nullopt;
  }
  void click_button(DesktopApp& app, std::string_view caption) {
    // Drawn afresh so that the button's place is current; the click goes to its middle.
    frames(app, 2);
    const auto b = item(ui::LaidOutKind::Button, caption);
    ASSERT_TRUE(b) << "no button " << caption;
    click_at(ImVec2((b->min.x + b->max.x) / 2, (b->min.y + b->max.y) / 2), [&] { frames(app, 1); });
  }
  // Clicks the tab `tab` of the tab bar `bar` inside the window named like `window`.
  void click_tab(DesktopApp& app, std::string_view window, const char* bar, const char* tab) {
    frames(app, 2);
    const ImGuiWindow* w = window_named(window);
    ASSERT_NE(w, nullptr) << window;
    // The tab is found by its ImGui id, built from the window, the bar and the tab, so the names
    // must be those used when it was drawn.
    const auto at = hover_point(*w, {bar, tab}, [&] { frames(app, 1); });
    ASSERT_TRUE(at) << "no tab " << tab;
    click_at(*at, [&] { frames(app, 1); });
  }
  // Sends the samples from `first` on and waits until the window has shown the last.
  void fly(DesktopApp& app, const Flight& flight, std::size_t first, std::size_t end) {
    // `end` is not sent, and it must lie above `first`, since the sample before it is the one
    // waited for.
    for (std::size_t i = first; i < end; ++i) ASSERT_TRUE(f_.link->send_sample(flight.samples()[i]));
    const double last = flight.samples()[end - 1].t;
    // Comparing the times for equality works because the last sample's time comes back unchanged,
    // and because SetUp asked for a progress with every sample.
    ASSERT_TRUE(settle(app, [&] { return app.tracking.waits.sample_t == last; }))
        << "shown up to " << app.tracking.waits.sample_t.value_or(0) - flight.samples()[0].t << " s of "
        << last - flight.samples()[0].t << "; " << ::testing::PrintToString(app.tracking.log);
  }
  void save(const std::string& name) {
    // Paints what the last Render() left, so frames must have been drawn since the change to be
    // pictured.
    save_png(paint(*ImGui::GetDrawData()), std::filesystem::path(PELMORA_FRAME_SHOTS) / (name + ".png"));
  }
  std::vector<std::string> map_labels() const {
    std::vector<std::string> labels;
    for (const auto& i : laid_out.items)
      if (i.kind == ui::LaidOutKind::Map) labels.push_back(i.label);
    return labels;
  }

  TempFolder journal_{"pelmora-simbrief-journal-"};
  simbrief_standin::SimbriefStandin simbrief_;
  DesktopFixture f_;
};

TEST_F(SimbriefFrameTest, FliesTodaysFlightFromTheOfpAndHoldsItAgainstThePlanEverywhere) {
  DesktopApp& app = f_.make();
  app.start_pilot_check();
  // The list has to be in before SimBrief is asked, as the OFP is matched against today's flights.
  ASSERT_TRUE(settle(app, [&] { return app.flights.assignments.size() == 2 && !app.flights.busy; }));

  click_button(app, "Load from SimBrief");
  ASSERT_TRUE(settle(app, [&] { return app.form.ofp.has_value(); }));
  ASSERT_EQ(app.flights.selected, 1u) << "the Northolt hop of today is picked";
  EXPECT_EQ(app.form.flight_number, "NWV109");
  EXPECT_EQ(app.form.ofp_line,
            "From SimBrief OFP 171093551 of 2026-05-01 07:42 UTC: NWV109, 14 min planned.");
  save("simbrief-loaded-940x760");
  // The smaller window is the hard case: the loaded OFP adds to the form above the start button.
  ImGui::GetIO().DisplaySize = ImVec2(760, 600);
  frames(app);
  const auto start = item(ui::LaidOutKind::Button, "  Start tracking  ");
  ASSERT_TRUE(start);
  EXPECT_LE(start->max.y, 600.0f) << "the start stays in view under the longer form";
  save("simbrief-loaded-760x600");
  ImGui::GetIO().DisplaySize = ImVec2(940, 760);

  const Flight flight = heathrow_to_northolt();
  const auto& samples = flight.samples();
  click_button(app, "  Start tracking  ");
  ASSERT_TRUE(app.tracking.active);
  ASSERT_TRUE(app.tracking.ofp);
  ASSERT_TRUE(f_.link->wait_started());
  // The end of the cruise, its burn rate known for over a minute.
  std::size_t cruise_end = 1;
  // Looks for the first sample that sinks in the air, where the descent begins. The search starts
  // at 1, so stepping back below can't go under zero.
  while (cruise_end < samples.size() && !(samples[cruise_end].vs_fpm < 0 && !samples[cruise_end].on_ground))
    ++cruise_end;
  ASSERT_LT(cruise_end, samples.size());
  --cruise_end;
  fly(app, flight, 0, cruise_end);
  // The arrival airport comes separately from the samples. Once it is known, one more cruise
  // sample is sent so that the trip line is worked out with it.
  ASSERT_TRUE(settle(app, [&] { return app.tracking.route.arrival.has_value(); }));
  fly(app, flight, cruise_end, cruise_end + 1);
  EXPECT_NE(app.tracking.trip_line.find(" · Planned landing fuel 4,690 kg ("), std::string::npos)
      << app.tracking.trip_line;
  save("simbrief-now-cruise");
  click_tab(app, "##right", "##views", "Map");
  const auto labels = map_labels();
  EXPECT_NE(std::find(labels.begin(), labels.end(), "EGKK altn"), labels.end()) << "the alternate is marked";
  save("simbrief-map-cruise");

  // Parked, the flight is filed; what the simulator sends after that isn't shown.
  for (std::size_t i = cruise_end + 1; i < samples.size(); ++i) ASSERT_TRUE(f_.link->send_sample(samples[i]));
  ASSERT_TRUE(settle(app, [&] { return app.tracking.result.has_value(); }))
      << ::testing::PrintToString(app.tracking.log);
  ASSERT_EQ(app.tracking.plan_rows.size(), 5u);
  // A dash would mean a figure that was planned but not measured, or that could not be compared.
  for (const PlanRow& row : app.tracking.plan_rows) {
    SCOPED_TRACE(row.label);
    EXPECT_NE(row.flown, "–");
    EXPECT_NE(row.difference, "–");
  }
  EXPECT_EQ(app.tracking.plan_rows[0].planned, "0:14");
  EXPECT_EQ(app.tracking.plan_rows[2].label, "Landing fuel");
  EXPECT_EQ(app.tracking.plan_rows[2].flown, "4,880 kg");
  // 4,880 kg flown less the 4,690 kg planned.
  EXPECT_EQ(app.tracking.plan_rows[2].difference, "+190 kg");
  save("simbrief-filed-940x760");
  ImGui::GetIO().DisplaySize = ImVec2(760, 600);
  frames(app);
  save("simbrief-filed-760x600");
  click_tab(app, "##right", "##views", "Plan");
  save("simbrief-plan-760x600");
  ImGui::GetIO().DisplaySize = ImVec2(940, 760);
  EXPECT_FALSE(app.form.ofp) << "the OFP went with the flight";

  app.open_logbook();
  // Opening the logbook reads the flight back from the journal, so equal rows below show that the
  // OFP and the flown figures survived being stored.
  ASSERT_TRUE(app.logbook.flight);
  ASSERT_TRUE(app.logbook.flight->ofp) << "the journal kept the OFP with the flight";
  EXPECT_EQ(app.logbook.plan_rows, app.tracking.plan_rows) << "the logbook holds it against the same figures";
  EXPECT_EQ(app.logbook.plan_heading,
            "Planned against flown, SimBrief OFP 171093551 of 2026-05-01 07:42 UTC");
  frames(app);
  const auto logged_labels = map_labels();
  EXPECT_NE(std::find(logged_labels.begin(), logged_labels.end(), "EGKK altn"), logged_labels.end());
  save("simbrief-logbook-map");
  click_tab(app, "##logbook flight", "##logbook views", "Plan");
  save("simbrief-logbook-plan");
}

// A long haul across 180° planned in pounds: the planned route is one dashed line
// across the date line beside the flown track, in the logbook's map, and its plan
// in kilograms.
TEST_F(SimbriefFrameTest, ALongHaulAcrossTheDateLineInTheLogbook) {
  // No tracker runs in this test; the logbook's state is filled in by hand.
  DesktopApp& app = f_.make();
  const auto flights = simbrief_standin::standin_flights();
  // Passed through JSON text and read_ofp(), so the conversion from pounds is part of what is
  // tested.
  auto ofp = read_ofp(to_compact_json(simbrief_standin::ofp_v2(flights[1])));
  ASSERT_TRUE(ofp.has_value());
  const double off = 1'777'600'000;
  LogbookFlight flight;
  flight.entry = LogbookEntry{.local_id = 1,
                              .flight_id = 6,
                              .flight_number = "NWV6",
                              .departure = "RJTT",
                              .arrival = "KLAX",
                              .aircraft = "B77W N778NW",
                              .block_off = off,
                              .block_on = off + 10 * 3600 + 41 * 60,
                              .approved = true,
                              .score = 96};
  flight.airports = {RouteAirport{"RJTT", 35.552258, 139.779694},
                     RouteAirport{"KLAX", 33.942536, -118.408075}};
  // Flown a little north of the plan, and a little longer.
  const auto path = ui::great_circle({35.55, 139.78}, {33.94, -118.41}, 200);
  // The sine adds nothing at the start and 2 degrees of latitude halfway, then falls back to about
  // nothing. Steps of 190 s make about 38,000 s, which fits in the block time of 38,460 s. The
  // climb gains 3,500 ft a step up to 31,500, then the track is level at 36,000.
  for (std::size_t i = 0; i < path.size(); ++i) {
    const double north = 2.0 * std::sin(static_cast<double>(i) / 200.0 * 3.14159);
    flight.track.push_back(Position{.t = static_cast<std::int64_t>(off + i * 190.0),
                                    .lat = path[i].lat + north,
                                    .lon = path[i].lon,
                                    .alt_ft = i < 10 ? static_cast<std::int32_t>(i * 3500) : 36000,
                                    .phase = i < 10    ? "climb"
                                             : i > 190 ? "descent"
                                                       : "cruise"});
  }
  flight.fuel_at_block_off_kg = 106'000;
  flight.fuel_used_kg = 93'400;
  flight.ofp = *ofp;
  // Setting the flight alone would leave the rest empty, so the map track, heading and plan rows
  // are worked out here with the app's own functions.
  app.logbook.open = true;
  app.logbook.entries = {flight.entry};
  app.logbook.selected = 0;
  app.logbook.flight = flight;
  app.logbook.map_track = map_track_of(flight.track, std::nullopt);
  app.logbook.plan_heading = planned_against_heading(*ofp);
  // Comes after the fuel figures are set, since the flown side is taken from the flight as it
  // stands.
  app.logbook.plan_rows = plan_rows(*ofp, flown_figures(flight));
  frames(app);
  const auto labels = map_labels();
  // The alternate must still be marked on a map that reaches across the date line.
  EXPECT_NE(std::find(labels.begin(), labels.end(), "KONT altn"), labels.end());
  save("simbrief-logbook-pacific-map");
  click_tab(app, "##logbook flight", "##logbook views", "Plan");
  ASSERT_EQ(app.logbook.plan_rows.size(), 5u);
  // At 0.4536 kg to the pound this is about 206,500 lb; left unconverted, the row would show more
  // than twice the figure.
  EXPECT_EQ(app.logbook.plan_rows[1].planned, "93,667 kg") << "pounds planned, kilograms shown";
  EXPECT_EQ(app.logbook.plan_rows[2].planned, "12,315 kg");
  save("simbrief-logbook-pacific-plan");
}

}  // namespace
}  // namespace pelmora::test
