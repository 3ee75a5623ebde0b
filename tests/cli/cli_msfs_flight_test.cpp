// pelmora-cli --sim msfs as a pilot runs it: the real MSFS link loads the stand-in
// SimConnect.dll, which flies its scripted flight the way MSFS reports one.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "airline_site.hpp"
#include "demo_key_file.hpp"
#include "journal/journal.hpp"
#include "sim_msfs/fake_simconnect.hpp"
#include "support/child_process.hpp"
#include "support/temp_folder.hpp"

namespace pelmora {
namespace {

using namespace std::chrono_literals;
using test_support::ChildProcess;

const std::string bin_dir = PELMORA_BIN_DIR;

std::size_t count(const std::vector<std::string>& lines, const std::string& line) {
  return static_cast<std::size_t>(std::count(lines.begin(), lines.end(), line));
}

// A twin that taxies in on its second engine, a simulator that writes the
// touchdown velocity frames after contact and does not know one variable, and a
// crash of the flight before, left behind in the menus: the new flight is no crash,
// it is tracked to the stand, filed approved, and its landing scored from the
// simulator's own measurement.
TEST(CliMsfsFlight, ATwinAfterACrashWithLateTouchdownVelocityAndARefusedVariable) {
  airline_site::AirlineSite site;
  ASSERT_TRUE(site.listen("127.0.0.1", 0));
  TempFolder state("pelmora-msfs-state-");
  const std::vector<std::string> env = {
      "XDG_STATE_HOME=" + state.path().string(),
      "MSFS_SDK=" + testing::sdk_folder_of(PELMORA_FAKE_SIMCONNECT).string(),
      "PELMORA_FAKE_SIMCONNECT_FLIGHT=quick",
      "PELMORA_FAKE_SIMCONNECT_HOLD=6",
      "PELMORA_FAKE_SIMCONNECT_AIRCRAFT=twin-in-on-engine-2",
      "PELMORA_FAKE_SIMCONNECT_TOUCHDOWN_DELAY=4",
      "PELMORA_FAKE_SIMCONNECT_UNKNOWN=GENERAL ENG COMBUSTION:4",
      "PELMORA_FAKE_SIMCONNECT_EVENTS=0:SimStop=0;0.05:Crashed=0;2:SimStart=0",
  };
  ChildProcess cli(bin_dir + "/pelmora-cli",
                   {"--site", site.base_url(), "--key-file", test_support::demo_key_file(), "--dep", "egll",
                    "--arr", "egll", "--aircraft", "BE58", "--pax", "1", "--sim", "msfs"},
                   env);
  ASSERT_EQ(cli.wait_exit(240s), 0) << ::testing::PrintToString(cli.out_lines());

  const auto out = cli.out_lines();
  EXPECT_EQ(count(out, "[sim] Connected to MSFS."), 1u);
  EXPECT_EQ(count(out,
                  "[sim] MSFS refused \"GENERAL ENG COMBUSTION:4\" (SimConnect error 7); tracking goes on "
                  "without it."),
            1u);
  EXPECT_EQ(count(out, "[sim] MSFS is in the menus or loading: tracking waits for the flight."), 1u);
  EXPECT_TRUE(std::none_of(out.begin(), out.end(), [](const std::string& line) {
    return line.find("Crash detected.") != std::string::npos;
  }));
  EXPECT_TRUE(out[out.size() - 2].starts_with("Approved: score ")) << out[out.size() - 2];

  const auto received = site.received();
  ASSERT_EQ(received.started.size(), 1u);
  EXPECT_EQ(received.started[0].body["sim"], "msfs");
  ASSERT_EQ(received.finished.size(), 1u);
  const auto& report = received.finished[0].report;
  EXPECT_FALSE(report["flags"]["crashed"].get<bool>());
  EXPECT_EQ(report["points"].back()["phase"], "arrived");

  auto journal = Journal::open(state.path() / "Pelmora" / "flights.db");
  ASSERT_TRUE(journal.has_value()) << journal.error().message;
  const auto kept = journal->journal->load_flight(1);
  ASSERT_TRUE(kept.has_value()) << kept.error().message;
  const auto& evidence = kept->state.evidence;
  EXPECT_EQ(evidence.scored_by, ScoredBy::SimMeasured) << "the touchdown velocity, though written late";
  ASSERT_TRUE(evidence.scored);
  const auto& touchdown = evidence.touchdowns.at(*evidence.scored);
  ASSERT_TRUE(touchdown.sim_fpm);
  EXPECT_EQ(report["landing"]["fpm"].get<int>(), static_cast<int>(std::nearbyint(*touchdown.sim_fpm)));
  EXPECT_LT(*touchdown.sim_fpm, -30.0);
}

}  // namespace
}  // namespace pelmora
