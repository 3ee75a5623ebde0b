// Links built from the choice's key, and the automatic choice finding X-Plane
// when only the X-Plane stand-in answers.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>

#include "platform/udp.hpp"
#include "sim/auto/link_factory.hpp"
#include "sim/bridge/bridge_run.hpp"
#include "sim/bridge/bridge_wire.hpp"
#include "sim/xplane/datarefs.hpp"
#include "sim/xplane/xplane_link.hpp"
#include "sim_msfs/fake_simconnect.hpp"
#include "sim_msfs/link_messages.hpp"
#include "xplane/xplane_peer.hpp"

namespace pelmora {
namespace {

using namespace pelmora::testing;
using namespace std::chrono_literals;

// SimConnect.dll is looked for on Windows only; elsewhere MSFS comes through the bridge.
#ifdef _WIN32
constexpr bool looks_for_simconnect = true;
// The first message both automatic-choice tests expect on the channel. It differs by platform
// because SimConnect is only looked for on Windows.
constexpr const char* automatic_first_text = "status: Looking for MSFS or X-Plane…";
#else
constexpr bool looks_for_simconnect = false;
constexpr const char* automatic_first_text = "status: Looking for X-Plane or the MSFS bridge…";
#endif

// A free port on loopback: bound, read back, let go.
std::uint16_t free_udp_port() {
  // Port 0 asks the system to pick a free port. The probe socket closes when this function
  // returns, so the link under test can bind the same number.
  auto probe = UdpSocket::bind({.address = {127, 0, 0, 1}, .port = 0});
  // 0 stands for failure here and below, since no socket can be reached on port 0.
  if (!probe) return 0;
  return probe->local_endpoint().value_or(Ipv4Endpoint{}).port;
}

// Keys match exactly, case included: "msfs" gives the MSFS link, while "MSFS" and the empty key
// both fall back to the automatic choice. The links are never started, so only the factory's
// decision is tested.
TEST(LinkFactory, KeyDecidesTheLink) {
  struct Case {
    std::string_view key;
    std::string_view link_key;
    std::string_view name;
  };
  const Case cases[] = {
      {"msfs", "msfs", "Microsoft Flight Simulator"},
      {"xplane", "xplane", "X-Plane"},
      {"auto", "auto", "Any simulator"},
      {"", "auto", "Any simulator"},
      {"MSFS", "auto", "Any simulator"},
      {"XPLANE", "auto", "Any simulator"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    const auto link = make_sim_link(c.key, {.xplane_host = "127.0.0.1", .xplane_port = 49000});
    ASSERT_TRUE(link);
    EXPECT_EQ(link->key(), c.link_key);
    EXPECT_EQ(link->display_name(), c.name);
  }
}

TEST(LinkFactory, XPlaneLinkAimsAtTheGivenHostAndPort) {
  const auto link = make_sim_link("xplane", {.xplane_host = "192.0.2.7", .xplane_port = 49010});
  // The cast gives null if the factory built another type, so the assertion has to come before
  // host() and port() are read.
  const auto* xplane = dynamic_cast<const XPlaneLink*>(link.get());
  ASSERT_TRUE(xplane);
  EXPECT_EQ(xplane->host(), "192.0.2.7");
  EXPECT_EQ(xplane->port(), 49010);
}

TEST(LinkFactory, AutomaticChoiceFindsXPlaneWhenOnlyItAnswers) {
  use_sdk_folder(std::nullopt);  // no SimConnect.dll anywhere
  auto peer = tools::XPlanePeer::open();
  ASSERT_TRUE(peer) << peer.error().text();

  // Nothing sends to this port during the test. It is needed for the expected waiting text and
  // keeps the link off the usual bridge port.
  const std::uint16_t bridge_port = free_udp_port();
  const auto link = make_sim_link(
      "auto", {.xplane_host = "127.0.0.1", .xplane_port = peer->port(), .bridge_port = bridge_port});
  auto [sender, receiver] = make_channel<LinkMessage>();
  link->start(std::move(sender));
  auto next = [&] {
    const auto message = next_message(receiver);
    return message ? describe(*message) : "<nothing in time>";
  };

  EXPECT_EQ(next(), automatic_first_text);
  // After the opening line, the messages of the simulators being tried may come in any order, so
  // they are collected and sorted before checking. Sorted, "Looking" comes before "SimConnect" and
  // "SimConnect" before "Waiting": the X-Plane line is always first and the bridge line last, with
  // or without the Windows one between them.
  std::vector<std::string> before = {next(), next()};
  if (looks_for_simconnect) before.push_back(next());
  std::ranges::sort(before);
  EXPECT_TRUE(before[0].starts_with("status: Looking for X-Plane at 127.0.0.1:")) << before[0];
  if (looks_for_simconnect) {
    EXPECT_TRUE(before[1].starts_with("status: SimConnect.dll not found")) << before[1];
  }
  EXPECT_EQ(before.back(),
            "status: Waiting for the MSFS bridge on port " + std::to_string(bridge_port) + "…");
  EXPECT_EQ(link->key(), "auto");

  // Waits for the whole subscription, because the reply below is built from its indexes and must
  // cover each value asked for.
  const auto subscription = peer->receive_requests(xplane::dataref_count, 5s);
  ASSERT_EQ(subscription.size(), xplane::dataref_count);
  // every subscribed value, under the index asked with, all zero but the latitude
  std::vector<tools::IndexValue> values;
  for (const auto& request : subscription)
    values.push_back({request.index, request.path == "sim/flightmodel/position/latitude" ? 47.5f : 0.0f});
  ASSERT_TRUE(peer->send_values(values));
  EXPECT_EQ(next(), "status: Connected to X-Plane.");
  EXPECT_EQ(next(), "status: Using X-Plane.");
  const auto sample = next_message(receiver);
  ASSERT_TRUE(sample && std::holds_alternative<SampleMessage>(*sample));
  // 47.5 is exact in a float, so it compares equal after widening to double.
  EXPECT_EQ(std::get<SampleMessage>(*sample).sample.lat, 47.5);
  EXPECT_EQ(link->key(), "xplane");

  // Taken before stop(), so the limit covers both the stop and the wait for the channel to close.
  const auto stopped_at = std::chrono::steady_clock::now();
  link->stop();
  bool closed = false;
  drain_until_closed(receiver, closed);
  EXPECT_TRUE(closed);
  EXPECT_LT(std::chrono::steady_clock::now() - stopped_at, 2s);
}

// MSFS under Proton on this computer, its bridge sending to the usual place: the
// automatic choice hears it and tells the site it is MSFS.
TEST(LinkFactory, AutomaticChoiceHearsTheMsfsBridge) {
  use_sdk_folder(std::nullopt);
  const std::uint16_t bridge_port = free_udp_port();
  // No one answers on this port, so the X-Plane side of the automatic choice stays without a
  // simulator.
  const std::uint16_t silent_xplane = free_udp_port();
  ASSERT_NE(bridge_port, 0);
  const auto link = make_sim_link(
      "auto", {.xplane_host = "127.0.0.1", .xplane_port = silent_xplane, .bridge_port = bridge_port});
  auto [sender, receiver] = make_channel<LinkMessage>();
  link->start(std::move(sender));
  auto bridge = UdpSocket::bind({.address = {127, 0, 0, 1}, .port = 0});
  ASSERT_TRUE(bridge) << bridge.error().text();

  // This timeout also paces the hello loop: 50 tries of at most 100 ms each give the link about
  // five seconds to open its port.
  ASSERT_TRUE(bridge->set_receive_timeout(100ms));

  // Hellos go out until the link's port is open and its challenge comes back;
  // the first message in that session is what tells the link the bridge is there.
  auto run = *bridge::BridgeRun::open(5);
  std::array<std::byte, 256> answer{};
  bool answered = false;
  for (int tries = 0; tries < 50 && !answered; ++tries) {
    ASSERT_TRUE(bridge->send_to(run.hello(), {.address = {127, 0, 0, 1}, .port = bridge_port}));
    const auto received = bridge->recv_from(answer);
    // A timeout leaves `received` empty and skips the rest; a datagram the run doesn't accept as
    // its challenge just leads to another hello.
    answered = received && run.take_answer(std::span<const std::byte>(answer.data(), received->size));
  }
  ASSERT_TRUE(answered);
  // The run can only build a message once it has taken the challenge, hence the assertion before
  // this line.
  ASSERT_TRUE(bridge->send_to(*run.message(StatusMessage{"Looking for MSFS…"}),
                              {.address = {127, 0, 0, 1}, .port = bridge_port}));
  std::vector<std::string> heard;
  // Messages from the other simulators being tried can be mixed in, so this reads until the
  // bridge's own status turns up. If nothing comes in time the loop ends, and the assertion below
  // prints what was heard.
  while (std::ranges::count(heard, "status: Looking for MSFS…") == 0) {
    const auto message = next_message(receiver);
    if (!message) break;
    heard.push_back(describe(*message));
  }
  ASSERT_EQ(std::ranges::count(heard, "status: Connected to the MSFS bridge."), 1)
      << ::testing::PrintToString(heard);
  EXPECT_EQ(heard.front(), automatic_first_text);
  // Being connected to the bridge doesn't settle the choice: the key stays "auto" until a flight
  // sample arrives.
  EXPECT_EQ(link->key(), "auto");

  FlightSample sample;
  sample.lat = 51.47;
  // This first sample settles the choice. The "Using" line comes out ahead of it, and the sample
  // itself is still passed on.
  ASSERT_TRUE(
      bridge->send_to(*run.message(SampleMessage{sample}), {.address = {127, 0, 0, 1}, .port = bridge_port}));
  EXPECT_EQ(next_message(receiver).transform(describe).value_or("nothing"),
            "status: Using MSFS (through the bridge).");
  const auto forwarded = next_message(receiver);
  ASSERT_TRUE(forwarded && std::holds_alternative<SampleMessage>(*forwarded));
  // 51.47 has no exact float form, so this equality also shows that the latitude crosses the
  // bridge as a double.
  EXPECT_EQ(std::get<SampleMessage>(*forwarded).sample.lat, 51.47);
  EXPECT_EQ(link->key(), "msfs") << "the site is told the simulator, not the way to it";

  link->stop();
  bool closed = false;
  drain_until_closed(receiver, closed);
  EXPECT_TRUE(closed);
}

}  // namespace
}  // namespace pelmora
