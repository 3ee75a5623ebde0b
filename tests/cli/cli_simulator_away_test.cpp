// pelmora-cli while the simulator goes away and comes back, as a pilot meets it:
// the X-Plane stand-in killed in the cruise and started again somewhere else, or
// showing X-Plane's replay, and MSFS (the stand-in SimConnect.dll) crashing to the
// desktop and starting again at a gate. Only what was flown reaches the report:
// nothing that came back where it wasn't flown is filed by itself, and a replay is
// held like a pause.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "airline_site.hpp"
#include "demo_key_file.hpp"
#include "sim_msfs/fake_simconnect.hpp"
#include "support/child_process.hpp"
#include "support/temp_folder.hpp"

namespace pelmora {
namespace {

using namespace std::chrono_literals;
using test_support::ChildProcess;

const std::string bin_dir = PELMORA_BIN_DIR;
constexpr auto flight_time_limit = 240s;

struct Case {
  std::string_view name;
  std::vector<std::string> first_run;  // the stand-in's options before the kill
  // The console line after which the stand-in is killed, and the one after which
  // it starts again with `second_run`; no kill without them.
  std::string kill_after;
  std::string restart_after;
  std::vector<std::string> second_run;
  // Log texts that must come, in this order, from the restart on.
  std::vector<std::string> said;
  bool filed_by_itself;
  bool landing;
  bool slew;
  // Instead of X-Plane: MSFS crashing to the desktop, as PELMORA_FAKE_SIMCONNECT_CRASH_TO_DESKTOP.
  std::string msfs_crash{};
};

void PrintTo(const Case& c, std::ostream* os) {
  *os << c.name;
}

const std::string came_back_on_the_ground = "X-Plane came back on the ground at ";
const std::string no_landing_seen = "no landing was seen, so this flight can't be filed as flown.";

const Case cases[] = {
    {"KilledInTheCruiseAndStartedAgainParkedAtAGate",
     {"--cruise", "90"},
     "Phase: cruise",
     "[sim] Lost X-Plane, reconnecting…",
     {"--parked-at", "51.4713,-0.4530,83,270"},
     {came_back_on_the_ground, "It won't be filed by itself: press Ctrl+C to file it as it stands"},
     false,
     false,
     true},
    // Started again only once the console has said the simulator is lost, a minute
    // after its last sample, 40 nm north of Heathrow.
    {"BackInTheAir40NmAwayAfterAMinute",
     {"--cruise", "120"},
     "Phase: cruise",
     "No data from X-Plane since ",
     {"--flying-at", "52.1370,-0.4530,3000,0,90"},
     {"Aircraft jumped ", "X-Plane came back ", "It won't be filed by itself: press Ctrl+C"},
     false,
     false,
     true},
    // Ten seconds into the cruise X-Plane shows its replay from the stand: had the
    // samples gone on, the aircraft would have been back on the ground and away.
    {"AReplayIsHeldLikeAPause", {"--cruise", "40", "--replay", "45,10"}, "", "", {}, {}, true, true, false},
    // Gone 45 s into the flight, in the cruise, and back at a gate 10 s later; the
    // link takes a silence of 30 s for the end of the connection.
    {"MsfsCrashedToTheDesktopAndBackAtAGate",
     {},
     "",
     "",
     {},
     {"Microsoft Flight Simulator came back on the ground at ", "It won't be filed by itself"},
     false,
     false,
     true,
     "45:10:51.4713,-0.4530"},
};

class CliSimulatorAway : public ::testing::TestWithParam<Case> {
 protected:
  void SetUp() override { ASSERT_TRUE(site_.listen("127.0.0.1", 0)); }

  // The stand-in on `port`, 0 for any free one; its port once it listens.
  std::optional<std::uint16_t> start_standin(std::uint16_t port, const std::vector<std::string>& options) {
    std::vector<std::string> args{"--port", std::to_string(port), "--profile", "quick"};
    args.insert(args.end(), options.begin(), options.end());
    xplane_ = std::make_unique<ChildProcess>(bin_dir + "/pelmora-xplane-standin", std::move(args));
    const auto line = xplane_->wait_for_line("listening on 127.0.0.1:", 10s);
    if (!line) return std::nullopt;
    return static_cast<std::uint16_t>(std::stoi(line->substr(line->rfind(':') + 1)));
  }

  void TearDown() override {
    if (xplane_) xplane_->signal(SIGTERM);
  }

  // Log lines without their "[hh:mm:ss] " stamp, from line `from` of the output on.
  static std::vector<std::string> log_texts(const ChildProcess& cli, std::size_t from = 0) {
    std::vector<std::string> texts;
    const auto out = cli.out_lines();
    for (std::size_t i = from; i < out.size(); ++i) {
      const auto& line = out[i];
      if (line.size() > 11 && line[0] == '[' && line[9] == ']') texts.push_back(line.substr(11));
    }
    return texts;
  }

  // The site has the aircraft on the ground at least this long after the track's
  // first point on the ground after the air: long enough to have parked many times over.
  bool on_the_ground_on_the_site_for(double seconds) const {
    return site_.wait_for(
        [&](const airline_site::Received& r) {
          double back_t = std::nan("");  // none yet
          double last_t = 0.0;
          bool airborne = false;
          for (const auto& batch : r.positions) {
            for (const auto& p : batch.points) {
              const double t = p["t"].get<double>();
              if (!p["on_ground"].get<bool>()) {
                airborne = true;
                back_t = std::nan("");
              } else if (airborne && std::isnan(back_t)) {
                back_t = t;
              }
              last_t = t;
            }
          }
          return last_t - back_t >= seconds;
        },
        flight_time_limit);
  }

  airline_site::AirlineSite site_;
  std::unique_ptr<ChildProcess> xplane_;
};

TEST_P(CliSimulatorAway, OnlyWhatWasFlownReachesTheReport) {
  const Case& c = GetParam();
  TempFolder state("pelmora-state-");
  std::vector<std::string> args{"--site",     site_.base_url(), "--key-file", test_support::demo_key_file(),
                                "--dep",      "egll",           "--arr",      "egll",
                                "--aircraft", "C172",           "--pax",      "1"};
  std::vector<std::string> env{"XDG_STATE_HOME=" + state.path().string()};
  std::optional<std::uint16_t> port;
  if (c.msfs_crash.empty()) {
    port = start_standin(0, c.first_run);
    ASSERT_TRUE(port);
    for (std::string arg : {"--xplane-host", "127.0.0.1", "--xplane-port"}) args.push_back(arg);
    args.push_back(std::to_string(*port));
  } else {
    for (std::string arg : {"--sim", "msfs"}) args.push_back(arg);
    env.push_back("MSFS_SDK=" + pelmora::testing::sdk_folder_of(PELMORA_FAKE_SIMCONNECT).string());
    env.push_back("PELMORA_FAKE_SIMCONNECT_FLIGHT=quick");
    env.push_back("PELMORA_FAKE_SIMCONNECT_CRASH_TO_DESKTOP=" + c.msfs_crash);
  }
  ChildProcess cli(bin_dir + "/pelmora-cli", args, env);
  std::size_t back_from = 0;
  if (!c.kill_after.empty()) {
    ASSERT_TRUE(cli.wait_for_line(c.kill_after, flight_time_limit))
        << ::testing::PrintToString(cli.out_lines());
    // X-Plane crashed to the desktop
    xplane_->signal(SIGKILL);
    ASSERT_EQ(xplane_->wait_exit(10s), 128 + SIGKILL);
    ASSERT_TRUE(cli.wait_for_line(c.restart_after, flight_time_limit))
        << ::testing::PrintToString(cli.out_lines());
    back_from = cli.out_lines().size();
    ASSERT_EQ(start_standin(*port, c.second_run), *port);
  }

  if (!c.filed_by_itself) {
    std::size_t at = back_from;
    for (const std::string& text : c.said) {
      SCOPED_TRACE(text);
      const auto line = cli.wait_for_line("] " + text, flight_time_limit, at);
      ASSERT_TRUE(line) << ::testing::PrintToString(cli.out_lines());
      const auto out = cli.out_lines();
      at = static_cast<std::size_t>(
          std::find(out.begin() + static_cast<std::ptrdiff_t>(at), out.end(), *line) - out.begin());
    }
    if (c.said.front().find("came back on the ground") != std::string::npos) {
      // Parked at the gate ten times as long as block on needs, and nothing filed.
      ASSERT_TRUE(on_the_ground_on_the_site_for(30.0));
    }
    EXPECT_TRUE(site_.received().finished.empty()) << "filed by itself";
    cli.signal(SIGINT);
  }
  ASSERT_EQ(cli.wait_exit(flight_time_limit), 0) << ::testing::PrintToString(cli.out_lines());

  const auto texts = log_texts(cli);
  const auto touchdowns = std::count_if(texts.begin(), texts.end(),
                                        [](const std::string& t) { return t.starts_with("Touchdown: "); });
  EXPECT_EQ(touchdowns, c.landing ? 1 : 0) << ::testing::PrintToString(texts);
  const auto back = std::find_if(texts.begin(), texts.end(), [](const std::string& t) {
    return t.find("came back on the ground at ") != std::string::npos;
  });
  if (back != texts.end()) {
    EXPECT_TRUE(back->ends_with(no_landing_seen)) << *back;
  }
  const auto received = site_.received();
  ASSERT_EQ(received.finished.size(), 1u);
  const auto& report = received.finished[0].report;
  EXPECT_EQ(report["landing"].is_object(), c.landing) << report.dump();
  EXPECT_EQ(report["flags"]["slew_used"].get<bool>(), c.slew);
  if (c.filed_by_itself) {
    const auto out = cli.out_lines();
    EXPECT_TRUE(out[out.size() - 2].starts_with("Approved: score ")) << out[out.size() - 2];
  }
  if (std::find(c.first_run.begin(), c.first_run.end(), "--replay") != c.first_run.end()) {
    // the replay came while the aircraft flew
    const auto standin = xplane_->err_lines();
    for (const char* said : {": showing the replay.", ": back from the replay."}) {
      EXPECT_TRUE(std::any_of(standin.begin(), standin.end(),
                              [&](const std::string& line) { return line.ends_with(said); }))
          << said << ::testing::PrintToString(standin);
    }
    EXPECT_TRUE(std::none_of(texts.begin(), texts.end(),
                             [](const std::string& t) { return t.find("came back") != std::string::npos; }));
  }
}

INSTANTIATE_TEST_SUITE_P(Comebacks, CliSimulatorAway, ::testing::ValuesIn(cases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace pelmora
