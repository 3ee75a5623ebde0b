// The real pelmora-msfs-bridge process, reading the stand-in SimConnect.dll and
// heard by the bridge link on 127.0.0.1.
#include <gtest/gtest.h>

#include <csignal>
#include <set>

#include "sim/bridge/bridge_link.hpp"
#include "sim_msfs/fake_simconnect.hpp"
#include "sim_msfs/link_messages.hpp"
#include "support/child_process.hpp"

namespace pelmora {
namespace {

using namespace std::chrono_literals;
using test_support::ChildProcess;

// Port 0 makes the system pick a free one. The probe closes on return, which frees the number for
// the link. A failed bind gives 0, which the callers check for.
std::uint16_t free_port() {
  auto probe = UdpSocket::bind({.address = {127, 0, 0, 1}, .port = 0});
  return probe ? probe->local_endpoint().value_or(Ipv4Endpoint{}).port : 0;
}

// The link's thread ends before the test does, so nothing of it outlives the test.
void stop_and_wait(BridgeLink& link, LinkReceiver& rx) {
  link.stop();
  bool closed = false;
  testing::drain_until_closed(rx, closed);
  EXPECT_TRUE(closed);
}

TEST(BridgeProcess, SendsUntilCtrlCOrTheEndOfItsInput) {
  const std::uint16_t port = free_port();
  ASSERT_NE(port, 0);
  auto [tx, rx] = make_channel<LinkMessage>();
  BridgeLink link("127.0.0.1", port);
  link.start(std::move(tx));
  EXPECT_EQ(testing::describe(*testing::next_message(rx)),
            "status: Waiting for the MSFS bridge on port " + std::to_string(port) + "…");

  const std::string sdk = "MSFS_SDK=" + testing::sdk_folder_of(PELMORA_FAKE_SIMCONNECT).string();
  ChildProcess bridge(PELMORA_BRIDGE_PROGRAM, {"--port", std::to_string(port), "--keep-stdin"}, {sdk});
  ASSERT_TRUE(bridge.started());
  EXPECT_TRUE(bridge.wait_for_line("Waiting for MSFS…", 10s));
  EXPECT_EQ(testing::describe(*testing::next_message(rx)), "status: Connected to the MSFS bridge.");
  EXPECT_EQ(testing::describe(*testing::next_message(rx)), "status: Looking for MSFS…");
  bridge.signal(SIGINT);
  EXPECT_EQ(bridge.wait_exit(10s), 0);
  // Pelmora's answer and MSFS's state come in either order
  const auto lines = bridge.out_lines();
  ASSERT_EQ(lines.size(), 3u) << ::testing::PrintToString(lines);
  EXPECT_EQ(lines[0], "Sending to 127.0.0.1:" + std::to_string(port) + ".");
  EXPECT_EQ(std::set<std::string>(lines.begin() + 1, lines.end()),
            (std::set<std::string>{"Heard by Pelmora at 127.0.0.1:" + std::to_string(port) + ".",
                                   "Waiting for MSFS…"}));

  // with its input at its end from the start, the bridge ends by itself
  ChildProcess quiet(
      "/bin/sh", {"-c", "exec \"$0\" --port \"$1\" </dev/null", PELMORA_BRIDGE_PROGRAM, std::to_string(port)},
      {sdk});
  EXPECT_EQ(quiet.wait_exit(10s), 0);
  EXPECT_EQ(quiet.out_lines().front(), "Sending to 127.0.0.1:" + std::to_string(port) + ".");
  stop_and_wait(link, rx);
}

// The first status starting with `start` within `timeout`, passing over others.
std::optional<std::string> status_starting(LinkReceiver& rx, const std::string& start,
                                           std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < deadline) {
    // Waits in slices of 200 ms so that the deadline is checked again; the function can overrun
    // its timeout by about one slice.
    const auto message = testing::next_message(rx, 200ms);
    if (!message) continue;
    const std::string text = testing::describe(*message);
    // describe puts "status: " in front, so callers leave it out. Messages passed over are gone
    // from the channel: calls in a row must ask for statuses in the order they arrive.
    if (text.starts_with("status: " + start)) return text;
  }
  return std::nullopt;
}

// The code given on this computer is asked for as on another: only the bridge with
// that code is heard, and one with another code is named.
TEST(BridgeProcess, WithAPairingCodeOnlyTheBridgeWithThatCodeIsHeard) {
  const std::uint16_t port = free_port();
  ASSERT_NE(port, 0);
  auto [tx, rx] = make_channel<LinkMessage>();
  BridgeLink link("127.0.0.1", port, "K7QM-3XPD");
  link.start(std::move(tx));
  const std::string sdk = "MSFS_SDK=" + testing::sdk_folder_of(PELMORA_FAKE_SIMCONNECT).string();

  ChildProcess paired(PELMORA_BRIDGE_PROGRAM,
                      {"--port", std::to_string(port), "--code", "k7qm 3xpd", "--keep-stdin"}, {sdk});
  EXPECT_TRUE(paired.wait_for_line("Pairing code: K7QM-3XPD.", 10s));
  EXPECT_TRUE(status_starting(rx, "Connected to the MSFS bridge.", 10s));
  EXPECT_TRUE(status_starting(rx, "Looking for MSFS…", 10s)) << "the paired bridge's own status";

  ChildProcess other(PELMORA_BRIDGE_PROGRAM,
                     {"--port", std::to_string(port), "--code", "ABCD-EFGH", "--keep-stdin"}, {sdk});
  // the paired bridge is heard, so the other is no sign of a mistyped code
  const auto named = status_starting(rx, "Datagrams from 127.0.0.1:", 10s);
  ASSERT_TRUE(named);
  EXPECT_TRUE(named->ends_with(
      " that don't carry the pairing code are ignored; the MSFS bridge paired with it goes on."))
      << *named;

  ChildProcess mistyped(PELMORA_BRIDGE_PROGRAM, {"--port", std::to_string(port), "--code", "K7QM-3XP0"},
                        {sdk});
  EXPECT_EQ(mistyped.wait_exit(10s), 1);
  EXPECT_EQ(
      mistyped.out_lines(),
      std::vector<std::string>{"That is not a pairing code: it has 8 letters and digits, like K7QM-3XPD."});

  for (ChildProcess* bridge : {&paired, &other}) {
    bridge->signal(SIGINT);
    EXPECT_EQ(bridge->wait_exit(10s), 0);
  }
  stop_and_wait(link, rx);
}

}  // namespace
}  // namespace pelmora
