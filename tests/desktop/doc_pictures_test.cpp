// The pictures the README and docs/ show, drawn by the window's own frame from one
// flight at fixed data and a fixed clock: a picture in docs/screenshots that the
// frame no longer draws fails here, with the picture it draws now and the
// difference marked in build/screenshots/docs. `make screenshots` writes them anew
// (PELMORA_WRITE_DOC_PICTURES=1).
//
// The pictures are painted on the processor from ImGui's triangles, with the
// system's DejaVu fonts rasterised by ImGui: no GPU, no Mesa, no X server, so two
// machines with the same Debian packages paint the same pixels. The comparison
// still lets each channel differ a little and an edge lie one pixel over (the map's
// projection goes through libm's sine, whose last bit may differ between CPUs),
// never a changed text, colour or layout.
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <numbers>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "desktop_fixture.hpp"
#include "frame_context.hpp"
#include "frame_picture.hpp"
#include "pointer.hpp"
#include "ui/frame.hpp"
#include "ui/layout_probe.hpp"
#include "ui/map_projection.hpp"
#include "ui/theme.hpp"

namespace pelmora::test {
namespace {

namespace fs = std::filesystem;

// Channel steps a pixel may differ by and still be the same picture.
constexpr int channel_tolerance = 24;

// Latitude and longitude in degrees, north and east positive, so New York lies at -73.7781.
const AirportInfo heathrow{"EGLL", "London Heathrow", 51.4700, -0.4543};
const AirportInfo paris{"LFPG", "Paris Charles de Gaulle", 49.0097, 2.5479};
const AirportInfo new_york{"KJFK", "New York JFK", 40.6413, -73.7781};

// Block off at 13:40:00 UTC on 9 June 2026; the pictures are told in UTC.
constexpr double block_off_t = 1'781'012'400;
constexpr double minute = 60.0;
// 62 minutes is the landing minute of the Paris hop: its 70 minutes less the 8 that
// Hop::airborne_m takes off. Change one and the other must follow. Being a whole number of 5 s
// steps after block off (3720 s, 744 steps), it is met exactly by the loop in fly().
constexpr double touchdown_t = block_off_t + 62 * minute;

// The order counts: the scenes choose a flight by its position, 0 for the hop to Paris and 4 for
// New York, and the flown Hop has to match the one chosen.
AssignmentList todays_flights() {
  const auto leg = [](std::int32_t id, const char* dep, const char* arr, const char* arr_name,
                      const char* rank, const char* aircraft, const char* reg, double nm, std::int32_t pax,
                      bool here = true) {
    // The fleet id is ten times the flight's id, so flight 101 flies aircraft 1010, which is the
    // id draw() gives G-NWVA in the fleet.
    Assignment a{.id = id,
                 .fleet_id = id * 10,
                 .registration = reg,
                 .aircraft = aircraft,
                 .dep = dep,
                 .arr = arr,
                 .arr_name = std::string(arr_name),
                 .rank = rank,
                 .distance_nm = nm,
                 .pax = pax,
                 .here = here};
    // Fixed figures for the one flight that leaves from another airport, EGKK, while the pilot
    // stands at EGLL.
    if (!here) {
      a.away_nm = 22;
      a.fare = 66;
    }
    return a;
  };
  // Built apart from the list because leg() has no parameter for cargo; it carries no passengers
  // and gets its load afterwards.
  Assignment cargo =
      leg(104, "EGLL", "EDDF", "Frankfurt am Main", "Captain", "Boeing 777F", "G-NWVC", 353, 0);
  cargo.cargo_kg = 15'000;
  return AssignmentList{
      .day = "2026-06-09",
      .location = "EGLL",
      .assignments = {
          leg(101, "EGLL", "LFPG", "Paris Charles de Gaulle", "First Officer", "Airbus A320", "G-NWVA", 188,
              150),
          leg(102, "EGLL", "EGWU", "RAF Northolt", "First Officer", "Airbus A320", "G-NWVB", 5, 90),
          leg(103, "EGKK", "EHAM", "Amsterdam Schiphol", "First Officer", "Airbus A319", "G-NWVD", 197, 110,
              false),
          cargo,
          leg(105, "EGLL", "KJFK", "New York JFK", "Captain", "Boeing 777-300ER", "G-NWVE", 2999, 320)}};
}

// The pilot stands at EGLL, the same place todays_flights() and the fleet in draw() give; the
// three have to agree.
PilotInfo demo_pilot() {
  return PilotInfo{.id = 7,
                   .username = "demo",
                   .display_name = "Demo Pilot",
                   .balance_cr = 24'935,
                   .current_icao = "EGLL",
                   .airline = "Northwind Virtual"};
}

// The initial great-circle course from a to b in degrees. atan2 gives -180 to 180; adding 360 and
// taking the remainder brings that to 0 up to 360, so -90 (due west) becomes 270.
double bearing(GeoPoint a, GeoPoint b) {
  constexpr double r = std::numbers::pi / 180.0;
  const double dl = (b.lon - a.lon) * r;
  const double y = std::sin(dl) * std::cos(b.lat * r);
  const double x =
      std::cos(a.lat * r) * std::sin(b.lat * r) - std::sin(a.lat * r) * std::cos(b.lat * r) * std::cos(dl);
  return std::fmod(std::atan2(y, x) / r + 360.0, 360.0);
}

// One hop of about an hour: taxi out, climb to FL300, cruise, descent, landing and
// taxi in, `length` long in all; the figures of each moment.
struct Hop {
  AirportInfo from;
  AirportInfo to;
  // In seconds from block off to the end of the hop, while m() and the limits below count in
  // minutes.
  double length;
  double cruise_ft;
  double fuel_kg;
  // Burnt evenly from block off, on the ground too: the Paris hop starts with 6,200 kg and after
  // 4,200 s at 0.7 kg/s has 3,260 kg left.
  double burn_kg_s;

  double m(double t) const { return (t - block_off_t) / minute; }
  // The minute after block off at which the wheels touch, not the time spent in the air: 70
  // minutes long gives 62. The last 8 minutes hold the landing roll, the taxi in and half a minute
  // parked.
  double airborne_m() const { return length / minute - 8; }

  // For the 70 minute hop: taxi to minute 5, takeoff to 6, climb to 24, cruise to 40, descent to
  // 62, landed to 63, taxi in to 69.5, then arrived. The climb and descent have fixed lengths, so
  // a hop needs more than 54 minutes to have any cruise at all.
  Phase phase(double t) const {
    const double x = m(t);
    const double end = airborne_m();
    if (x < 5) return Phase::Taxi;
    if (x < 6) return Phase::Takeoff;
    if (x < 24) return Phase::Climb;
    if (x < end - 22) return Phase::Cruise;
    if (x < end) return Phase::Descent;
    if (x < end + 1) return Phase::Landed;
    if (x < end + 7.5) return Phase::TaxiIn;
    return Phase::Arrived;
  }
  // 80 ft stands for the ground at both ends, and progress() takes 80 or less as on the ground.
  // The climb starts at minute 5.5, halfway through the takeoff phase. The descent is a straight
  // line over 22 minutes: at minute 55 of the Paris hop, 30,000 * 7 / 22 gives about 9,545 ft.
  double altitude(double t) const {
    const double x = m(t);
    const double end = airborne_m();
    if (x < 5.5 || x >= end) return 80;
    if (x < 24) return std::min(cruise_ft, 80 + (x - 5.5) * 1650);
    if (x < end - 22) return cruise_ft;
    return std::max(80.0, cruise_ft * (end - x) / 22);
  }
  // Knots: 16 while taxiing, 0 once parked, 20 to 150 over the takeoff minute, 60 for the first
  // half minute after touchdown. In the air it grows with height up to 460, so 30,000 ft would
  // give 483 and is capped.
  double ground_speed(double t) const {
    const double x = m(t);
    const double end = airborne_m();
    if (x < 5 || x >= end + 0.5) return x >= end + 7.5 ? 0 : 16;
    if (x < 6) return 20 + (x - 5) * 130;
    if (x >= end) return 60;
    return std::min(460.0, 150 + altitude(t) / 90);
  }
  // How far along the great circle, from the runway's end to the other's.
  double along(double t) const {
    // Minute 5.5 to touchdown becomes 0 to 1 and is clamped, so the aircraft stays put while it
    // taxies. The curve on the next line starts and ends slowly and passes 0.5 at half time;
    // minute 31 of the Paris hop gives about 0.43.
    const double x = std::clamp((m(t) - 5.5) / (airborne_m() - 5.5), 0.0, 1.0);
    return x * x * (3 - 2 * x);
  }
  FlightProgress progress(double t) const {
    const auto path = ui::great_circle({from.lat, from.lon}, {to.lat, to.lon}, 400);
    // Capped at 398 because the heading below needs path[i + 1]: at the end of the flight 1.0 *
    // 399 would be the last of 400 points, with none after it. The aircraft moves from point to
    // point, with nothing interpolated between them.
    const auto i = std::min<std::size_t>(static_cast<std::size_t>(along(t) * 399), 398);
    FlightProgress p;
    p.phase = phase(t);
    // The vertical speeds are fixed per phase to go with the slopes in altitude(): 1,650 ft a
    // minute up, and 30,000 ft in 22 minutes is close to 1,350 down. Above 100 ft the indicated
    // airspeed follows the ground speed but stops at 290.
    p.sample = FlightSample{.t = t,
                            .lat = path[i].lat,
                            .lon = path[i].lon,
                            .alt_ft = altitude(t),
                            .gs_kts = ground_speed(t),
                            .ias_kts = altitude(t) > 100 ? std::min(ground_speed(t), 290.0) : ground_speed(t),
                            .vs_fpm = p.phase == Phase::Climb     ? 1650.0
                                      : p.phase == Phase::Descent ? -1350.0
                                                                  : 0.0,
                            .hdg = bearing(path[i], path[i + 1]),
                            .fuel_kg = fuel_kg - (t - block_off_t) * burn_kg_s,
                            .on_ground = altitude(t) <= 80};
    p.block_off = block_off_t;
    p.fuel_at_block_off = fuel_kg;
    // Present from the touchdown onwards. The 142 fpm and 1.18 G also stand in smooth_landing(),
    // in the log line of hop_events() and in the newest logbook entry, so a change here belongs in
    // all of them.
    if (t >= block_off_t + (airborne_m() * minute)) p.landing = Landing{.fpm = -142, .g = 1.18, .pitch = 4.1};
    return p;
  }
};

// 70 minutes, so airborne_m() gives 62 and the landing falls on touchdown_t.
const Hop to_paris{heathrow, paris, 70 * minute, 30'000, 6'200, 0.7};

// A touchdown at 142 fpm: 0.2 s samples from 10 s before to 5 s after.
TouchdownEvidence smooth_landing(double t0) {
  TouchdownEvidence ev;
  // Counted in whole steps, so that i = 0 gives a dt of exactly 0 and the contact sample falls on
  // t0; adding up 0.2 would drift. It makes 76 samples.
  for (int i = -50; i <= 25; ++i) {
    const double dt = i * 0.2;
    const bool ground = dt >= 0.0;
    // A steady 720 fpm down until 6 s before contact, then a flare that takes off 96 fpm each
    // second: 0.2 s before contact it is down to about 163 fpm. From contact on it is 0, so the
    // 142 fpm stands in the touchdown record and not in a sample.
    const double vs = ground ? 0.0 : dt < -6.0 ? -720.0 : -720.0 + (dt + 6.0) * 96.0;
    // 9 ft a second above the 80 ft ground puts the first sample at 170 ft. The 1.18 G lasts for
    // the three samples at 0, 0.2 and 0.4 s.
    ev.samples.push_back(EvidenceSample{.t = t0 + dt,
                                        .alt_ft = ground ? 80.0 : 80.0 - dt * 9.0,
                                        .vs_fpm = vs,
                                        .ias_kts = 136.0 - (ground ? dt * 3.0 : dt * 0.4),
                                        .gs_kts = 132.0 - (ground ? dt * 3.0 : dt * 0.4),
                                        .pitch = dt < -6.0 ? 2.4 : 4.1,
                                        .g = ground && dt < 0.5     ? 1.18
                                             : dt > -6.0 && !ground ? 1.04
                                                                    : 1.0,
                                        .on_ground = ground});
  }
  ev.touchdowns = {Touchdown{.t = t0, .vs_fpm = -142, .g = 1.18}};
  ev.scored = 0;
  ev.scored_by = ScoredBy::AtContact;
  return ev;
}

// What the tracker tells the window as the flight goes, each at its sample's time,
// in the words the session and the link use.
std::vector<std::pair<double, TrackerEvent>> hop_events(const Hop& hop) {
  using namespace tracker_event;
  // Kept in order of time, which fly() relies on: it stops at the first event later than the
  // moment it has reached.
  std::vector<std::pair<double, TrackerEvent>> events{
      {block_off_t - 95, Log{"Flight #412 started: " + hop.from.icao + " to " + hop.to.icao + "."}},
      {block_off_t - 95, SimStatus{"Looking for X-Plane at 127.0.0.1:49000…"}},
      {block_off_t - 94, SimStatus{"Connected to X-Plane."}},
      {block_off_t, Log{"Pushback/taxi: block off."}},
      {block_off_t, Log{"Phase: taxi"}}};
  // Starts at taxi because the list above already tells that phase; otherwise it would be logged
  // twice at block off.
  Phase last = Phase::Taxi;
  for (double t = block_off_t; t <= block_off_t + hop.length; t += 5) {
    const Phase now = hop.phase(t);
    // The touchdown and parking lines go in ahead of the phase line of the same moment, and come
    // out in that order in the log. Comparing with the last phase makes each of them appear once.
    if (now == Phase::Landed && last != now) events.emplace_back(t, Log{"Touchdown: 142 fpm, 1.18 G."});
    if (now == Phase::Arrived && last != now) events.emplace_back(t, Log{"Parked: block on."});
    if (now != last) events.emplace_back(t, Log{"Phase: " + std::string(phase_name(now))});
    last = now;
  }
  return events;
}

// Named ahead because the two types need each other: DocPictures declares functions over Scene,
// and a Scene's step takes a DocPictures.
struct Scene;

class DocPictures : public ::testing::Test, protected FrameContext {
 public:
  // Called by the test runner and again by the picture test for each scene, so nothing here may
  // depend on being run once.
  void SetUp() override {
    // The log's times and the arrival time are told in UTC, whatever the machine's zone.
    setenv("TZ", "UTC", 1);
    // Makes the C library read TZ again; setenv alone need not change a zone it has already taken
    // up.
    tzset();
    ImGui::StyleColorsLight();
    ui::apply_style(false, 1.0f);
  }
  // The style may have been left dark by the scene drawn last, so it is put back for whatever runs
  // next.
  void TearDown() override { ui::apply_style(false, 1.0f); }

  void frames(DesktopApp& app, int n = 3) {
    for (int i = 0; i < n; ++i) {
      // Emptied before each frame so the list holds the widgets of the latest frame only; button()
      // takes its positions from it.
      laid_out.items.clear();
      ImGui::NewFrame();
      ui::run_frame(app, fonts, false);
      ImGui::Render();
    }
  }
  // Clicks the widget `label` under the id path of the first window whose name holds
  // `window`, found by moving the pointer over that window; then moves the pointer away.
  void click(DesktopApp& app, std::string_view window, std::initializer_list<const char*> path) {
    // The window has to have been laid out before it can be found by name, and its widgets must be
    // where they will be when clicked.
    frames(app, 2);
    const ImGuiWindow* found = window_named(window);
    ASSERT_NE(found, nullptr) << window;
    const auto at = hover_point(*found, path, [&] { frames(app, 1); });
    // The last element of the path is the widget's own label. A failed ASSERT leaves this function
    // only, so the scene that called it carries on.
    ASSERT_TRUE(at) << "nothing to click at " << *(path.end() - 1);
    click_at(*at, [&] { frames(app, 1); });
    frames(app, 2);
  }
  void tab(DesktopApp& app, const char* name) { click(app, "##right", {"##views", name}); }
  // Looks the caption up among the widgets the frame reported, by exact text and first match, and
  // clicks its middle. No window name or id path is needed, unlike click().
  void button(DesktopApp& app, const char* caption) {
    frames(app, 2);
    for (const auto& item : laid_out.items) {
      if (item.kind != ui::LaidOutKind::Button || item.label != caption) continue;
      // The point is worked out before any frame runs. Each frame empties the list this loop walks
      // over, so `item` must not be touched after the click, and the return below has to end the
      // loop.
      click_at(ImVec2((item.min.x + item.max.x) / 2, (item.min.y + item.max.y) / 2), [&] { frames(app, 1); });
      frames(app, 2);
      return;
    }
    FAIL() << "no button " << caption;
  }

  // Runs frames, which handle the site jobs' answers, until `done` holds.
  template <typename Done>
  void settle(DesktopApp& app, Done done) {
    // A limit on the whole wait, so a site job that never answers fails the test and does not hang
    // it.
    const auto deadline = std::chrono::steady_clock::now() + answer_limit;
    while (!done()) {
      ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the site jobs never answered";
      frames(app, 1);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  // Signed in with today's flights, `picked` chosen and the fleet there loaded.
  void sign_in(DesktopFixture& f, std::size_t picked) {
    DesktopApp& app = *f.app;
    // The check for a filled list matters besides the busy flags, which may both be down before
    // the jobs have begun.
    settle(app,
           [&] { return !app.account.pilot_busy && !app.flights.busy && !app.flights.assignments.empty(); });
    app.pick_assignment(picked);
    settle(app, [&] { return !app.form.fleet.empty(); });
    // Goes with flight #412 in the log, the filed report and the logbook's NWV412.
    app.form.flight_number = "NWV412";
  }
  // The hop flown up to `until`, with the log and the clock keeping time with it.
  void fly(DesktopApp& app, const Hop& hop, double until, std::optional<Downtime> down = std::nullopt) {
    // The window is put into tracking by hand, with no tracker started: what it hears comes from
    // hop_events() and Hop::progress(), handed to the same handle() that takes a real tracker's
    // updates.
    app.tracking.active = app.tracking.can_file = true;
    app.tracking.route = TrackedRoute{hop.from, hop.to};
    auto events = hop_events(hop);
    std::size_t next = 0;
    // Tells each event up to t once, with the clock set to the event's own time first, since the
    // window asks that clock when it stamps a log line.
    const auto say_until = [&](double t) {
      for (; next < events.size() && events[next].first <= t; ++next) {
        clock = static_cast<std::time_t>(events[next].first);
        app.handle(TrackerUpdate{0, events[next].second});
      }
    };
    // Takes in the start and the simulator's connection, 95 and 94 s before block off, but leaves
    // block off itself to the loop.
    say_until(block_off_t - 90);
    for (double t = block_off_t; t <= until; t += 5) {
      if (down && t > down->from && t < down->to) {
        // Events that fall into the gap are passed over untold, as nobody was listening; without
        // this they would all come out at once after the resume. The samples at both ends of the
        // gap are kept.
        for (; next < events.size() && events[next].first <= t; ++next) {
        }
        continue;
      }
      if (down && t >= down->to) {
        // The window was closed in the cruise and opened again: the flight resumed
        // from the journal, as "Resume tracking" does.
        clock = static_cast<std::time_t>(t);
        // The texts are fixed, so a gap has to be 7 minutes long and belong to the hop to Paris.
        app.push_log("Resuming flight #412: EGLL to LFPG, 161 track points kept.");
        app.handle(TrackerUpdate{0, tracker_event::Log{"Resumed after 7 min."}});
        // Hands the profile drawn so far back to itself together with the time the gap began.
        // `down` is cleared only afterwards, because its start is read here, and clearing it makes
        // the resume happen once.
        app.tracking.profile.start_from(app.tracking.profile.profile(), down->from);
        down.reset();
      }
      say_until(t);
      clock = static_cast<std::time_t>(t);
      app.handle(TrackerUpdate{0, tracker_event::Progress{hop.progress(t)}});
      if (t == touchdown_t)
        app.handle(TrackerUpdate{0, tracker_event::Touchdowns{smooth_landing(touchdown_t)}});
    }
  }

  // The logbook of the last days, today's hop to Paris selected, as the journal
  // gives it to the window.
  void open_logbook(DesktopApp& app) {
    // Takes block off in seconds and the block time in hours; the report is filed 5 minutes after
    // block on. Id 12 becomes flight 412 and NWV412. The reason for a refusal names 684 fpm, so it
    // fits only an entry with that landing.
    const auto entry = [](std::int64_t id, const char* dep, const char* arr, double off, double hours,
                          std::int32_t fpm, double g, bool approved) {
      return LogbookEntry{.local_id = id,
                          .flight_id = static_cast<std::int32_t>(400 + id),
                          .site = "https://northwind.example/",
                          .filed_at = off + hours * 3600 + 300,
                          .flight_number = "NWV" + std::to_string(400 + id),
                          .departure = dep,
                          .arrival = arr,
                          .aircraft = "Airbus A320 G-NWVA",
                          .block_off = off,
                          .block_on = off + hours * 3600,
                          .distance_nm = 188,
                          .landing_fpm = fpm,
                          .landing_g = g,
                          .approved = approved,
                          .reasons = approved
                                         ? std::vector<std::string>{}
                                         : std::vector<std::string>{"Landing rate 684 fpm is harder than "
                                                                    "the airline allows (600 fpm)."},
                          .score = approved ? 100 : 40,
                          .revenue_cr = approved ? 1'265.0 : 0.0,
                          .report_url = "https://northwind.example/flights/" + std::to_string(400 + id)};
    };
    const double day = 86'400;
    app.logbook.open = true;
    app.logbook.entries = {entry(12, "EGLL", "LFPG", block_off_t, 70.0 / 60, -142, 1.18, true),
                           entry(11, "LFPG", "EGLL", block_off_t - day + 3600, 1.2, -684, 1.52, false),
                           entry(10, "EGLL", "LFPG", block_off_t - day - 4 * 3600, 1.15, -215, 1.24, true),
                           entry(9, "EGKK", "EGLL", block_off_t - 3 * day, 0.6, -98, 1.09, true)};
    // Worked out by hand from the four entries: 1.17 + 1.2 + 1.15 + 0.6 hours is 4.12, and 142,
    // 684, 215 and 98 fpm average 284.75. Change an entry and these change too.
    app.logbook.totals = LogbookTotals{.flights = 4, .block_hours = 4.12, .average_landing_fpm = -285};
    app.logbook.selected = 0;
    std::vector<Position> track;
    // A point every 30 s, both ends included, makes 141 for the 70 minutes; takeoff and touchdown
    // each fall on one. The casts below cut off fractions.
    for (double t = block_off_t; t <= block_off_t + to_paris.length; t += 30) {
      const FlightProgress p = to_paris.progress(t);
      track.push_back(Position{.t = static_cast<std::int64_t>(t),
                               .lat = p.sample.lat,
                               .lon = p.sample.lon,
                               .alt_ft = static_cast<std::int32_t>(p.sample.alt_ft),
                               .gs_kts = static_cast<std::int32_t>(p.sample.gs_kts),
                               .hdg = static_cast<std::int32_t>(p.sample.hdg),
                               .phase = std::string(phase_name(p.phase)),
                               .on_ground = p.sample.on_ground});
    }
    // The details belong to the entry selected above, so both have to name the same one.
    app.logbook.flight =
        LogbookFlight{.entry = app.logbook.entries[0],
                      .track = track,
                      .evidence = smooth_landing(touchdown_t),
                      .airports = RouteAirports{RouteAirport{heathrow.icao, heathrow.lat, heathrow.lon},
                                                RouteAirport{paris.icao, paris.lat, paris.lon}}};
    // Takeoff is minute 5.5, where Hop::altitude leaves the ground, so the mark sits at the foot
    // of the climb.
    app.logbook.profile = profile_of_track(track, ProfileMarks{.block_off = block_off_t,
                                                               .takeoff = block_off_t + 5.5 * minute,
                                                               .touchdown = touchdown_t,
                                                               .block_on = block_off_t + to_paris.length});
    app.logbook.map_track = map_track_of(track, touchdown_t);
  }

  // What the window's `now` reads, through the function draw() sets. It is not set back between
  // the scenes of one test: fly() starts it again before block off, and a scene that does not fly
  // keeps the time the one before it left.
  std::time_t clock = static_cast<std::time_t>(block_off_t);

 protected:
  static std::vector<Scene> scenes();
  void draw(const Scene& scene);
};

// The name is also the picture's file name without .png. `size` is the display the window is drawn
// on, and `set` takes the freshly opened window to the state to show.
struct Scene {
  std::string name;
  ImVec2 size;
  std::function<void(DocPictures&, DesktopFixture&)> set;
};

fs::path docs_dir() {
  return fs::path(PELMORA_SOURCE_DIR) / "docs";
}

// Only the exact value 1 turns writing on; unset or anything else compares.
bool writing() {
  const char* write = std::getenv("PELMORA_WRITE_DOC_PICTURES");
  return write && std::string_view(write) == "1";
}

std::vector<Scene> DocPictures::scenes() {
  const ImVec2 window(1024, 720);
  // The score and earnings repeat what the "Report filed" log line of the "filed" scene says.
  const auto approved = FinishResult{.flight_id = 412,
                                     .approved = true,
                                     .score = 100,
                                     .revenue_cr = 1'265,
                                     .distance_nm = 188,
                                     .bonus_cr = 253,
                                     .report_url = "http://127.0.0.1:8080/flights/412"};
  return {
      {"tracking", window,
       [](DocPictures& t, DesktopFixture& f) {
         t.sign_in(f, 0);
         t.fly(*f.app, to_paris, block_off_t + 31 * minute);
         t.tab(*f.app, "Map");
       }},
      {"dark", window,
       [](DocPictures& t, DesktopFixture& f) {
         f.app->preferences.theme = ThemeChoice::Dark;
         // SetUp has applied the light style, so the dark one is applied here besides the
         // preference; the next scene's SetUp puts light back.
         ui::apply_style(true, 1.0f);
         t.sign_in(f, 0);
       }},
      {"live-warning", window,
       [](DocPictures& t, DesktopFixture& f) {
         t.sign_in(f, 0);
         t.fly(*f.app, to_paris, block_off_t + 55 * minute);
         // Down through 10,000 ft at 288 kt for a while.
         FlightProgress p = to_paris.progress(block_off_t + 55 * minute);
         // The model would give about 256 kt at this height, 9,545 ft, so the speed is set by
         // hand. Three samples 5 s apart bring the counter to 15 s.
         p.sample.ias_kts = 288;
         p.sample.gs_kts = 301;
         for (int i = 1; i <= 3; ++i) {
           p.sample.t += 5;
           p.counters.speed_below_10k_acc += 5;
           f.app->handle(TrackerUpdate{0, tracker_event::Progress{p}});
         }
       }},
      {"landing", window,
       [](DocPictures& t, DesktopFixture& f) {
         t.sign_in(f, 0);
         // 20 s after touchdown is still within the minute of the landed phase.
         t.fly(*f.app, to_paris, touchdown_t + 20);
       }},
      {"profile", window,
       [](DocPictures& t, DesktopFixture& f) {
         t.sign_in(f, 0);
         // The gap from minute 29 to 36 lies inside the cruise, which runs from 24 to 40, so no
         // phase change is lost in it. The flight ends at minute 68, taxiing in.
         t.fly(*f.app, to_paris, touchdown_t + 6 * minute,
               Downtime{.from = block_off_t + 29 * minute, .to = block_off_t + 36 * minute});
         t.tab(*f.app, "Profile");
       }},
      {"status-strip", window,
       [](DocPictures& t, DesktopFixture& f) {
         t.sign_in(f, 0);
         // Flown to the very end, so the aircraft is parked and its block on is logged before the
         // filing is refused.
         t.fly(*f.app, to_paris, block_off_t + to_paris.length);
         f.app->handle(
             TrackerUpdate{0, tracker_event::Log{"Filing failed: Maintenance until 15:00 UTC. Nothing is "
                                                 "lost: it is filed again by itself once parked, or "
                                                 "when you file again."}});
         // The refusal comes first and the wait for the next try after it, the order in which a
         // failed filing would be told.
         f.app->handle(TrackerUpdate{
             0, tracker_event::Filed{std::unexpected(SiteError{"Maintenance until 15:00 UTC.", 503})}});
         f.app->handle(TrackerUpdate{0, tracker_event::FilingWait{12.0}});
       }},
      {"filed", window,
       [approved](DocPictures& t, DesktopFixture& f) {
         // `approved` is captured by copy because the scenes are run after scenes() has returned.
         t.sign_in(f, 0);
         t.fly(*f.app, to_paris, block_off_t + to_paris.length);
         f.app->handle(TrackerUpdate{0, tracker_event::Log{"Report filed: score 100, earned 1,265 Cr."}});
         f.app->handle(TrackerUpdate{0, tracker_event::Filed{approved}});
         t.tab(*f.app, "Log");
       }},
      {"compact", ImVec2(420, 330),
       [](DocPictures& t, DesktopFixture& f) {
         t.sign_in(f, 0);
         t.fly(*f.app, to_paris, block_off_t + 31 * minute);
         t.button(*f.app, "Compact view");
       }},
      {"map", window,
       [](DocPictures& t, DesktopFixture& f) {
         t.sign_in(f, 4);
         // Four hours into eight is in the cruise and just about halfway along the great circle.
         t.fly(*f.app, Hop{heathrow, new_york, 8 * 60 * minute, 37'000, 96'000, 2.4},
               block_off_t + 4 * 60 * minute);
         t.tab(*f.app, "Map");
       }},
      {"logbook", window, [](DocPictures& t, DesktopFixture& f) { t.open_logbook(*f.app); }},
      {"unfinished-flight", window,
       [](DocPictures& t, DesktopFixture& f) {
         t.sign_in(f, 0);
         // 161 points is also the number the resume line in fly() gives.
         f.app->dialog = dialog::UnfinishedFlight{
             .local_id = 3, .flight_id = 412, .dep = "EGLL", .arr = "LFPG", .points = 161};
       }},
  };
}

// The window as it opens on a pilot's computer: the site and key kept from the last
// time, so it signs in at once, and the site's answers today's.
void DocPictures::draw(const Scene& scene) {
  // Set before the first frame, which lays the window out for this size.
  ImGui::GetIO().DisplaySize = scene.size;
  DesktopFixture f(Settings{.SiteUrl = "https://northwind.example/",
                            .ApiKey = "demo-key",
                            .Simulator = SimChoice::XPlane,
                            .XPlaneHost = "127.0.0.1"});
  // The answers are in place before make(), because the window's jobs may ask for them on their
  // own threads as soon as it exists.
  f.site->pilot = demo_pilot();
  f.site->assignments = todays_flights();
  f.site->fleet =
      FleetList{.at = "EGLL",
                .aircraft = {{.id = 1010, .registration = "G-NWVA", .type = "A320", .icao = "EGLL"},
                             {.id = 1020, .registration = "G-NWVB", .type = "A320", .icao = "EGLL"}}};
  // Has to come before make(), which copies `now` into the window's services; setting it later
  // would have no effect.
  f.now = [this] { return clock; };
  f.make();
  frames(*f.app);
  scene.set(*this, f);
  // A few more frames let the layout settle after the scene's last change, and the last of them is
  // the one painted.
  frames(*f.app, 4);
}

}  // namespace

TEST_F(DocPictures, EachPictureTheDocsShowIsOneTheWindowDraws) {
  const fs::path made = fs::path(PELMORA_FRAME_SHOTS).parent_path() / "docs";
  for (const Scene& scene : scenes()) {
    SCOPED_TRACE(scene.name);
    // Each scene starts anew, and SetUp follows to bring the style back to light after a scene
    // that changed it.
    reopen();
    SetUp();
    draw(scene);
    // The window is gone by now, but ImGui keeps the last frame's draw data until the next
    // NewFrame, so it has to be painted before another frame begins.
    const Picture now = paint(*ImGui::GetDrawData());
    const fs::path shown = docs_dir() / "screenshots" / (scene.name + ".png");
    if (writing()) {
      EXPECT_TRUE(save_png(now, shown));
      continue;
    }
    // Saved before the comparison, so the picture drawn now can be looked at even when the one in
    // docs is missing or differs.
    ASSERT_TRUE(save_png(now, made / (scene.name + ".png")));
    const auto before = load_png(shown);
    ASSERT_TRUE(before) << shown << " is missing: make screenshots";
    const auto difference = compare(now, *before, channel_tolerance);
    if (difference.unexplained > 0) save_png(difference.marks, made / (scene.name + "-difference.png"));
    // EXPECT and not ASSERT, so one changed picture does not keep the remaining scenes from being
    // compared.
    EXPECT_EQ(difference.unexplained, 0u) << shown << " is no longer what the window draws: see "
                                          << made / scene.name << "{,-difference}.png, and make screenshots";
  }
}

// Every picture the pages show is one drawn above, and every file in
// docs/screenshots is shown: none made by hand, none left over.
TEST_F(DocPictures, ThePagesShowOnlyPicturesTheWindowDraws) {
  std::set<std::string> drawn;
  // Only the names are used; no scene is run or drawn here.
  for (const Scene& scene : scenes()) drawn.insert(scene.name + ".png");
  std::set<std::string> shown;
  std::vector<fs::path> pages{fs::path(PELMORA_SOURCE_DIR) / "README.md"};
  // Looks at the pages directly in docs/, not in folders below it.
  for (const auto& entry : fs::directory_iterator(docs_dir()))
    if (entry.path().extension() == ".md") pages.push_back(entry.path());
  // Matches the path wherever it stands in the text, in Markdown or HTML alike; the group holds
  // the bare file name, which is compared with the scenes' names.
  const std::regex picture(R"(screenshots/([A-Za-z0-9_.-]+\.png))");
  for (const fs::path& page : pages) {
    std::ifstream in(page);
    std::stringstream text;
    text << in.rdbuf();
    // Kept in a variable because the regex iterator points into the string and would dangle over a
    // temporary.
    const std::string s = text.str();
    for (auto it = std::sregex_iterator(s.begin(), s.end(), picture); it != std::sregex_iterator(); ++it) {
      EXPECT_TRUE(drawn.contains((*it)[1].str()))
          << page.filename() << " shows " << (*it)[1] << ", drawn by no scene";
      shown.insert((*it)[1].str());
    }
  }
  // Goes over whatever lies in the folder, not just .png files, so a stray file of another kind
  // fails as well.
  for (const auto& entry : fs::directory_iterator(docs_dir() / "screenshots")) {
    const std::string name = entry.path().filename().string();
    EXPECT_TRUE(drawn.contains(name)) << name << " in docs/screenshots is drawn by no scene";
    EXPECT_TRUE(shown.contains(name)) << name << " in docs/screenshots is shown by no page";
  }
}

}  // namespace pelmora::test
