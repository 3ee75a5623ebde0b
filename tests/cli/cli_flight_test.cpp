// pelmora-cli as a pilot runs it: a real process against the local airline site and
// the X-Plane stand-in, through whole flights and through the ways start-up can fail.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <thread>

#include "airline_site.hpp"
#include "api/position.hpp"
#include "core/geo.hpp"
#include "core/json.hpp"
#include "demo_key_file.hpp"
#include "journal/journal.hpp"
#include "journal/plan_comparison.hpp"
#include "journal/track_export.hpp"
#include "simbrief_standin.hpp"
#include "support/child_process.hpp"
#include "support/temp_folder.hpp"
#include "support/track_readers.hpp"

namespace pelmora {
namespace {

using namespace std::chrono_literals;
using test_support::ChildProcess;
using test_support::PelmoraProcess;

const std::string bin_dir = PELMORA_BIN_DIR;
constexpr auto flight_time_limit = 240s;
// The demo hop takes about three and a half minutes.
constexpr auto demo_time_limit = 380s;

// The quick profile lands back on Heathrow's runway, so the flight is filed as one to EGLL.
std::vector<std::string> flight_args(const std::string& site, std::uint16_t xplane_port) {
  return {"--site",        site,        "--key-file",    test_support::demo_key_file(),
          "--dep",         "egll",      "--arr",         "egll",
          "--aircraft",    "C172",      "--pax",         "1",
          "--xplane-host", "127.0.0.1", "--xplane-port", std::to_string(xplane_port)};
}

// The local site in this process (so the test can read what it received) and the
// X-Plane stand-in as a program, flying its quick profile and answering, as X-Plane
// does, from a send port of its own.
class CliFlight : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(site_.listen("127.0.0.1", 0));
    std::vector<std::string> args{"--port", "0", "--profile", profile_};
    for (auto& arg : standin_options()) args.push_back(std::move(arg));
    xplane_ = std::make_unique<ChildProcess>(bin_dir + "/pelmora-xplane-standin", std::move(args));
    auto line = xplane_->wait_for_line("listening on 127.0.0.1:", 10s);
    ASSERT_TRUE(line);
    xplane_port_ = static_cast<std::uint16_t>(std::stoi(line->substr(line->rfind(':') + 1)));
  }

  // "Replies leave from 127.0.0.1:{port}." from the stand-in's progress lines.
  std::optional<std::uint16_t> standin_send_port() const {
    for (const auto& line : xplane_->err_lines()) {
      if (line.starts_with("Replies leave from 127.0.0.1:"))
        return static_cast<std::uint16_t>(std::stoi(line.substr(line.rfind(':') + 1)));
    }
    return std::nullopt;
  }
  void TearDown() override {
    if (xplane_) xplane_->signal(SIGTERM);
  }
  // More for the stand-in's command line.
  virtual std::vector<std::string> standin_options() const { return {}; }

  std::unique_ptr<PelmoraProcess> start_cli() {
    return std::make_unique<PelmoraProcess>(bin_dir + "/pelmora-cli",
                                            flight_args(site_.base_url(), xplane_port_));
  }

  // `pelmora-cli --resume` against the same site and stand-in, with the journal of `env`.
  std::unique_ptr<ChildProcess> start_resume(const std::vector<std::string>& env) {
    return std::make_unique<ChildProcess>(
        bin_dir + "/pelmora-cli",
        std::vector<std::string>{"--site", site_.base_url(), "--key-file", test_support::demo_key_file(),
                                 "--resume", "--xplane-host", "127.0.0.1", "--xplane-port",
                                 std::to_string(xplane_port_)},
        env);
  }

  // pelmora-cli flying from the stand-in until `phase`, then killed outright; null
  // (the failure recorded) when the phase never came or the kill didn't take.
  std::unique_ptr<ChildProcess> killed_at(const std::string& phase, const std::vector<std::string>& env) {
    auto cli = std::make_unique<ChildProcess>(bin_dir + "/pelmora-cli",
                                              flight_args(site_.base_url(), xplane_port_), env);
    if (!cli->wait_for_line(phase, flight_time_limit)) {
      ADD_FAILURE() << phase << " never came: " << testing::PrintToString(cli->out_lines());
      return nullptr;
    }
    cli->signal(SIGKILL);
    if (cli->wait_exit(10s) != 128 + SIGKILL) {
      ADD_FAILURE() << "pelmora-cli outlived SIGKILL";
      return nullptr;
    }
    return cli;
  }

  // Resumed twice after a run whose journal couldn't be written: the first resume
  // finds the flight filed on the site and enters it in the logbook with the points
  // the journal kept, which --export then writes; the second finds nothing. Without
  // a row there is nothing to find either time.
  void expect_filed_on_resume(const std::vector<std::string>& env, bool row_made, int flight_id = 1) {
    const std::string id = std::to_string(flight_id);
    const std::string filed = "Flight #" + id +
                              " isn't open on the site any more, so it isn't flown again: Flight " + id +
                              " is already filed. It goes into the logbook as filed, with the ";
    const std::string filed_end = " track points the flight journal kept and without the site's verdict.";
    const std::string nothing = "No unfinished flight to resume on this site.";
    std::string points;
    for (int run = 0; run < 2; ++run) {
      SCOPED_TRACE(run == 0 ? "resumed" : "resumed again");
      auto resumed = start_resume(env);
      ASSERT_EQ(resumed->wait_exit(60s), 1) << testing::PrintToString(resumed->out_lines());
      const auto err = resumed->err_lines();
      ASSERT_EQ(err.size(), 1u) << testing::PrintToString(err);
      EXPECT_FALSE(has(resumed->out_lines(), "[sim] Connected to X-Plane."));
      if (!row_made || run == 1) {
        EXPECT_EQ(err[0], nothing);
        continue;
      }
      ASSERT_TRUE(err[0].starts_with(filed) && err[0].ends_with(filed_end)) << err[0];
      points = err[0].substr(filed.size(), err[0].size() - filed.size() - filed_end.size());
    }
    TempFolder out("pelmora-export-");
    const auto file = out.path() / "flight.gpx";
    ChildProcess exporting(bin_dir + "/pelmora-cli",
                           {"--export", id, "--format", "gpx", "--out", file.string()}, env);
    ASSERT_EQ(exporting.wait_exit(30s), row_made ? 0 : 1) << testing::PrintToString(exporting.err_lines());
    if (row_made) {
      EXPECT_EQ(exporting.out_lines(),
                std::vector<std::string>{"Flight #" + id + " written to " + file.string() + " (" + points +
                                         " track points)."});
    } else {
      EXPECT_EQ(exporting.err_lines(), std::vector<std::string>{"No such flight in the logbook."});
    }
  }

  // Log lines without their "[hh:mm:ss] " stamp.
  static std::vector<std::string> log_texts(const ChildProcess& cli) {
    std::vector<std::string> texts;
    for (const auto& line : cli.out_lines())
      if (line.size() > 11 && line[0] == '[' && line[9] == ']') texts.push_back(line.substr(11));
    return texts;
  }
  static bool has(const std::vector<std::string>& lines, const std::string& text) {
    return std::find(lines.begin(), lines.end(), text) != lines.end();
  }

  std::string profile_ = "quick";
  airline_site::AirlineSite site_;
  std::unique_ptr<ChildProcess> xplane_;
  std::uint16_t xplane_port_ = 0;
};

TEST_F(CliFlight, WholeFlightEndsInAnApprovedReport) {
  auto cli = start_cli();
  ASSERT_EQ(cli->wait_exit(flight_time_limit), 0) << testing::PrintToString(cli->out_lines());

  const auto out = cli->out_lines();
  EXPECT_EQ(out.at(0), "Signed in as Demo Pilot (Northwind Virtual).");
  EXPECT_EQ(
      out.at(1),
      "Tracking. The report is filed automatically once you park with the parking brake set or engines off. "
      "Press Ctrl+C to file early.");
  EXPECT_TRUE(has(out, "[sim] Connected to X-Plane."));
  ASSERT_TRUE(standin_send_port());
  EXPECT_NE(*standin_send_port(), xplane_port_) << "every reply came from the stand-in's own send port";

  const auto texts = log_texts(*cli);
  EXPECT_EQ(texts.at(0), "Flight #1 started: EGLL to EGLL.");
  std::vector<std::string> phases;
  for (const auto& t : texts)
    if (t.starts_with("Phase: ")) phases.push_back(t.substr(7));
  EXPECT_EQ(phases, (std::vector<std::string>{"taxi", "takeoff", "climb", "cruise", "descent", "landed",
                                              "taxi in", "arrived"}));
  auto touchdown =
      std::find_if(texts.begin(), texts.end(), [](auto& t) { return t.starts_with("Touchdown: "); });
  ASSERT_NE(touchdown, texts.end());
  EXPECT_TRUE(texts.back().starts_with("Report filed: score "));

  ASSERT_GE(out.size(), 2u);
  EXPECT_TRUE(out[out.size() - 2].starts_with("Approved: score ")) << out[out.size() - 2];
  EXPECT_EQ(out.back(), "Report: " + site_.base_url() + "flights/1/report");
  EXPECT_TRUE(cli->err_lines().empty());

  const auto received = site_.received();
  ASSERT_EQ(received.started.size(), 1u);
  EXPECT_EQ(received.started[0].body["sim"], "xplane");
  EXPECT_EQ(received.started[0].body["dep"], "EGLL");
  EXPECT_FALSE(received.positions.empty()) << "no periodic upload during the flight";
  ASSERT_EQ(received.finished.size(), 1u);
  const auto& report = received.finished[0].report;
  const int fpm = report["landing"]["fpm"].get<int>();
  EXPECT_EQ(
      *touchdown, "Touchdown: " + std::to_string(-fpm) + " fpm, " + [&] {
        char g[16];
        std::snprintf(g, sizeof g, "%.2f", report["landing"]["g"].get<double>());
        return std::string(g);
      }() + " G.");
  EXPECT_FALSE(report["flags"]["slew_used"].get<bool>());
  EXPECT_FALSE(report["flags"]["crashed"].get<bool>());
  EXPECT_EQ(report["flags"]["stall_count"], 0);
  EXPECT_TRUE(report["block_off"].is_number_integer());
  EXPECT_TRUE(report["block_on"].is_number_integer());
  EXPECT_EQ(report["points"].back()["phase"], "arrived");

  // The journal kept the flight to its end, in the program's own state folder.
  auto journal = Journal::open(cli->state_home() / "Pelmora" / "flights.db");
  ASSERT_TRUE(journal.has_value()) << journal.error().message;
  auto kept = journal->journal->load_flight(1);
  ASSERT_TRUE(kept.has_value()) << kept.error().message;
  EXPECT_EQ(kept->status, FlightStatus::Filed);
  EXPECT_EQ(kept->site, site_.base_url());
  EXPECT_EQ(kept->state.flight_id, 1);
  ASSERT_FALSE(kept->points.empty());
  EXPECT_EQ(kept->points.back().position.phase, "arrived");
}

// The demo hop from Heathrow to Northolt flown from the pilot's latest OFP: the plan
// line first, today's flight the OFP is for picked for its bonus, a typed option
// winning over the OFP, and the OFP kept with the flight in the logbook.
class CliSimbriefFlight : public CliFlight {
 protected:
  CliSimbriefFlight() { profile_ = "demo"; }
  void SetUp() override {
    CliFlight::SetUp();
    ASSERT_TRUE(simbrief_.listen());
  }
  simbrief_standin::SimbriefStandin simbrief_;
};

TEST_F(CliSimbriefFlight, FliesTheDemoHopFromTheOfp) {
  TempFolder state("pelmora-state-");
  const std::vector<std::string> env{"XDG_STATE_HOME=" + state.path().string()};
  ChildProcess cli(bin_dir + "/pelmora-cli",
                   {"--site", site_.base_url(), "--key-file", test_support::demo_key_file(), "--simbrief",
                    "nwv_demo", "--simbrief-url", simbrief_.fetcher_url(), "--minutes", "20", "--xplane-host",
                    "127.0.0.1", "--xplane-port", std::to_string(xplane_port_)},
                   env);
  ASSERT_EQ(cli.wait_exit(demo_time_limit), 0) << testing::PrintToString(cli.out_lines());
  const auto out = cli.out_lines();
  ASSERT_GE(out.size(), 3u);
  EXPECT_EQ(out[0],
            "From SimBrief OFP 171093551 of 2026-05-01 07:42 UTC: NWV109, EGLL to EGWU, A320 G-NWVA, 90 "
            "passengers.");
  EXPECT_EQ(out[1], "Signed in as Demo Pilot (Northwind Virtual).");
  EXPECT_EQ(out[2],
            "The OFP is for today's flight EGLL to EGWU in G-NWVA: it is picked, so the 25% bonus applies.");
  EXPECT_TRUE(cli.err_lines().empty()) << testing::PrintToString(cli.err_lines());

  const auto asked = simbrief_.received();
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].username, "nwv_demo");
  const auto received = site_.received();
  ASSERT_EQ(received.started.size(), 1u);
  const Json& body = received.started[0].body;
  EXPECT_EQ(body, (Json{{"aircraft", "A320 G-NWVA"},
                        {"arr", "EGWU"},
                        {"assignment_id", 109},
                        {"cargo_kg", 0},
                        {"dep", "EGLL"},
                        {"fleet_id", 1},
                        {"flight_number", "NWV109"},
                        {"pax", 90},
                        {"planned_minutes", 20},
                        {"sim", "xplane"},
                        {"traffic_type", "passenger"}}))
      << "the site gets the plan's fields and nothing else of the OFP";
  ASSERT_EQ(received.finished.size(), 1u);
  EXPECT_GT(received.finished[0].result["bonus_cr"].get<double>(), 0.0);

  auto journal = Journal::open(state.path() / "Pelmora" / "flights.db");
  ASSERT_TRUE(journal.has_value()) << journal.error().message;
  auto logged = journal->journal->logbook_flight_by_site_id(1);
  ASSERT_TRUE(logged.has_value() && *logged);
  ASSERT_TRUE((*logged)->ofp);
  EXPECT_EQ((*logged)->ofp->id, "171093551");
  const auto rows = plan_rows(*(*logged)->ofp, flown_figures(**logged));
  ASSERT_EQ(rows.size(), 5u);
  for (const PlanRow& row : rows) {
    SCOPED_TRACE(row.label);
    EXPECT_NE(row.flown, "–") << "every figure of the plan was flown";
  }
}

// A twin that shuts its first engine down after landing and holds 3 s at a holding
// point on the way in, brake off: still taxiing, so the flight goes on to the stand.
class CliTwinFlight : public CliFlight {
 protected:
  CliTwinFlight() { profile_ = "twin"; }
};

TEST_F(CliTwinFlight, TaxiingInOnTheSecondEngineThroughAHoldIsNoArrival) {
  auto cli = start_cli();
  ASSERT_EQ(cli->wait_exit(flight_time_limit), 0) << testing::PrintToString(cli->out_lines());
  const auto texts = log_texts(*cli);
  EXPECT_EQ(std::count(texts.begin(), texts.end(), "Phase: arrived"), 1);
  // the stand-in's clock stops with the subscription: had the hold ended the flight,
  // the aircraft would never have reached its stand
  const auto progress = xplane_->err_lines();
  EXPECT_TRUE(std::any_of(progress.begin(), progress.end(), [](const std::string& line) {
    return line.ends_with(": parked at arrival.");
  })) << testing::PrintToString(progress);
  const auto received = site_.received();
  ASSERT_EQ(received.finished.size(), 1u);
  EXPECT_EQ(received.finished[0].report["points"].back()["phase"], "arrived");
}

// Into a headwind, faster than 255 kt through the air low down: one line when the
// counting starts, with what to do, not one per sample; the report carries the
// seconds, and the flight files.
class CliHeadwindCruise : public CliFlight {
 protected:
  std::vector<std::string> standin_options() const override {
    return {"--headwind", "200", "--cruise", "40"};
  }
};

TEST_F(CliHeadwindCruise, SaysOnceWhenTheSpeedStartsCounting) {
  auto cli = start_cli();
  ASSERT_EQ(cli->wait_exit(flight_time_limit), 0) << testing::PrintToString(cli->out_lines());
  const auto texts = log_texts(*cli);
  EXPECT_EQ(std::count(texts.begin(), texts.end(), "Over 255 kt below 10,000 ft: slow down."), 1)
      << testing::PrintToString(texts);
  const auto climb = std::find(texts.begin(), texts.end(), "Phase: climb");
  const auto warning = std::find(texts.begin(), texts.end(), "Over 255 kt below 10,000 ft: slow down.");
  EXPECT_LT(climb, warning) << "the warning comes in the air";
  const auto received = site_.received();
  ASSERT_EQ(received.finished.size(), 1u);
  EXPECT_GT(received.finished[0].report["flags"]["speed_below_10k_seconds"].get<int>(), 0);
}

TEST_F(CliFlight, CtrlCFilesEarly) {
  auto cli = start_cli();
  ASSERT_TRUE(cli->wait_for_line("Phase: taxi", 60s));
  cli->signal(SIGINT);
  ASSERT_EQ(cli->wait_exit(30s), 0) << testing::PrintToString(cli->out_lines());
  const auto out = cli->out_lines();
  EXPECT_TRUE(has(out, "Ctrl+C: filing the report now…"));
  EXPECT_TRUE(has(log_texts(*cli), "Filing a flight that never took off: it won't be approved."));
  EXPECT_TRUE(out[out.size() - 2].starts_with("Not approved: score 0, earned 0 Cr, ")) << out[out.size() - 2];
  ASSERT_EQ(site_.received().finished.size(), 1u);
}

// The site lost the flight: the filing is answered 404. The program says so once
// on standard error and exits 1; the journal keeps the track, closed.
TEST_F(CliFlight, AFlightTheSiteNoLongerKnowsEndsTheRun) {
  site_.fail({.path = "finish",
              .status = 404,
              .count = 1,
              .duration = std::nullopt,
              .error = "No flight 1 on this site.",
              .raw_body = std::nullopt,
              .hold = std::nullopt});
  auto cli = start_cli();
  ASSERT_TRUE(cli->wait_for_line("Phase: taxi", 60s));
  cli->signal(SIGINT);
  ASSERT_EQ(cli->wait_exit(30s), 1) << testing::PrintToString(cli->out_lines());
  EXPECT_EQ(cli->err_lines(),
            std::vector<std::string>{"Tracking stopped: the site no longer knows flight #1, "
                                     "so it can't be filed. Its track is kept in the flight "
                                     "journal."});
  const auto texts = log_texts(*cli);
  EXPECT_FALSE(std::any_of(texts.begin(), texts.end(), [](auto& t) {
    return t.starts_with("Filing failed");
  })) << testing::PrintToString(texts);
  EXPECT_TRUE(site_.received().finished.empty());

  auto journal = Journal::open(cli->state_home() / "Pelmora" / "flights.db");
  ASSERT_TRUE(journal.has_value()) << journal.error().message;
  auto kept = journal->journal->load_flight(1);
  ASSERT_TRUE(kept.has_value()) << kept.error().message;
  EXPECT_EQ(kept->status, FlightStatus::Cancelled);
  EXPECT_FALSE(kept->points.empty());
}

TEST_F(CliFlight, UploadsFailingForAMinuteLoseNoPoint) {
  site_.fail({.path = "positions",
              .status = 503,
              .count = std::nullopt,
              .duration = 60s,
              .error = "The site is down for maintenance. Try again later.",
              .raw_body = std::nullopt,
              .hold = std::nullopt});
  auto cli = start_cli();
  ASSERT_EQ(cli->wait_exit(flight_time_limit), 0) << testing::PrintToString(cli->out_lines());
  EXPECT_TRUE(
      has(log_texts(*cli), "Upload failed, will retry: The site is down for maintenance. Try again later."));

  // Every point the flight recorded reached the site: accepted batches and the report.
  const auto received = site_.received();
  ASSERT_EQ(received.finished.size(), 1u);
  std::set<std::int64_t> times;
  std::vector<std::string> phases;
  auto take = [&](const Json& points) {
    for (const auto& p : points) {
      times.insert(p["t"].get<std::int64_t>());
      phases.push_back(p["phase"].get<std::string>());
    }
  };
  for (const auto& batch : received.positions) take(batch.points);
  take(received.finished[0].report["points"]);
  for (const char* phase : {"boarding", "taxi", "takeoff", "climb", "landed", "taxi in", "arrived"})
    EXPECT_NE(std::find(phases.begin(), phases.end(), phase), phases.end()) << phase;
  EXPECT_GE(times.size(), 8u);
}

// The flight flown and filed goes into the logbook, and the console writes its track
// in both formats for GPSBabel to read back; a flight the logbook doesn't have is
// refused.
TEST_F(CliFlight, AFiledFlightGoesIntoTheLogbookAndExports) {
  TempFolder state("pelmora-state-");
  const std::vector<std::string> env{"XDG_STATE_HOME=" + state.path().string()};
  ChildProcess cli(bin_dir + "/pelmora-cli", flight_args(site_.base_url(), xplane_port_), env);
  ASSERT_EQ(cli.wait_exit(flight_time_limit), 0) << testing::PrintToString(cli.out_lines());
  const auto received = site_.received();
  ASSERT_EQ(received.finished.size(), 1u);
  const auto& report = received.finished[0].report;

  LogbookFlight flown;
  {
    auto journal = Journal::open(state.path() / "Pelmora" / "flights.db");
    ASSERT_TRUE(journal.has_value()) << journal.error().message;
    auto entries = journal->journal->logbook_entries();
    ASSERT_TRUE(entries.has_value());
    ASSERT_EQ(entries->size(), 1u);
    const LogbookEntry& e = (*entries)[0];
    EXPECT_EQ(e.flight_id, 1);
    EXPECT_EQ(e.departure, "EGLL");
    EXPECT_EQ(e.aircraft, "C172");
    EXPECT_TRUE(e.approved);
    EXPECT_EQ(e.landing_fpm, report["landing"]["fpm"].get<int>());
    ASSERT_TRUE(e.block_off);
    // The report gives it in whole seconds.
    EXPECT_NEAR(*e.block_off, report["block_off"].get<double>(), 1.0);
    ASSERT_TRUE(e.block_hours());
    auto found = journal->journal->logbook_flight_by_site_id(1);
    ASSERT_TRUE(found.has_value() && *found);
    flown = std::move(**found);
  }
  ASSERT_FALSE(flown.track.empty());
  ASSERT_FALSE(flown.evidence.touchdowns.empty());
  EXPECT_TRUE(flown.evidence.scored);
  EXPECT_TRUE(flown.airports.departure) << "the site knows Heathrow";

  for (const std::string format : {"gpx", "kml"}) {
    SCOPED_TRACE(format);
    const auto file = state.path() / ("flight." + format);
    ChildProcess exporting(bin_dir + "/pelmora-cli",
                           {"--export", "1", "--format", format, "--out", file.string()}, env);
    ASSERT_EQ(exporting.wait_exit(30s), 0) << testing::PrintToString(exporting.err_lines());
    EXPECT_TRUE(exporting.err_lines().empty()) << testing::PrintToString(exporting.err_lines());
    EXPECT_EQ(test_support::run_tool("xmllint", {"--noout", file.string()}).status, 0);
    const auto read = test_support::gpsbabel_read(file, format, "-t");
    ASSERT_TRUE(read);
    std::vector<std::string> times;
    for (const auto& r : *read)
      if (!r.time.empty()) times.push_back(r.date + " " + r.time);
    ASSERT_EQ(times.size(), flown.track.size());
    for (std::size_t i = 0; i < times.size(); ++i) {
      std::string iso = utc_iso8601(flown.track[i].t);  // 2026-12-14T22:58:49Z
      std::replace(iso.begin(), iso.end(), '-', '/');
      EXPECT_EQ(times[i], iso.substr(0, 10) + " " + iso.substr(11, 8)) << "point " << i;
    }
  }

  const auto absent_file = state.path() / "absent.gpx";
  ChildProcess absent(bin_dir + "/pelmora-cli",
                      {"--export", "999", "--format", "gpx", "--out", absent_file.string()}, env);
  ASSERT_EQ(absent.wait_exit(30s), 1);
  EXPECT_EQ(absent.err_lines(), std::vector<std::string>{"No such flight in the logbook."});
  EXPECT_TRUE(absent.out_lines().empty());
  EXPECT_FALSE(std::filesystem::exists(absent_file));

  // --out writes into what the name stands for, as cp and curl -o do.
  const auto target = state.path() / "kept.gpx";
  const auto link = state.path() / "link.gpx";
  std::filesystem::create_symlink(target, link);
  const auto fifo = state.path() / "pipe.gpx";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  std::string piped;
  std::thread reader([&] {
    std::ifstream in(fifo);
    piped.assign(std::istreambuf_iterator<char>(in), {});
  });
  for (const auto& out : {link, fifo}) {
    ChildProcess exporting(bin_dir + "/pelmora-cli",
                           {"--export", "1", "--format", "gpx", "--out", out.string()}, env);
    EXPECT_EQ(exporting.wait_exit(30s), 0) << testing::PrintToString(exporting.err_lines());
  }
  // Whatever the program did, the reader gets an end and the test goes on.
  if (const int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK); fd >= 0) ::close(fd);
  reader.join();
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  EXPECT_EQ(test_support::run_tool("xmllint", {"--noout", target.string()}).status, 0);
  EXPECT_TRUE(piped.starts_with("<?xml")) << piped.substr(0, 40);
  ChildProcess onto_folder(bin_dir + "/pelmora-cli",
                           {"--export", "1", "--format", "gpx", "--out", state.path().string()}, env);
  EXPECT_EQ(onto_folder.wait_exit(30s), 1);
  EXPECT_EQ(onto_folder.err_lines(),
            std::vector<std::string>{"Couldn't write " + state.path().string() + ": it is a folder."});
}

// Killed in the cruise, the program is started again with --resume against the same
// stand-in, whose aircraft flies on from where it was: the site gets one flight
// with every journaled point, the first run's block-off and the second run's landing.
// Two programs resuming the same flight at once would file it twice: the first to
// claim it flies it, the other says who has it and leaves it alone.
TEST_F(CliFlight, TwoResumesAtOnceFileTheFlightOnce) {
  TempFolder state("pelmora-state-");
  const std::vector<std::string> env{"XDG_STATE_HOME=" + state.path().string()};
  ASSERT_TRUE(killed_at("Phase: climb", env));
  auto a = start_resume(env);
  auto b = start_resume(env);
  const int a_status = a->wait_exit(flight_time_limit).value_or(-1);
  const int b_status = b->wait_exit(flight_time_limit).value_or(-1);
  ASSERT_EQ(std::min(a_status, b_status), 0);
  ASSERT_EQ(std::max(a_status, b_status), 1);
  const ChildProcess& flew = a_status == 0 ? *a : *b;
  const ChildProcess& refused = a_status == 0 ? *b : *a;
  EXPECT_EQ(refused.err_lines(),
            std::vector<std::string>{"Flight #1 is being tracked by another Pelmora (process " +
                                     std::to_string(flew.pid()) + ")."});
  EXPECT_EQ(site_.received().finished.size(), 1u);
  EXPECT_EQ(site_.received().started.size(), 1u);
}

// A file-size limit, in the shell's blocks of 512 bytes, and where it stops the
// journal.
struct FileSizeCase {
  std::string_view name;
  int blocks;
  // Whether the flight's row is made before writes fail: the journal then keeps
  // the flight unfinished although the site has it filed.
  bool row_made;
};

const FileSizeCase file_size_cases[] = {
    {"JournalCantOpen", 24, false},
    {"JournalFailsAfterTheFlightOpened", 160, true},
};

void PrintTo(const FileSizeCase& c, std::ostream* os) {
  *os << c.name;
}

class CliFileSizeLimit : public CliFlight, public ::testing::WithParamInterface<FileSizeCase> {};

// Under a file-size limit the journal's writes fail as a full disk's do: said once,
// and the flight goes on to its filing instead of dying in the climb. Resumed
// without the limit, a flight the journal still holds as unfinished is found filed
// on the site: nothing is flown or filed again, it goes into the logbook with the
// track the journal kept (so it can be exported), and it is no longer offered.
TEST_P(CliFileSizeLimit, FailsTheJournalNotTheFlightAndNothingIsFlownTwice) {
  const FileSizeCase& c = GetParam();
  TempFolder state("pelmora-state-");
  std::vector<std::string> args{"-c", "ulimit -f " + std::to_string(c.blocks) + " && exec \"$0\" \"$@\"",
                                bin_dir + "/pelmora-cli"};
  for (const std::string& a : flight_args(site_.base_url(), xplane_port_)) args.push_back(a);
  ChildProcess cli("/bin/sh", args, {"XDG_STATE_HOME=" + state.path().string()});
  ASSERT_EQ(cli.wait_exit(flight_time_limit), 0)
      << testing::PrintToString(cli.out_lines()) << testing::PrintToString(cli.err_lines());
  const auto err = cli.err_lines();
  ASSERT_FALSE(err.empty()) << "the failed journal writes went unsaid";
  EXPECT_EQ(err.size(), 1u) << testing::PrintToString(err);
  EXPECT_TRUE(cli.out_lines().back().starts_with("Report: ")) << testing::PrintToString(cli.out_lines());
  EXPECT_EQ(site_.received().finished.size(), 1u);

  const std::vector<std::string> env{"XDG_STATE_HOME=" + state.path().string()};
  expect_filed_on_resume(env, c.row_made);
  EXPECT_EQ(site_.received().finished.size(), 1u);
  EXPECT_EQ(site_.received().started.size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Limits, CliFileSizeLimit, ::testing::ValuesIn(file_size_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// A disk of its own for the state folder, as small as asked: a tmpfs, mounted
// where this test may mount one.
class SmallDisk {
 public:
  explicit SmallDisk(std::string_view size) {
    const std::string options = "size=" + std::string(size);
    mounted_ = ::mount("tmpfs", folder_.path().c_str(), "tmpfs", 0, options.c_str()) == 0;
  }
  ~SmallDisk() {
    if (mounted_) ::umount2(folder_.path().c_str(), MNT_DETACH);
  }
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;
  bool mounted() const { return mounted_; }
  const std::filesystem::path& path() const { return folder_.path(); }
  // Room made as a pilot would make it: the disk grows, what is on it stays.
  bool grow(std::string_view size) const {
    const std::string options = "size=" + std::string(size);
    return ::mount("tmpfs", folder_.path().c_str(), "tmpfs", MS_REMOUNT, options.c_str()) == 0;
  }

 private:
  TempFolder folder_{"pelmora-state-"};
  bool mounted_ = false;
};

// Where room is made on a full disk: after the program stopped, or while it still
// retries the journal after the filing.
struct FullDiskCase {
  std::string_view name;
  bool room_while_running;
};

const FullDiskCase full_disk_cases[] = {{"RoomMadeAfterTheProgramStopped", false},
                                        {"RoomMadeAsTheReportWent", true}};

void PrintTo(const FullDiskCase& c, std::ostream* os) {
  *os << c.name;
}

class CliFullDisk : public CliFlight, public ::testing::WithParamInterface<FullDiskCase> {};

// The state folder on a 160 KiB disk for the whole flight: the journal fills it
// early (the row and a few points fit) and the flight is filed all the same. Room
// made while the program still retries the journal after the filing, the whole
// flight goes into the logbook with the site's verdict; made only after it stopped,
// the resume finds the flight filed on the site and the logbook gets what the
// journal kept. Either way --export finds the flight.
TEST_P(CliFullDisk, AFlightFlownOnAFullDiskIsFiledInTheLogbook) {
  const FullDiskCase& c = GetParam();
  SmallDisk disk("160k");
  if (!disk.mounted()) GTEST_SKIP() << "mounting a tmpfs needs root: " << std::strerror(errno);
  const std::vector<std::string> env{"XDG_STATE_HOME=" + disk.path().string()};
  auto cli = std::make_unique<ChildProcess>(bin_dir + "/pelmora-cli",
                                            flight_args(site_.base_url(), xplane_port_), env);
  if (c.room_while_running) {
    ASSERT_TRUE(cli->wait_for_line("Report: ", flight_time_limit))
        << testing::PrintToString(cli->out_lines());
    ASSERT_TRUE(disk.grow("4m"));
  }
  ASSERT_EQ(cli->wait_exit(flight_time_limit), 0)
      << testing::PrintToString(cli->out_lines()) << testing::PrintToString(cli->err_lines());
  const auto err = cli->err_lines();
  ASSERT_EQ(err.size(), 1u) << testing::PrintToString(err);
  EXPECT_TRUE(err[0].starts_with("The flight journal couldn't ")) << err[0];
  if (!c.room_while_running) {
    ASSERT_TRUE(disk.grow("4m"));
    expect_filed_on_resume(env, true);
    return;
  }
  auto journal = Journal::open(disk.path() / "Pelmora" / "flights.db");
  ASSERT_TRUE(journal.has_value()) << journal.error().message;
  auto flight = journal->journal->logbook_flight_by_site_id(1);
  ASSERT_TRUE(flight.has_value() && *flight);
  EXPECT_TRUE((*flight)->entry.verdict_kept);
  EXPECT_TRUE((*flight)->entry.approved);
  const auto received = site_.received();
  ASSERT_EQ(received.finished.size(), 1u);
  std::size_t on_site = received.finished[0].report["points"].size();
  for (const auto& batch : received.positions) on_site += batch.points.size();
  EXPECT_EQ((*flight)->track.size(), on_site) << "every point the site has";
}

INSTANTIATE_TEST_SUITE_P(Room, CliFullDisk, ::testing::ValuesIn(full_disk_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// The quick flight with a long cruise at 90 kt, so that the aircraft is still in
// the air after flying on for most of a minute with nobody watching: a landing
// nobody saw is no landing, and the resumed flight must see its own.
class CliLongCruise : public CliFlight {
  std::vector<std::string> standin_options() const override { return {"--cruise", "90"}; }
};

TEST_F(CliLongCruise, KilledMidFlightThenResumedFilesOneFlight) {
  TempFolder state("pelmora-state-");
  const std::vector<std::string> env{"XDG_STATE_HOME=" + state.path().string()};
  const auto first = killed_at("Phase: cruise", env);
  ASSERT_TRUE(first);

  JournaledFlight kept;
  {
    auto journal = Journal::open(state.path() / "Pelmora" / "flights.db");
    ASSERT_TRUE(journal.has_value()) << journal.error().message;
    auto flight = journal->journal->load_flight(1);
    ASSERT_TRUE(flight.has_value()) << flight.error().message;
    kept = std::move(*flight);
  }
  ASSERT_EQ(kept.status, FlightStatus::Open);
  ASSERT_TRUE(kept.state.block_off.has_value());

  const auto resumed = start_resume(env);
  ChildProcess& second = *resumed;
  ASSERT_EQ(second.wait_exit(flight_time_limit), 0)
      << testing::PrintToString(second.out_lines()) << testing::PrintToString(second.err_lines());
  const auto out = second.out_lines();
  ASSERT_GE(out.size(), 3u);
  EXPECT_EQ(out[0], "Signed in as Demo Pilot (Northwind Virtual).");
  EXPECT_EQ(out[1], "Resuming flight #1: EGLL to EGLL, " + std::to_string(kept.points.size()) +
                        " track points kept.");
  EXPECT_TRUE(out[2].starts_with("Tracking. ")) << out[2];
  const auto texts = log_texts(second);
  EXPECT_TRUE(has(texts, "Resumed after 0 min.")) << testing::PrintToString(texts);
  EXPECT_FALSE(
      std::any_of(texts.begin(), texts.end(), [](auto& t) { return t.starts_with("Aircraft jumped"); }));
  EXPECT_TRUE(std::any_of(texts.begin(), texts.end(), [](auto& t) { return t.starts_with("Touchdown: "); }));
  EXPECT_TRUE(second.err_lines().empty()) << testing::PrintToString(second.err_lines());

  const auto received = site_.received();
  ASSERT_EQ(received.started.size(), 1u);
  ASSERT_EQ(received.finished.size(), 1u);
  const auto& report = received.finished[0].report;
  EXPECT_EQ(report["block_off"], static_cast<std::int64_t>(*kept.state.block_off));
  EXPECT_TRUE(report["landing"].is_object());
  EXPECT_FALSE(report["flags"]["slew_used"].get<bool>());
  std::set<std::int64_t> on_site;
  for (const auto& batch : received.positions)
    for (const auto& p : batch.points) on_site.insert(p["t"].get<std::int64_t>());
  for (const auto& p : report["points"]) on_site.insert(p["t"].get<std::int64_t>());
  for (const auto& p : kept.points)
    EXPECT_TRUE(on_site.contains(p.position.t)) << "point at " << p.position.t;
}

// Killed in the cruise, then one byte of the log's header changed (salt-1, which
// SQLite checks before it reads a frame): the resume copies the file and its log
// aside, rebuilds the header from the frames and flies the flight on with every point
// it had, instead of finding nothing to resume and deleting the log.
TEST_F(CliLongCruise, ADamagedLogHeaderIsRebuiltAndTheFlightResumed) {
  TempFolder state("pelmora-state-");
  const std::vector<std::string> env{"XDG_STATE_HOME=" + state.path().string()};
  ASSERT_TRUE(killed_at("Phase: cruise", env));
  const auto folder = state.path() / "Pelmora";
  const auto wal = folder / "flights.db-wal";
  ASSERT_GT(std::filesystem::file_size(wal), 32u);

  // What the journal holds, read from a copy so the files stay as the kill left them.
  std::size_t kept_points = 0;
  {
    TempFolder copy("pelmora-state-");
    std::filesystem::copy_file(folder / "flights.db", copy.path() / "flights.db");
    std::filesystem::copy_file(wal, copy.path() / "flights.db-wal");
    auto journal = Journal::open(copy.path() / "flights.db");
    ASSERT_TRUE(journal.has_value()) << journal.error().message;
    auto flight = journal->journal->load_flight(1);
    ASSERT_TRUE(flight.has_value()) << flight.error().message;
    kept_points = flight->points.size();
  }
  ASSERT_GT(kept_points, 0u);
  {
    std::fstream log(wal, std::ios::in | std::ios::out | std::ios::binary);
    log.seekg(16);
    const char was = static_cast<char>(log.get());
    log.seekp(16);
    log.put(static_cast<char>(was ^ 0x5a));
  }

  const auto resumed = start_resume(env);
  ASSERT_EQ(resumed->wait_exit(flight_time_limit), 0)
      << testing::PrintToString(resumed->out_lines()) << testing::PrintToString(resumed->err_lines());
  const auto err = resumed->err_lines();
  ASSERT_EQ(err.size(), 1u) << testing::PrintToString(err);
  EXPECT_TRUE(err[0].starts_with("The log of the flight journal " + (folder / "flights.db").string() +
                                 " had a damaged header; both were copied to flights.db.damaged-"))
      << err[0];
  EXPECT_TRUE(err[0].ends_with(
      " as they were, the header was rebuilt from the log's own frames, and the journal goes on with all the "
      "log held."))
      << err[0];
  const auto out = resumed->out_lines();
  ASSERT_GE(out.size(), 2u);
  EXPECT_EQ(out[1],
            "Resuming flight #1: EGLL to EGLL, " + std::to_string(kept_points) + " track points kept.");
  EXPECT_EQ(site_.received().started.size(), 1u);
  EXPECT_EQ(site_.received().finished.size(), 1u);

  std::size_t copies = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    if (entry.path().filename().string().starts_with("flights.db.damaged-")) ++copies;
  EXPECT_EQ(copies, 2u) << "the file and its log, kept as they were";
}

// Killed in the cruise and left down while the stand-in flies on: 50 s at 90 kt
// is about 1.3 nm, farther than a fixed mile would allow, and within what the time
// away allows at that speed. The resumed flight files once, approved, with no
// slew; its journal keeps the log of both runs and the downtime.
TEST_F(CliLongCruise, DownWhileTheAircraftFliesOnResumesClean) {
  constexpr auto down_for = 50s;
  TempFolder state("pelmora-state-");
  const std::vector<std::string> env{"XDG_STATE_HOME=" + state.path().string()};
  const auto first = killed_at("Phase: cruise", env);
  ASSERT_TRUE(first);
  const auto first_texts = log_texts(*first);
  // Nothing to wait for: Pelmora is down, and the downtime is what is tested.
  std::this_thread::sleep_for(down_for);

  const auto resumed = start_resume(env);
  ASSERT_EQ(resumed->wait_exit(flight_time_limit), 0)
      << testing::PrintToString(resumed->out_lines()) << testing::PrintToString(resumed->err_lines());
  const auto out = resumed->out_lines();
  ASSERT_GE(out.size(), 2u);
  EXPECT_TRUE(out[out.size() - 2].starts_with("Approved: score ")) << out[out.size() - 2];
  const auto texts = log_texts(*resumed);
  EXPECT_TRUE(has(texts, "Resumed after 1 min.")) << testing::PrintToString(texts);
  for (const auto& text : texts) {
    EXPECT_FALSE(text.starts_with("Aircraft jumped") || text.starts_with("Slew")) << text;
  }
  // The console keeps quiet about the log it kept: the first run's lines are on
  // the screen above.
  EXPECT_FALSE(has(texts, "Flight #1 started: EGLL to EGLL.")) << testing::PrintToString(texts);

  const auto received = site_.received();
  EXPECT_EQ(received.started.size(), 1u);
  ASSERT_EQ(received.finished.size(), 1u);
  const auto& report = received.finished[0].report;
  EXPECT_FALSE(report["flags"]["slew_used"].get<bool>());
  EXPECT_TRUE(report["landing"].is_object());

  auto journal = Journal::open(state.path() / "Pelmora" / "flights.db");
  ASSERT_TRUE(journal.has_value()) << journal.error().message;
  auto filed = journal->journal->load_flight(1);
  ASSERT_TRUE(filed.has_value()) << filed.error().message;
  EXPECT_EQ(filed->status, FlightStatus::Filed);
  ASSERT_EQ(filed->downtimes.size(), 1u);
  const Downtime down = filed->downtimes[0];
  EXPECT_GE(down.to - down.from, std::chrono::duration<double>(down_for).count());
  // The aircraft really went on: the last point before and the first after are
  // farther apart than the mile the old rule allowed.
  const Position* before = nullptr;
  const Position* after = nullptr;
  for (const auto& p : filed->points) {
    if (static_cast<double>(p.position.t) <= down.from) before = &p.position;
    if (!after && static_cast<double>(p.position.t) >= std::floor(down.to)) after = &p.position;
  }
  ASSERT_TRUE(before && after);
  EXPECT_GT(great_circle_nm(before->lat, before->lon, after->lat, after->lon), 1.15);

  // Both runs' lines, in the order they were said; the first run's up to the kill.
  std::vector<std::string> kept;
  for (const auto& line : filed->log) kept.push_back(line.text);
  const auto at = [&](const std::string& text) { return std::find(kept.begin(), kept.end(), text); };
  ASSERT_FALSE(first_texts.empty());
  EXPECT_NE(at(first_texts.front()), kept.end()) << testing::PrintToString(kept);
  EXPECT_LT(at("Phase: cruise"), at("Resumed after 1 min.")) << testing::PrintToString(kept);
  EXPECT_TRUE(kept.back().starts_with("Report filed: score ")) << testing::PrintToString(kept);
}

// Killed while the site refuses part of the flight, the program is started again
// with --resume once the site is back. Each case is a flight of its own.
struct CrashCase {
  std::string_view name;
  // More for the stand-in's command line: a flight killed in the air must still be
  // in the air when it is resumed, as a landing nobody saw is no landing.
  std::vector<std::string> standin;
  std::string refused;  // the routes the site refuses until the kill, by part of their path
  // Log texts the first run shows, in this order, before it is killed.
  std::vector<std::string> kill_after;
  FlightStatus journaled;  // what the journal says after the kill
  bool lands_after_resume;
};

const CrashCase crash_cases[] = {
    {"UploadsRefusedKilledMidCruise",
     {"--cruise", "90"},
     "positions",
     {"Upload failed, will retry: ", "Phase: cruise"},
     FlightStatus::Open,
     true},
    {"ReportRefusedKilledAfterArrival",
     {},
     "finish",
     {"Phase: arrived", "Filing failed: "},
     FlightStatus::Arrived,
     false},
};

// Its name, for the test's name and messages.
void PrintTo(const CrashCase& c, std::ostream* os) {
  *os << c.name;
}

// A crash loses at most this much of the flight; in the air the session makes a
// point every 10 s, and a point's time is cut to the whole second.
constexpr double at_most_lost_s = 5.0;
constexpr double airborne_point_every_s = 10.0;

double wall_clock_now() {
  return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// Track points as the site received them: accepted uploads, then the report's.
std::vector<Json> track_on_site(const airline_site::Received& received) {
  std::vector<Json> track;
  for (const auto& batch : received.positions)
    for (const auto& p : batch.points) track.push_back(p);
  for (const auto& filed : received.finished)
    for (const auto& p : filed.report["points"]) track.push_back(p);
  return track;
}

// The points of uploads the site refused.
std::vector<Json> refused_points(const airline_site::Received& received) {
  std::vector<Json> points;
  for (const auto& request : received.requests) {
    if (request.status == 200 || request.target.find("/positions") == std::string::npos) continue;
    auto body = parse_json(request.body);
    if (!body || !body->contains("points")) continue;
    for (const auto& p : (*body)["points"]) points.push_back(p);
  }
  return points;
}

class CliCrash : public CliFlight, public ::testing::WithParamInterface<CrashCase> {
  std::vector<std::string> standin_options() const override { return GetParam().standin; }
};

TEST_P(CliCrash, KilledWhileTheSiteRefusesThenResumedFilesOneFlight) {
  const CrashCase& c = GetParam();
  site_.fail({.path = c.refused,
              .status = 503,
              .count = std::nullopt,
              .duration = flight_time_limit,
              .error = "The site is down for maintenance. Try again later.",
              .raw_body = std::nullopt,
              .hold = std::nullopt});
  TempFolder state("pelmora-state-");
  const std::vector<std::string> env{"XDG_STATE_HOME=" + state.path().string()};
  auto first = std::make_unique<ChildProcess>(bin_dir + "/pelmora-cli",
                                              flight_args(site_.base_url(), xplane_port_), env);
  for (const auto& text : c.kill_after) {
    ASSERT_TRUE(first->wait_for_line(text, flight_time_limit)) << testing::PrintToString(first->out_lines());
  }
  const double killed_at = wall_clock_now();
  first->signal(SIGKILL);
  ASSERT_EQ(first->wait_exit(10s), 128 + SIGKILL);
  const auto before_resume = site_.received();
  ASSERT_TRUE(before_resume.finished.empty());

  JournaledFlight kept;
  {
    auto journal = Journal::open(state.path() / "Pelmora" / "flights.db");
    ASSERT_TRUE(journal.has_value()) << journal.error().message;
    EXPECT_FALSE(journal->notice) << *journal->notice;
    auto flight = journal->journal->load_flight(1);
    ASSERT_TRUE(flight.has_value()) << flight.error().message;
    kept = std::move(*flight);
  }
  ASSERT_EQ(kept.status, c.journaled);
  ASSERT_TRUE(kept.state.block_off.has_value());
  ASSERT_FALSE(kept.points.empty());
  std::vector<Json> kept_json;
  for (const auto& p : kept.points) kept_json.push_back(position_to_json(p.position));
  // The next point after the journal's last would have been made within the
  // spacing; had it been made more than 5 s before the kill, it would be there.
  EXPECT_GE(static_cast<double>(kept.points.back().position.t) + 1.0 + airborne_point_every_s,
            killed_at - at_most_lost_s);
  // What the first run had offered the site long before the kill is all kept.
  for (const auto& p : refused_points(before_resume)) {
    EXPECT_NE(std::find(kept_json.begin(), kept_json.end(), p), kept_json.end())
        << "refused point at " << p["t"] << " is lost";
  }

  site_.clear_failures();
  const auto resumed = start_resume(env);
  ChildProcess& second = *resumed;
  ASSERT_EQ(second.wait_exit(flight_time_limit), 0)
      << testing::PrintToString(second.out_lines()) << testing::PrintToString(second.err_lines());
  const auto out = second.out_lines();
  ASSERT_GE(out.size(), 5u);
  EXPECT_EQ(out[1], "Resuming flight #1: EGLL to EGLL, " + std::to_string(kept.points.size()) +
                        " track points kept.");
  EXPECT_TRUE(out[2].starts_with("Tracking. ")) << out[2];
  EXPECT_TRUE(out[out.size() - 2].starts_with("Approved: score ")) << out[out.size() - 2];
  EXPECT_TRUE(second.err_lines().empty()) << testing::PrintToString(second.err_lines());
  const auto texts = log_texts(second);
  EXPECT_EQ(has(texts, "Resumed after 0 min."), c.lands_after_resume) << testing::PrintToString(texts);
  EXPECT_EQ(std::any_of(texts.begin(), texts.end(), [](auto& t) { return t.starts_with("Touchdown: "); }),
            c.lands_after_resume);

  const auto received = site_.received();
  ASSERT_EQ(received.started.size(), 1u);
  ASSERT_EQ(received.finished.size(), 1u);
  const auto& report = received.finished[0].report;
  EXPECT_EQ(report["block_off"], static_cast<std::int64_t>(*kept.state.block_off));
  if (!c.lands_after_resume) {
    ASSERT_TRUE(kept.state.block_on.has_value());
    EXPECT_EQ(report["block_on"], static_cast<std::int64_t>(*kept.state.block_on));
  }
  EXPECT_TRUE(report["landing"].is_object());
  EXPECT_FALSE(report["flags"]["slew_used"].get<bool>());
  // The site's track starts with the journaled one, each point once, and goes on
  // in time order.
  const auto track = track_on_site(received);
  ASSERT_GE(track.size(), kept_json.size());
  for (std::size_t i = 0; i < kept_json.size(); ++i) EXPECT_EQ(track[i], kept_json[i]) << "point " << i;
  for (std::size_t i = 1; i < track.size(); ++i) EXPECT_LE(track[i - 1]["t"], track[i]["t"]) << "point " << i;

  auto journal = Journal::open(state.path() / "Pelmora" / "flights.db");
  ASSERT_TRUE(journal.has_value()) << journal.error().message;
  auto filed = journal->journal->load_flight(1);
  ASSERT_TRUE(filed.has_value()) << filed.error().message;
  EXPECT_EQ(filed->status, FlightStatus::Filed);
}

INSTANTIATE_TEST_SUITE_P(SiteRefusing, CliCrash, ::testing::ValuesIn(crash_cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CliResume, NothingToResume) {
  airline_site::AirlineSite site;
  ASSERT_TRUE(site.listen("127.0.0.1", 0));
  PelmoraProcess cli(bin_dir + "/pelmora-cli",
                     {"--site", site.base_url(), "--key-file", test_support::demo_key_file(), "--resume"});
  ASSERT_EQ(cli.wait_exit(30s), 1);
  EXPECT_EQ(cli.out_lines(), std::vector<std::string>{"Signed in as Demo Pilot (Northwind Virtual)."});
  EXPECT_EQ(cli.err_lines(), std::vector<std::string>{"No unfinished flight to resume on this site."});
  EXPECT_TRUE(site.received().started.empty());
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (auto end = text.find('\n'); end != std::string::npos; end = text.find('\n', start = end + 1))
    lines.push_back(text.substr(start, end - start));
  lines.push_back(text.substr(start));
  return lines;
}

// Start-up failures: one line on standard error (the usage takes four), nothing on standard output, exit 1.
TEST(CliStartUp, BadInputGivesOneErrorLine) {
  airline_site::AirlineSite site;
  ASSERT_TRUE(site.listen("127.0.0.1", 0));
  const std::string url = site.base_url();
  simbrief_standin::SimbriefStandin simbrief;
  ASSERT_TRUE(simbrief.listen());
  const std::string fetcher = simbrief.fetcher_url();
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string error;
  };
  const std::string usage =
      "Usage: pelmora-cli --site URL --key API_KEY --dep ICAO --arr ICAO [--aircraft NAME] [--pax N | "
      "--cargo KG] "
      "[--flight NUM] [--minutes N] [--sim auto|msfs|xplane] [--xplane-host HOST] [--xplane-port PORT]\n"
      "       pelmora-cli --site URL --key API_KEY --resume [--sim auto|msfs|xplane] [--xplane-host HOST] "
      "[--xplane-port PORT]\n"
      "       pelmora-cli --export FLIGHT_ID --format gpx|kml --out FILE\n"
      "--key-file FILE instead of --key API_KEY reads the key from the file's first line, out of the process "
      "list.";
  const Case cases[] = {
      {"missing key", {"--site", url, "--dep", "EGLL", "--arr", "EGWU", "--pax", "5"}, usage},
      {"no passengers",
       {"--site", url, "--key", "demo-key", "--dep", "egll", "--arr", "egwu"},
       "Enter how many passengers you're carrying. Pay is based on your load, so an empty flight earns "
       "nothing."},
      {"cargo then pax",
       {"--site", url, "--key", "demo-key", "--dep", "EGLL", "--arr", "EGWU", "--cargo", "--pax", "10"},
       "Enter how much cargo you're carrying. Pay is based on your load, so an empty flight earns nothing."},
      {"short departure",
       {"--site", url, "--key", "demo-key", "--dep", "EG", "--arr", "EGWU", "--pax", "5"},
       "Fill in From, To and Aircraft first."},
      {"invalid address",
       {"--site", "ftp://va.example", "--key", "k", "--dep", "EGLL", "--arr", "EGWU", "--pax", "5"},
       "The site address isn't a valid URL."},
      {"wrong key",
       {"--site", url, "--key", "nope", "--dep", "EGLL", "--arr", "EGWU", "--pax", "5"},
       "Can't sign in: Invalid API key."},
      {"an unknown SimBrief user",
       {"--site", url, "--key", "demo-key", "--simbrief", "bob", "--simbrief-url", fetcher},
       "SimBrief has no OFP for bob: Unknown UserID."},
      {"no OFP on SimBrief",
       {"--site", url, "--key", "demo-key", "--simbrief", "nwv_noplan", "--simbrief-url", fetcher},
       "SimBrief has no OFP for nwv_noplan: No flight plan on file for the specified user."},
      {"export in an unknown format", {"--export", "1", "--format", "kmz", "--out", "f.kmz"}, usage},
      {"export without a file", {"--export", "1", "--format", "gpx"}, usage},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PelmoraProcess cli(bin_dir + "/pelmora-cli", c.args);
    ASSERT_EQ(cli.wait_exit(30s), 1);
    EXPECT_EQ(cli.err_lines(), lines_of(c.error));
    EXPECT_TRUE(cli.out_lines().empty());
  }

  PelmoraProcess unreachable(bin_dir + "/pelmora-cli", {"--site", "http://127.0.0.1:1/", "--key", "k",
                                                        "--dep", "EGLL", "--arr", "EGWU", "--pax", "5"});
  ASSERT_EQ(unreachable.wait_exit(60s), 1);
  ASSERT_EQ(unreachable.err_lines().size(), 1u);
  EXPECT_TRUE(unreachable.err_lines()[0].starts_with("Can't sign in: Can't reach the site: "));
}

}  // namespace
}  // namespace pelmora
