// The tracking panel without a window: the texts of the "Now" box, what every
// tracker event does to the window's state, and whole flights started from the
// window with the real tracker, a scripted site and a scripted simulator link.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "desktop_fixture.hpp"
#include "platform/local_time.hpp"
#include "platform/shell_open.hpp"
#include "ui/app/tracking_texts.hpp"

namespace pelmora::test {
namespace {

using ::testing::ElementsAre;
using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::UnorderedElementsAre;
namespace ev = tracker_event;

FlightProgress progress_at(double alt, double gs, double ias, double vs) {
  FlightProgress p;
  p.sample.alt_ft = alt;
  p.sample.gs_kts = gs;
  p.sample.ias_kts = ias;
  p.sample.vs_fpm = vs;
  return p;
}

TEST(NowBox, FiguresText) {
  const std::string four = "Alt      1,235 ft\nGS           0 kt\nIAS          0 kt\nV/S       -712 fpm";
  struct Case {
    std::string_view name;
    FlightProgress progress;
    std::string text;
  };
  auto with = [](auto change) {
    FlightProgress p = progress_at(1234.5, 0, 0, -712.4);
    change(p);
    return p;
  };
  const Case cases[] = {
      {"four lines, right-aligned in nine characters", progress_at(1234.5, 0, 0, -712.4), four},
      {"halves away from zero, wide values unpadded", progress_at(2.5, 451.5, -0.5, 123456789012.0),
       "Alt          3 ft\nGS         452 kt\nIAS         -1 kt\nV/S  123,456,789,012 fpm"},
      {"landing", with([](FlightProgress& p) { p.landing = Landing{.fpm = -184, .g = 1.234}; }),
       four + "\nLanding  184 fpm  1.23 G"},
      {"a landing at zero fpm", with([](FlightProgress& p) { p.landing = Landing{.fpm = 0, .g = 1.0}; }),
       four + "\nLanding  0 fpm  1.00 G"},
      {"slew at real time", with([](FlightProgress& p) { p.counters.slew_used = true; }),
       four + "\n⚠ slew used "},
      {"sim rate", with([](FlightProgress& p) {
         p.counters.max_sim_rate = 2.0;
         p.counters.time_skipped_seconds = 125;
       }),
       four + "\n⚠ sim rate up to 2x, 2 min skipped (costs points)"},
      {"slew and a fractional rate", with([](FlightProgress& p) {
         p.counters.slew_used = true;
         p.counters.max_sim_rate = 1.5;
         p.counters.time_skipped_seconds = 59;
       }),
       four + "\n⚠ slew used sim rate up to 1.5x, 0 min skipped (costs points)"},
      {"real time is no warning", with([](FlightProgress& p) { p.counters.max_sim_rate = 1.0; }), four},
      {"away", with([](FlightProgress& p) { p.away_from = "EGLL"; }), four + "\n⚠ Not at EGLL"},
      {"everything, in order", with([](FlightProgress& p) {
         p.landing = Landing{.fpm = -60, .g = 1.005};
         p.counters.max_sim_rate = 4.0;
         p.counters.time_skipped_seconds = 600;
         p.away_from = "EGKK";
       }),
       four + "\nLanding  60 fpm  1.00 G\n⚠ sim rate up to 4x, 10 min skipped (costs points)\n⚠ Not at EGKK"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(figures_text(c.progress), c.text);
  }
}

TEST(NowBox, TripFiguresText) {
  const AirportInfo heathrow{.icao = "EGLL", .lat = 51.4775, .lon = -0.4614};
  const AirportInfo northolt{.icao = "EGWU", .lat = 51.5530, .lon = -0.4182};
  const TrackedRoute route{heathrow, northolt};
  struct Case {
    std::string_view name;
    FlightProgress progress;
    TrackedRoute route;
    std::string text;
  };
  const auto at = [](double t, double lat, double lon, double hdg, double fuel) {
    FlightProgress p;
    p.sample.t = t;
    p.sample.lat = lat;
    p.sample.lon = lon;
    p.sample.hdg = hdg;
    p.sample.fuel_kg = fuel;
    return p;
  };
  const auto off_blocks = [](FlightProgress p, double block_off, double fuel) {
    p.block_off = block_off;
    p.fuel_at_block_off = fuel;
    return p;
  };
  const Case cases[] = {
      {"at the gate: no block time, no airports yet",
       at(1000, 51.4775, -0.4614, 89.6, 5000),
       {},
       "Block        –\nFlown        – nm\nTo go        – nm\nHdg         90 °T\nBurn         – kg"},
      {"half way, 1 h 05 min after block off",
       off_blocks(at(4900, 51.5153, -0.4398, 359.6, 4200), 1000, 5000), route,
       "Block     1:05\nFlown        2 nm\nTo go        2 nm\nHdg          0 °T\nBurn       800 kg"},
      {"a long flight and fuel taken on",
       off_blocks(at(1000 + 11 * 3600 + 59, 40.6, -73.8, -90, 9000), 1000, 8000), route,
       "Block    11:00\nFlown    2,993 nm\nTo go    2,993 nm\nHdg        270 °T\nBurn         0 kg"},
      {"a broken sample", off_blocks(at(NAN, NAN, NAN, NAN, 0), 1000, 5000), route,
       "Block        –\nFlown        – nm\nTo go        – nm\nHdg          – °T\nBurn     5,000 kg"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(trip_figures_text(c.progress, c.route), c.text);
  }
}

TEST(NowBox, ResultText) {
  struct Case {
    std::string_view name;
    FinishResult result;
    std::string text;
  };
  const Case cases[] = {
      {"approved", {.approved = true, .revenue_cr = 1234, .bonus_cr = 0}, "APPROVED · 1,234 Cr"},
      {"with bonus",
       {.approved = true, .revenue_cr = 1500.4, .bonus_cr = 300.5},
       "APPROVED · 1,500 Cr (incl. 301 bonus)"},
      {"not approved", {.approved = false, .revenue_cr = 99, .bonus_cr = 10}, "NOT APPROVED"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(filed_result_text(c.result), c.text);
  }
}

TEST(NowBox, HeadlineIsThePhaseInCapitals) {
  EXPECT_EQ(phase_headline(Phase::TaxiIn), "TAXI IN");
  EXPECT_EQ(phase_headline(Phase::Cruise), "CRUISE");
}

TEST(Report, AddressJoiningAndOpening) {
  struct Case {
    std::string_view name;
    std::string site;
    std::string report;
    std::string opened;
  };
  const Case cases[] = {
      {"absolute https", "https://va.example", "https://cdn.example/r/1", "https://cdn.example/r/1"},
      {"absolute http", "https://va.example", "http://va.example/r/1", "http://va.example/r/1"},
      {"leading slash, site with slash and space", " https://va.example/ ", "/flights/7",
       "https://va.example/flights/7"},
      {"several slashes each side", "https://va.example//", "//flights/7", "https://va.example/flights/7"},
      {"empty report URL", "https://va.example", "", "https://va.example/"},
      {"letter case decides what is absolute", "https://va.example", "HTTPS://x.example/1",
       "https://va.example/HTTPS://x.example/1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    DesktopFixture f;
    DesktopApp& app = f.make();
    app.account.site_address = c.site;
    app.tracking.report_url = c.report;
    app.open_report();
    EXPECT_THAT(f.opened, ElementsAre(c.opened));
  }
}

TEST(Report, OnlyWebAddressesReachTheSystem) {
  struct Case {
    std::string_view url;
    bool web;
  };
  const Case cases[] = {
      {"https://va.example/flights/7", true},
      {"http://127.0.0.1:8080/r", true},
      {"HTTPS://va.example/", false},
      {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},
      {"/flights/7", false},
      {"", false},
      {"https://va.example/\n--help", false},
      {std::string_view("https://va.example/\0x", 20), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    EXPECT_EQ(is_web_address(c.url), c.web);
    // A refused address comes back at once; no program is started for it.
    if (!c.web) {
      EXPECT_FALSE(shell_open(c.url));
    }
  }
}

// A flight in progress as far as the window is concerned, without a tracker.
struct TrackingState {
  DesktopFixture f;
  DesktopApp& app = f.make();
  Receiver<TrackerCommand> commands_rx;

  TrackingState() {
    auto [tx, rx] = make_channel<TrackerCommand>();
    app.commands = std::move(tx);
    commands_rx = std::move(rx);
    app.tracking.active = app.tracking.can_file = true;
    app.tracking.headline = "CRUISE";
    app.account.site_address = "https://va.example";
  }
  // No tracker was started, so events of tracker number 0 are the current one's.
  void send(TrackerEvent event) { app.handle(TrackerUpdate{0, std::move(event)}); }
};

TEST(TrackerEvents, EffectOfEveryEvent) {
  FinishResult filed = test_support::FakeSiteApi::approved_result(7);
  filed.bonus_cr = 250;
  filed.report_url = "/flights/7";
  FlightProgress progress = progress_at(3000, 250, 240, 1500);
  progress.phase = Phase::Climb;

  struct Case {
    std::string_view name;
    TrackerEvent event;
    bool tracking;
    bool can_file;
    std::string headline;
    std::vector<std::string> log;  // line endings
    std::optional<std::pair<std::string, std::string>> notice;
  };
  const Case cases[] = {
      {"log", ev::Log{"Phase: climb"}, true, true, "CRUISE", {"  Phase: climb"}, {}},
      {"sim status",
       ev::SimStatus{"Connected to X-Plane"},
       true,
       true,
       "CRUISE",
       {"  Connected to X-Plane"},
       {}},
      {"aircraft title", ev::AircraftTitle{"Cessna 172"}, true, true, "CRUISE", {}, {}},
      {"progress", ev::Progress{progress}, true, true, "CLIMB", {}, {}},
      {"departure warning",
       ev::DepartureWarning{"You are 40 nm from EGLL."},
       true,
       true,
       "CRUISE",
       {},
       std::pair{std::string("Wrong airport?"), std::string("You are 40 nm from EGLL.")}},
      {"started", ev::Started{7}, true, true, "CRUISE", {}, {}},
      {"start failed",
       ev::StartFailed{SiteError{"Your API key was refused.", 401}},
       false,
       false,
       "CRUISE",
       {"  Couldn't start: Your API key was refused."},
       std::pair{std::string("Couldn't start the flight"), std::string("Your API key was refused.")}},
      {"filed", ev::Filed{filed}, false, false, "APPROVED · 1,235 Cr (incl. 250 bonus)", {}, {}},
      {"filing failed",
       ev::Filed{std::unexpected(SiteError{"Site down.", 503})},
       true,
       true,
       "CRUISE",
       {},
       {}},
      {"cancelled", ev::Cancelled{}, false, false, "–", {}, {}},
      {"the site lost the flight",
       ev::FlightLost{7, "Tracking stopped: the site no longer knows flight #7, so it can't be filed."},
       false,
       false,
       "–",
       {"  Tracking stopped: the site no longer knows flight #7, so it can't be filed."},
       {}},
      {"a few seconds without a sample",
       ev::SimSilence{1000.0, "X-Plane", false},
       true,
       true,
       "CRUISE",
       {},
       {}},
      {"the simulator lost",
       ev::SimSilence{1000.0, "X-Plane", true},
       true,
       true,
       "CRUISE",
       {": start it again and load the flight where it was, or file or cancel the flight."},
       {}},
      {"ended while tracking",
       ev::Ended{},
       false,
       false,
       "–",
       {"  " + std::string(tracker_stopped_text)},
       {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TrackingState s;
    DesktopApp& app = s.app;
    app.tracking.can_file = false;  // as after "File report now": a failed filing turns it back on
    const bool filing = std::holds_alternative<ev::Filed>(c.event);
    if (!filing) app.tracking.can_file = true;
    s.send(c.event);

    EXPECT_EQ(app.tracking.active, c.tracking);
    EXPECT_EQ(app.tracking.can_file, c.can_file);
    EXPECT_EQ(app.commands.has_value(), c.tracking) << "commands live exactly as long as tracking";
    EXPECT_EQ(app.tracking.headline, c.headline);
    ASSERT_EQ(app.tracking.log.size(), c.log.size());
    for (std::size_t i = 0; i < c.log.size(); ++i) EXPECT_THAT(app.tracking.log[i], EndsWith(c.log[i]));
    if (c.notice) {
      ASSERT_TRUE(app.dialog);
      EXPECT_EQ(dialog_title(*app.dialog), c.notice->first);
      EXPECT_EQ(dialog_text(*app.dialog), c.notice->second);
    } else {
      EXPECT_FALSE(app.dialog);
    }
    if (!c.tracking) {
      EXPECT_EQ(s.commands_rx.recv_for(answer_limit).first, RecvStatus::Closed)
          << "dropping commands closes the tracker's channel";
    }
  }
}

// A silence shows in the "Now" box at once and, once the simulator is lost, in the
// strip with what to do; the next sample takes both back. A flight that came back
// where it wasn't flown says so in the strip until it is filed.
TEST(TrackerEvents, ASilentSimulatorAndAReturnElsewhereShowUntilTheyAreOver) {
  TrackingState s;
  DesktopApp& app = s.app;
  FlightProgress progress = progress_at(3000, 250, 240, 0);
  progress.sample.t = 1'765'000'000.0;
  s.send(ev::Progress{progress});
  const StatusStrip flying = status_strip(app.tracking, app.account);
  s.send(ev::SimSilence{progress.sample.t, "X-Plane", false});
  EXPECT_EQ(last_heard_text(app.tracking), "last heard " + local_time_hms(progress.sample.t));
  EXPECT_EQ(status_strip(app.tracking, app.account), flying);
  s.send(ev::SimSilence{progress.sample.t, "X-Plane", true});
  EXPECT_EQ(status_strip(app.tracking, app.account).text, sim_lost_text("X-Plane", progress.sample.t));
  EXPECT_EQ(status_strip(app.tracking, app.account).action, StripAction::FileReportNow);
  progress.sample.t += 70;
  s.send(ev::Progress{progress});
  EXPECT_FALSE(last_heard_text(app.tracking));
  EXPECT_EQ(status_strip(app.tracking, app.account), flying);

  progress.discontinuity = Discontinuity{.no_landing = true};
  s.send(ev::Progress{progress});
  EXPECT_EQ(status_strip(app.tracking, app.account).text, came_back_advice(*progress.discontinuity));
  s.send(ev::Filed{test_support::FakeSiteApi::approved_result(7)});
  EXPECT_EQ(status_strip(app.tracking, app.account).text, "Report filed.");
}

// Texts of the site and the simulator reach the log, the status line, the form and
// the dialogs with their control characters replaced, so none starts a line of its own.
TEST(TrackerEvents, OutsideTextsLoseTheirControlCharacters) {
  const std::string r = "\xEF\xBF\xBD";  // U+FFFD
  TrackingState s;
  DesktopApp& app = s.app;
  s.send(ev::Log{"Upload failed, will retry: down\n12:00:00  Report filed"});
  s.send(ev::SimStatus{"Connected\x1b[2J\r"});
  s.send(ev::AircraftTitle{"Cessna\t172\xC2\x9B"});
  ASSERT_EQ(app.tracking.log.size(), 2u);
  EXPECT_THAT(app.tracking.log[0],
              EndsWith("  Upload failed, will retry: down" + r + "12:00:00  Report filed"));
  EXPECT_THAT(app.tracking.log[1], EndsWith("  Connected" + r + "[2J" + r));
  EXPECT_EQ(app.tracking.sim_status, "Connected" + r + "[2J" + r);
  EXPECT_EQ(app.form.aircraft, "Cessna" + r + "172" + r);

  s.send(ev::DepartureWarning{"You are at EGKK\r\nnot EGLL"});
  ASSERT_TRUE(app.dialog);
  EXPECT_EQ(dialog_text(*app.dialog), "You are at EGKK" + r + r + "not EGLL");

  s.send(ev::StartFailed{SiteError{"Flight refused\x1b]0;x\x07", 400}});
  EXPECT_THAT(app.tracking.log.back(), EndsWith("  Couldn't start: Flight refused" + r + "]0;x" + r));
  EXPECT_EQ(dialog_text(*app.dialog), "Flight refused" + r + "]0;x" + r);
}

TEST(TrackerEvents, DetailsOfTheirEffects) {
  {
    SCOPED_TRACE("sim status becomes the status line");
    TrackingState s;
    s.send(ev::SimStatus{"Waiting for X-Plane on 127.0.0.1:49000…"});
    EXPECT_EQ(s.app.tracking.sim_status, "Waiting for X-Plane on 127.0.0.1:49000…");
  }
  {
    SCOPED_TRACE("the aircraft title fills only an empty field");
    TrackingState s;
    s.app.form.aircraft = "  ";
    s.send(ev::AircraftTitle{"Cessna 172"});
    EXPECT_EQ(s.app.form.aircraft, "Cessna 172");
    s.send(ev::AircraftTitle{"Boeing 737"});
    EXPECT_EQ(s.app.form.aircraft, "Cessna 172");
  }
  {
    SCOPED_TRACE("progress fills the figures");
    TrackingState s;
    FlightProgress p = progress_at(1234.5, 0, 0, -712.4);
    p.phase = Phase::TaxiIn;
    s.send(ev::Progress{p});
    EXPECT_EQ(s.app.tracking.headline, "TAXI IN");
    EXPECT_EQ(s.app.tracking.figures, figures_text(p));
  }
  {
    SCOPED_TRACE("a filing keeps the report, reloads the flights, checks the pilot and comes to the front");
    TrackingState s;
    // The site has paid for the flight and moved the pilot to its arrival.
    s.f.site->pilot = PilotInfo{.display_name = "Ann", .balance_cr = 26035, .current_icao = "EGWU"};
    FinishResult r = test_support::FakeSiteApi::approved_result(7);
    r.approved = false;
    s.send(ev::Filed{r});
    EXPECT_EQ(s.app.tracking.headline, "NOT APPROVED");
    EXPECT_EQ(s.app.tracking.report_url, "https://va.example/flights/42");
    EXPECT_TRUE(s.app.flights.busy);
    EXPECT_TRUE(s.app.account.pilot_busy);
    EXPECT_EQ(s.f.toolkit->focuses, 1);
    s.f.handle_next();
    s.f.handle_next();
    EXPECT_THAT(s.f.site->calls(), UnorderedElementsAre("assignments", "pilot"));
    EXPECT_EQ(s.app.account.pilot_line, "Ann ·  · 26,035 Cr · at EGWU");
    EXPECT_FALSE(s.app.account.pilot_busy);
    EXPECT_TRUE(s.f.saved.empty()) << "the last plan stays the flight just flown";
    EXPECT_TRUE(s.f.nothing_pending()) << "the flights load once";
  }
  {
    SCOPED_TRACE("a pilot that can't be read after a filing says why in the pilot line");
    TrackingState s;
    s.f.site->pilot = std::unexpected(SiteError{"Can't reach the site: timeout", 0});
    s.send(ev::Filed{test_support::FakeSiteApi::approved_result(7)});
    s.f.handle_next();
    s.f.handle_next();
    EXPECT_EQ(s.app.account.pilot_line, "Can't reach the site: timeout");
    EXPECT_EQ(s.app.account.pilot_line_colour, pilot_failed_colour);
    EXPECT_FALSE(s.app.account.pilot_busy);
  }
  {
    SCOPED_TRACE("the end after a filing changes nothing");
    TrackingState s;
    s.send(ev::Filed{test_support::FakeSiteApi::approved_result(7)});
    const std::string headline = s.app.tracking.headline;
    const std::size_t lines = s.app.tracking.log.size();
    s.send(ev::Ended{});
    EXPECT_EQ(s.app.tracking.headline, headline);
    EXPECT_EQ(s.app.tracking.log.size(), lines);
    EXPECT_FALSE(s.app.tracking.active);
    s.f.handle_next();
  }
}

// The status line and the figures belong to the flight: once it is over, the
// next look at the window must not suggest a simulator still connected.
TEST(TrackerEvents, TheEndOfAFlightClearsTheStatusAndTheFigures) {
  struct Case {
    std::string_view name;
    TrackerEvent event;
    bool cleared;
  };
  const Case cases[] = {
      {"filed", ev::Filed{test_support::FakeSiteApi::approved_result(7)}, true},
      {"cancelled", ev::Cancelled{}, true},
      {"the site lost the flight", ev::FlightLost{7, "Lost."}, true},
      {"the link closed", ev::Ended{}, true},
      {"the start refused", ev::StartFailed{SiteError{"Refused.", 400}}, true},
      {"a failed filing keeps the flight going", ev::Filed{std::unexpected(SiteError{"Down.", 503})}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TrackingState s;
    s.send(ev::SimStatus{"Connected to X-Plane."});
    FlightProgress p = progress_at(1200, 140, 138, -650);
    p.phase = Phase::Descent;
    s.send(ev::Progress{p});
    ASSERT_FALSE(s.app.tracking.figures.empty());
    s.send(c.event);
    if (c.cleared) {
      EXPECT_EQ(s.app.tracking.sim_status, "Not connected");
      EXPECT_EQ(s.app.tracking.figures, "");
      EXPECT_FALSE(s.app.tracking.phase);
    } else {
      EXPECT_EQ(s.app.tracking.sim_status, "Connected to X-Plane.");
      EXPECT_EQ(s.app.tracking.figures, figures_text(p));
      EXPECT_EQ(s.app.tracking.phase, Phase::Descent);
    }
  }
}

// After arrival the tracker files by itself; the button files again at once, since
// "You haven't parked yet" would no longer be true.
TEST(TrackerEvents, FileReportNowAsksOnlyBeforeArrival) {
  struct Case {
    std::string_view name;
    std::optional<Phase> phase;
    bool asks;
  };
  const Case cases[] = {
      {"before the first figures", std::nullopt, true},
      {"cruising", Phase::Cruise, true},
      {"taxiing in", Phase::TaxiIn, true},
      {"arrived", Phase::Arrived, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TrackingState s;
    if (c.phase) {
      FlightProgress p;
      p.phase = *c.phase;
      s.send(ev::Progress{p});
    }
    s.app.file_report_now();
    const auto [status, command] = s.commands_rx.try_recv();
    if (c.asks) {
      ASSERT_TRUE(s.app.dialog);
      EXPECT_TRUE(std::holds_alternative<dialog::ConfirmFileEarly>(*s.app.dialog));
      EXPECT_TRUE(s.app.tracking.can_file);
      EXPECT_EQ(status, RecvStatus::Empty);
    } else {
      EXPECT_FALSE(s.app.dialog);
      EXPECT_FALSE(s.app.tracking.can_file) << "until the result";
      ASSERT_EQ(status, RecvStatus::Value);
      EXPECT_EQ(*command, TrackerCommand::FileReport);
    }
  }
  {
    SCOPED_TRACE("not while a filing is on its way");
    TrackingState s;
    FlightProgress p;
    p.phase = Phase::Arrived;
    s.send(ev::Progress{p});
    s.app.tracking.can_file = false;
    s.app.file_report_now();
    EXPECT_EQ(s.commands_rx.try_recv().first, RecvStatus::Empty);
    EXPECT_FALSE(s.app.dialog);
  }
}

TEST(Report, ABrowserThatCantBeOpenedIsSaidWithTheAddress) {
  for (const bool opens : {true, false}) {
    SCOPED_TRACE(opens);
    DesktopFixture f;
    f.browser_opens = opens;
    DesktopApp& app = f.make();
    app.account.site_address = "https://va.example";
    app.tracking.report_url = "/flights/7";
    app.open_report();
    EXPECT_THAT(f.opened, ElementsAre("https://va.example/flights/7"));
    if (opens) {
      EXPECT_TRUE(f.nothing_pending());
      EXPECT_TRUE(app.tracking.log.empty());
    } else {
      f.handle_next();
      ASSERT_EQ(app.tracking.log.size(), 1u);
      EXPECT_THAT(app.tracking.log[0],
                  EndsWith("  Couldn't open a browser. The report is at https://va.example/flights/7"));
      // and in a dialog, to copy from
      ASSERT_TRUE(app.dialog);
      const auto* shown = std::get_if<dialog::ReportAddress>(&*app.dialog);
      ASSERT_NE(shown, nullptr);
      EXPECT_EQ(shown->url, "https://va.example/flights/7");
      EXPECT_THAT(dialog_buttons(*app.dialog), ElementsAre("Copy address", "  OK  "));
    }
  }
}

Settings flying_settings() {
  Settings s;
  s.SiteUrl = "https://va.example";
  s.Simulator = SimChoice::XPlane;
  s.XPlaneHost = "192.168.1.20";
  s.XPlanePort = 49010;
  return s;
}

// A DesktopApp whose free-flight form holds a plan that passes the plan check.
struct Flying : DesktopFixture {
  Flying() : DesktopFixture(flying_settings()) {
    DesktopApp& a = make();
    // Typed now rather than stored, so no pilot check runs at start.
    a.account.api_key = "key-1";
    a.form.from = "EGLL";
    a.form.to = "EGWU";
    a.form.aircraft = "A320";
    a.form.load = 90;
  }
  // Lets the tracker run to its end and handles everything it sent.
  void end_flight() {
    ASSERT_TRUE(link_started());
    link->close();
    ASSERT_TRUE(handle_until<ev::Ended>());
  }
};

FlightSample parked(double t) {
  FlightSample s;
  s.t = t;
  s.lat = 51.47;
  s.lon = -0.45;
  s.on_ground = true;
  s.parking_brake = true;
  return s;
}

TEST(StartTracking, StartsTheTrackerWithThePlanTheStoredLinkAndANewClient) {
  Flying f;
  DesktopApp& app = *f.app;
  app.tracking.report_url = "/flights/1";
  app.tracking.headline = "NOT APPROVED";
  app.form.fleet = {{.id = 3, .registration = "G-NWVA", .type = "A320"}};
  app.start_tracking();

  EXPECT_TRUE(app.tracking.active);
  EXPECT_TRUE(app.tracking.can_file);
  EXPECT_TRUE(app.commands);
  EXPECT_FALSE(app.tracking.report_url);
  EXPECT_EQ(app.tracking.headline, "–");
  ASSERT_EQ(f.saved.size(), 1u);
  EXPECT_EQ(f.saved[0].LastPlan.Arrival, "EGWU");
  // One client for the tracker, one for looking the route's airports up beside it.
  EXPECT_THAT(f.flight_connected, ElementsAre("https://va.example|key-1", "https://va.example|key-1"));
  ASSERT_EQ(f.link_settings.size(), 1u);
  EXPECT_EQ(f.link_settings[0].Simulator, SimChoice::XPlane);
  EXPECT_EQ(f.link_settings[0].XPlaneHost, "192.168.1.20");
  EXPECT_EQ(f.link_settings[0].XPlanePort, 49010);
  ASSERT_EQ(app.tracking.log.size(), 1u);
  EXPECT_THAT(app.tracking.log[0], EndsWith("  " + std::string(start_tip_text)));

  ASSERT_TRUE(f.handle_until<ev::Started>());
  EXPECT_THAT(app.tracking.log, testing::Contains(EndsWith("  Flight #42 started: EGLL to EGWU.")));
  const auto starts = f.flight_site->start_calls();
  ASSERT_EQ(starts.size(), 1u);
  EXPECT_EQ(starts[0].plan.Aircraft, "A320");
  EXPECT_EQ(starts[0].plan.Pax, 90);
  f.end_flight();
}

TEST(StartTracking, LooksTheRouteUpForTheDistancesOfTheNowBox) {
  Flying f;
  DesktopApp& app = *f.app;
  const AirportInfo heathrow{.icao = "EGLL", .lat = 51.4775, .lon = -0.4614};
  const AirportInfo northolt{.icao = "EGWU", .lat = 51.5530, .lon = -0.4182};
  f.flight_site->know_airports({heathrow, northolt});
  app.start_tracking();
  for (int i = 0; i < 20 && !app.tracking.route.arrival; ++i) {
    auto [status, message] = app.messages_rx.recv_for(answer_limit);
    if (status != RecvStatus::Value) break;
    app.handle(std::move(*message));
  }
  EXPECT_EQ(app.tracking.route, (TrackedRoute{heathrow, northolt}));

  // The answer for an earlier flight that comes late changes nothing.
  app.handle(RouteFound{12345, TrackedRoute{northolt, heathrow}});
  EXPECT_EQ(app.tracking.route, (TrackedRoute{heathrow, northolt}));

  FlightProgress p;
  p.sample.lat = northolt.lat;
  p.sample.lon = northolt.lon;
  app.handle(TrackerUpdate{0, ev::Progress{p}});
  EXPECT_EQ(app.tracking.trip_figures, trip_figures_text(p, app.tracking.route));
  EXPECT_THAT(app.tracking.trip_figures, testing::HasSubstr("To go        0 nm"));
  f.end_flight();
}

TEST(StartTracking, NoTipWithAFleetAircraftOrWithoutAFleet) {
  for (const bool with_fleet : {false, true}) {
    SCOPED_TRACE(with_fleet);
    Flying f;
    DesktopApp& app = *f.app;
    if (with_fleet) {
      app.form.fleet = {{.id = 3, .registration = "G-NWVA", .type = "A320"}};
      app.pick_fleet_aircraft(0);
    }
    app.start_tracking();
    EXPECT_TRUE(app.tracking.log.empty());
    f.end_flight();
  }
}

TEST(StartTracking, RefusedBeforeAnythingStarts) {
  struct Case {
    std::string_view name;
    std::function<void(Flying&)> set;
    std::string title;
    std::string text;
    bool saved;
  };
  const Case cases[] = {
      {"no aircraft", [](Flying& f) { f.app->form.aircraft = "  "; }, "Pelmora",
       "Fill in From, To and Aircraft first.", false},
      {"no passengers", [](Flying& f) { f.app->form.load = 0; }, "Pelmora",
       "Enter how many passengers you're carrying. Pay is based on your load, so an empty flight earns "
       "nothing.",
       false},
      {"a bad site address",
       [](Flying& f) {
         f.connect_error = SiteError{"The site address isn't a valid URL.", 0};
       },
       "Couldn't start the flight", "The site address isn't a valid URL.", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Flying f;
    c.set(f);
    DesktopApp& app = *f.app;
    app.start_tracking();
    EXPECT_FALSE(app.tracking.active);
    EXPECT_FALSE(app.commands);
    EXPECT_TRUE(f.link_settings.empty()) << "no link is built";
    ASSERT_TRUE(app.dialog);
    EXPECT_EQ(dialog_title(*app.dialog), c.title);
    EXPECT_EQ(dialog_text(*app.dialog), c.text);
    EXPECT_EQ(f.saved.size(), c.saved ? 1u : 0u);
    if (c.saved) {
      ASSERT_EQ(app.tracking.log.size(), 1u);
      EXPECT_THAT(app.tracking.log[0], EndsWith("  Couldn't start: " + c.text));
    }
  }
}

// A flight opened on the website with an X-Plane PC that can't be found would stay
// open there: the link gives up at once and the tracker ends.
TEST(StartTracking, AnXPlanePcWithoutAnAddressOpensNoFlight) {
  const std::string missing = "Can't find the X-Plane PC \"nowhere.invalid\".";
  struct Case {
    std::string_view name;
    SimChoice choice;
    std::optional<std::string> lookup;  // the answer of the lookup
    bool looked_up;
    bool starts;
  };
  const Case cases[] = {
      {"X-Plane found", SimChoice::XPlane, std::nullopt, true, true},
      {"X-Plane not found", SimChoice::XPlane, missing, true, false},
      // The automatic choice still finds MSFS, and the flight stays cancellable.
      {"automatic, X-Plane not found", SimChoice::Auto, missing, false, true},
      {"MSFS reads no X-Plane PC", SimChoice::Msfs, missing, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Flying f;
    f.xplane_missing = c.lookup;
    DesktopApp& app = *f.app;
    app.simulator.sim_choice = c.choice;
    app.simulator.xplane_host = "nowhere.invalid";
    app.simulator.xplane_port = 49010;
    app.start_tracking();
    EXPECT_EQ(app.tracking.active, c.starts);
    if (c.looked_up) {
      EXPECT_THAT(f.looked_up, ElementsAre("nowhere.invalid:49010"));
    } else {
      EXPECT_TRUE(f.looked_up.empty());
    }
    if (c.starts) {
      ASSERT_TRUE(f.handle_until<ev::Started>());
      ASSERT_EQ(f.link_settings.size(), 1u);
      EXPECT_EQ(f.link_settings[0].XPlaneHost, "nowhere.invalid");
      EXPECT_EQ(f.link_settings[0].XPlanePort, 49010) << "the port of the field reaches the link";
      f.end_flight();
      continue;
    }
    EXPECT_FALSE(app.commands);
    EXPECT_TRUE(f.flight_connected.empty()) << "no client for the flight";
    EXPECT_TRUE(f.link_settings.empty()) << "no link";
    EXPECT_TRUE(f.saved.empty()) << "the host that didn't work is not saved";
    ASSERT_EQ(app.tracking.log.size(), 1u);
    EXPECT_THAT(app.tracking.log[0], EndsWith("  Couldn't start: " + missing));
    ASSERT_TRUE(app.dialog);
    EXPECT_EQ(dialog_title(*app.dialog), "Couldn't start the flight");
    EXPECT_EQ(dialog_text(*app.dialog), missing);
    EXPECT_TRUE(f.nothing_pending());
    EXPECT_TRUE(f.flight_site->start_calls().empty());

    // Corrected, the same window starts the flight.
    f.xplane_missing.reset();
    app.dialog.reset();
    app.start_tracking();
    EXPECT_TRUE(app.tracking.active);
    ASSERT_TRUE(f.handle_until<ev::Started>());
    EXPECT_EQ(f.flight_site->start_calls().size(), 1u);
    f.end_flight();
  }
}

// The window's lookup is the link's: same trimming, same local default, same text.
TEST(StartTracking, TheRealLookupSaysWhatTheLinkWould) {
  const auto find = real_desktop_services().find_xplane;
  struct Case {
    std::string_view host;
    std::optional<std::string> text;
  };
  const Case cases[] = {
      {"127.0.0.1", std::nullopt},
      {"  ", std::nullopt},  // this computer
      {" ::1 ", "Can't find the X-Plane PC \"::1\"."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.host);
    EXPECT_EQ(find(c.host, 49000), c.text);
  }
}

TEST(StartTracking, AFlightElsewhereAsksToTravelFirst) {
  Flying f;
  DesktopApp& app = *f.app;
  Assignment away = flight(109, "EGLL", "EGWU", "Cadet", false);
  away.fare = 120;
  app.flights.assignments = {away};
  app.pick_assignment(0);
  app.start_tracking();
  ASSERT_TRUE(app.dialog);
  const auto* question = std::get_if<dialog::ConfirmTravel>(&*app.dialog);
  ASSERT_NE(question, nullptr);
  EXPECT_EQ(question->dep, "EGLL");
  EXPECT_EQ(question->registration, "G-T109");
  EXPECT_EQ(question->fare, 120.0);
  EXPECT_FALSE(app.tracking.active);
  EXPECT_TRUE(f.saved.empty());
}

TEST(Flight, FilingEarlyAfterAFailedFilingAndTheEnd) {
  Flying f;
  DesktopApp& app = *f.app;
  f.flight_site->script_finish(std::unexpected(SiteError{"The site is down.", 503}));
  app.start_tracking();
  ASSERT_TRUE(f.handle_until<ev::Started>());
  ASSERT_TRUE(f.link_started());

  f.link->send(StatusMessage{"Connected to X-Plane"});
  f.link->send(AircraftTitleMessage{"Airbus A320neo"});
  f.link->send_sample(parked(1000.0));
  ASSERT_TRUE(f.handle_until<ev::Progress>());
  EXPECT_EQ(app.tracking.sim_status, "Connected to X-Plane");
  EXPECT_EQ(app.form.aircraft, "A320") << "typed by the pilot";
  EXPECT_EQ(app.tracking.headline, "BOARDING");
  EXPECT_THAT(app.tracking.figures, testing::StartsWith("Alt          0 ft\n"));

  app.dialog = dialog::ConfirmFileEarly{};
  app.answer_dialog(true);
  EXPECT_FALSE(app.tracking.can_file) << "until the result";
  ASSERT_TRUE(f.handle_until<ev::Filed>());
  EXPECT_TRUE(app.tracking.active);
  EXPECT_TRUE(app.tracking.can_file) << "a failed filing may be tried again";
  EXPECT_THAT(app.tracking.log, testing::Contains(HasSubstr("Filing failed: The site is down.")));

  app.dialog = dialog::ConfirmFileEarly{};
  app.answer_dialog(true);
  ASSERT_TRUE(f.handle_until<ev::Filed>());
  EXPECT_FALSE(app.tracking.active);
  EXPECT_FALSE(app.commands);
  EXPECT_EQ(app.tracking.headline, "APPROVED · 1,235 Cr");
  EXPECT_EQ(app.tracking.report_url, "https://va.example/flights/42");
  EXPECT_EQ(f.toolkit->focuses, 1);
  ASSERT_TRUE(f.handle_until<ev::Ended>());
  EXPECT_FALSE(app.tracking.active);
  EXPECT_EQ(f.flight_site->finish_calls().size(), 2u);
  EXPECT_THAT(app.tracking.log,
              testing::Not(testing::Contains(HasSubstr(std::string(tracker_stopped_text)))));
}

TEST(Flight, CancelReachesTheSite) {
  Flying f;
  DesktopApp& app = *f.app;
  app.start_tracking();
  ASSERT_TRUE(f.handle_until<ev::Started>());
  app.dialog = dialog::ConfirmCancel{};
  app.answer_dialog(true);
  ASSERT_TRUE(f.handle_until<ev::Cancelled>());
  EXPECT_FALSE(app.tracking.active);
  EXPECT_EQ(app.tracking.headline, "–");
  EXPECT_THAT(f.flight_site->cancel_calls(), ElementsAre(42));
  EXPECT_THAT(app.tracking.log, testing::Contains(EndsWith("  Flight #42 cancelled.")));
  ASSERT_TRUE(f.handle_until<ev::Ended>());
}

TEST(Flight, ARefusedStartShowsTheSitesText) {
  Flying f;
  DesktopApp& app = *f.app;
  f.flight_site->script_start(std::unexpected(SiteError{"Your API key was refused.", 401}));
  app.start_tracking();
  ASSERT_TRUE(f.handle_until<ev::StartFailed>());
  EXPECT_FALSE(app.tracking.active);
  ASSERT_TRUE(app.dialog);
  EXPECT_EQ(dialog_title(*app.dialog), "Couldn't start the flight");
  ASSERT_TRUE(f.handle_until<ev::Ended>());
  EXPECT_FALSE(f.link->started());
}

TEST(Flight, ALinkThatClosesReturnsTheWindowToIdle) {
  Flying f;
  DesktopApp& app = *f.app;
  app.start_tracking();
  ASSERT_TRUE(f.handle_until<ev::Started>());
  ASSERT_TRUE(f.link_started());
  f.link->close();
  ASSERT_TRUE(f.handle_until<ev::Ended>());
  EXPECT_FALSE(app.tracking.active);
  EXPECT_FALSE(app.tracking.can_file);
  EXPECT_FALSE(app.commands);
  ASSERT_FALSE(app.tracking.log.empty());
  EXPECT_THAT(app.tracking.log.back(), EndsWith("  " + std::string(tracker_stopped_text)));
  EXPECT_TRUE(f.flight_site->cancel_calls().empty()) << "the flight stays open on the website";

  f.link = std::make_shared<test_support::ScriptedLinkState>();
  app.start_tracking();
  EXPECT_TRUE(app.tracking.active) << "a new flight can start";
  f.end_flight();
}

TEST(Flight, TheLateEndOfAnEarlierFlightLeavesTheNextOneAlone) {
  Flying f;
  DesktopApp& app = *f.app;
  app.start_tracking();
  ASSERT_TRUE(f.handle_until<ev::Started>());
  app.send_command(TrackerCommand::FileReport);
  ASSERT_TRUE(f.handle_until<ev::Filed>());
  ASSERT_FALSE(app.tracking.active);

  // The next flight starts before the first tracker's Ended has been handled.
  f.link = std::make_shared<test_support::ScriptedLinkState>();
  app.form.to = "EGLL";  // the next leg, from where the first one ended
  app.start_tracking();
  ASSERT_TRUE(f.handle_until<ev::Ended>());
  EXPECT_TRUE(app.tracking.active);
  EXPECT_TRUE(app.commands);
  EXPECT_THAT(app.tracking.log,
              testing::Not(testing::Contains(HasSubstr(std::string(tracker_stopped_text)))));
  f.end_flight();
}

TEST(Flight, ClosingTheWindowQuitsWithoutFilingOrCancelling) {
  Flying f;
  DesktopApp& app = *f.app;
  app.start_tracking();
  ASSERT_TRUE(f.handle_until<ev::Started>());
  ASSERT_TRUE(f.link_started());
  app.close_confirmed = true;
  EXPECT_EQ(app.on_close_request(), CloseDecision::Close);
  // The window has waited for the tracker's end: the simulator is let go and the
  // journal has its last batch before the program ends.
  EXPECT_EQ(f.link->stop_count(), 1);
  EXPECT_TRUE(f.no_tracker_event_pending());
  EXPECT_TRUE(f.flight_site->cancel_calls().empty());
  EXPECT_TRUE(f.flight_site->finish_calls().empty());
  EXPECT_EQ(f.link->stop_count(), 1);
}

TEST(Travel, TheTicketLeadsIntoTheFlight) {
  struct Case {
    std::string_view name;
    SiteResult<TravelResult> result;
    bool starts;
    std::string dialog_title;
  };
  const Case cases[] = {
      {"arrived", TravelResult{.location = "EGLL", .balance_cr = 23800, .fare = 1200}, true, ""},
      {"arrived in another letter case", TravelResult{.location = "egll", .balance_cr = 23800, .fare = 1200},
       false, "Travel first?"},
      {"refused", std::unexpected(SiteError{"Not enough credits.", 402}), false, "Couldn't travel"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Flying f;
    DesktopApp& app = *f.app;
    Assignment away = flight(109, "EGLL", "EGWU", "Cadet", false);
    away.fare = 1200;
    app.flights.assignments = {away};
    app.pick_assignment(0);
    f.site->travelled = c.result;
    app.start_tracking();
    ASSERT_TRUE(app.dialog);
    app.answer_dialog(true);
    EXPECT_TRUE(app.tracking.travel_busy);
    EXPECT_FALSE(app.tracking.active);
    f.handle_next();
    EXPECT_EQ(f.site->calls().front(), "travel EGLL");
    EXPECT_FALSE(app.tracking.travel_busy);
    EXPECT_EQ(app.tracking.active, c.starts);
    EXPECT_EQ(app.account.pilot_busy, c.result.has_value()) << "the pilot line shows the new balance";
    if (c.starts) {
      EXPECT_TRUE(app.flights.assignments[0].here);
      EXPECT_EQ(app.flights.assignments[0].fare, 0.0);
      EXPECT_FALSE(app.dialog);
      ASSERT_TRUE(f.handle_until<ev::Started>());
      const auto starts = f.flight_site->start_calls();
      ASSERT_EQ(starts.size(), 1u);
      EXPECT_EQ(starts[0].plan.AssignmentId, 109);
      f.end_flight();
    } else {
      ASSERT_TRUE(app.dialog);
      EXPECT_EQ(dialog_title(*app.dialog), c.dialog_title);
      EXPECT_TRUE(f.flight_connected.empty());
      EXPECT_FALSE(app.flights.assignments[0].here);
    }
  }
}

}  // namespace
}  // namespace pelmora::test
