// The bridge end to end in one process: the MSFS link reads the stand-in
// SimConnect.dll, the forwarder sends over UDP on 127.0.0.1, the bridge link hears it.
#include "bridge_forwarder.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <thread>

#include "sim/bridge/bridge_link.hpp"
#include "sim/msfs/msfs_link.hpp"
#include "sim_msfs/fake_simconnect.hpp"
#include "sim_msfs/link_messages.hpp"

namespace pelmora {
namespace {

using namespace std::chrono_literals;
using testing::describe;
using testing::FakeSimConnect;

TEST(BridgeConsoleLine, OneLinePerStateOfTheSimulator) {
  struct Case {
    std::string status;
    std::string line;
  };
  // Both ways of having no simulator, not found yet and closed again, give the same console line.
  // The other texts pass through unchanged.
  const Case cases[] = {
      {"Looking for MSFS…", "Waiting for MSFS…"},
      {"MSFS closed. Waiting for it to start again…", "Waiting for MSFS…"},
      {"Connected to MSFS.", "Connected to MSFS."},
      {"SimConnect error 31.", "SimConnect error 31."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.status);
    EXPECT_EQ(bridge_console_line(c.status), c.line);
  }
  // The link's text names pelmora.exe; in the bridge the advice must name the bridge's own program
  // instead. A text without that name stays as it is.
  EXPECT_TRUE(
      bridge_status_text("SimConnect.dll not found, so MSFS can't be read. Put it next to pelmora.exe.")
          .ends_with("next to pelmora-msfs-bridge.exe."));
  EXPECT_EQ(bridge_status_text("Connected to MSFS."), "Connected to MSFS.");
}

// One run of the bridge on a thread of its own, as the program runs it on its main thread.
class BridgeRun {
 public:
  // Starts the MSFS link first, then a thread whose forwarder takes the link's messages from
  // receiver_ and sends them to `port` on 127.0.0.1. Hellos go out every 20 ms by default to keep
  // the tests short.
  BridgeRun(std::uint16_t port, std::uint64_t token, ForwarderTimings timings = {.hello_every = 20ms}) {
    auto [tx, rx] = make_channel<LinkMessage>();
    receiver_ = std::move(rx);
    link_.start(std::move(tx));
    auto socket = UdpSocket::bind_any();
    EXPECT_TRUE(socket);
    // The lambda owns the socket and is mutable so that it can move it into the forwarder.
    // bridge::BridgeRun is written out because the class around it has the same name.
    thread_ = std::thread([this, port, token, timings, socket = std::move(socket)]() mutable {
      BridgeForwarder forwarder(
          std::move(*socket), {.address = {127, 0, 0, 1}, .port = port}, *bridge::BridgeRun::open(token),
          [this](std::string line) {
            // The forwarder's thread adds lines while the test reads them through lines() and
            // said(), so both sides take the mutex.
            std::lock_guard lock(mutex_);
            lines_.push_back(std::move(line));
          },
          timings);
      forwarder.run(receiver_, stop_);
    });
  }
  ~BridgeRun() { end(); }

  // The forwarder is joined before the link stops, because its thread reads receiver_ and the
  // draining below must be the only reader. A second call returns at once, so the destructor does
  // nothing after an explicit end().
  void end() {
    if (!thread_.joinable()) return;
    stop_.store(true);
    thread_.join();
    link_.stop();
    // the next test scripts the stand-in only once this worker is gone
    bool closed = false;
    testing::drain_until_closed(receiver_, closed);
    EXPECT_TRUE(closed);
  }

  std::vector<std::string> lines() {
    std::lock_guard lock(mutex_);
    return lines_;
  }

  // Waits until the bridge has said `line`.
  bool said(const std::string& line, std::chrono::milliseconds timeout = 5s) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
      if (std::ranges::count(lines(), line) > 0) return true;
      std::this_thread::sleep_for(10ms);
    }
    return false;
  }

 private:
  MsfsLink link_{MsfsTimings{.connect_retry = 60s, .sample_interval = 0ms}};
  LinkReceiver receiver_;
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::vector<std::string> lines_;
  std::thread thread_;
};

class BridgeForwarderTest : public ::testing::Test {
 protected:
  // One instance serves all the tests of the process, which is why SetUp resets it each time.
  static FakeSimConnect& fake() {
    static FakeSimConnect instance(PELMORA_FAKE_SIMCONNECT);
    return instance;
  }

  void SetUp() override {
    ASSERT_TRUE(fake().loaded());
    fake().reset();
    testing::use_sdk_folder(testing::sdk_folder_of(PELMORA_FAKE_SIMCONNECT));
    // Port 0 lets the system choose a free port. The probe goes out of scope at the end of SetUp,
    // leaving the number for BridgeLink to bind; a test can also point a bridge at it before any
    // link listens.
    auto probe = UdpSocket::bind({.address = {127, 0, 0, 1}, .port = 0});
    ASSERT_TRUE(probe);
    port = probe->local_endpoint()->port;
  }

  // The link's thread ends before the test does, so nothing of it outlives the test.
  void TearDown() override {
    if (!link) return;
    link.reset();
    bool closed = false;
    testing::drain_until_closed(receiver, closed);
  }

  // Takes the first status off the channel, so the link has said that it is waiting before this
  // returns and the next message is about the bridge.
  void start_link(BridgeTimings timings) {
    auto [tx, rx] = make_channel<LinkMessage>();
    receiver = std::move(rx);
    link = std::make_unique<BridgeLink>("", port, "", timings);
    link->start(std::move(tx));
    EXPECT_EQ(next(), "status: Waiting for the MSFS bridge on port " + std::to_string(port) + "…");
  }

  std::string next() {
    const auto message = testing::next_message(receiver);
    if (!message) return "nothing";
    // describe gives just "sample" for a sample, so its values are kept aside for the test to
    // check afterwards.
    if (const auto* s = std::get_if<SampleMessage>(&*message)) sample = s->sample;
    return describe(*message);
  }

  // The next message that is `wanted`, passing over others: what the MSFS link
  // said before Pelmora answered the bridge only its last status is sent again.
  std::string next_of(const std::string& wanted) {
    // Messages passed over are gone, so the following next() goes on after the wanted one. A
    // sample among them still replaces `sample`.
    for (std::string got = next(); got != "nothing"; got = next()) {
      if (got == wanted) return got;
    }
    return "nothing";
  }

  std::uint16_t port = 0;
  std::unique_ptr<BridgeLink> link;
  LinkReceiver receiver;
  FlightSample sample;
};

TEST_F(BridgeForwarderTest, WhatTheMsfsLinkReadsArrivesThroughTheBridge) {
  start_link({});
  fake().queue(testing::open_record());
  fake().frame({.title = "Cessna 172", .lat = 51.47, .lon = -0.45});
  BridgeRun bridge(port, 1);
  EXPECT_EQ(next(), "status: Connected to the MSFS bridge.");
  EXPECT_EQ(next_of("status: Connected to MSFS."), "status: Connected to MSFS.");
  EXPECT_EQ(next(), "title: Cessna 172");
  ASSERT_EQ(next(), "sample");
  EXPECT_DOUBLE_EQ(sample.lat, 51.47);
  EXPECT_DOUBLE_EQ(sample.lon, -0.45);
  // Ending the run first joins the forwarder's thread, so the list of lines is complete when it is
  // read.
  bridge.end();
  const auto lines = bridge.lines();
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.front(), "Sending to 127.0.0.1:" + std::to_string(port) + ".");
  for (const std::string& line : {"Heard by Pelmora at 127.0.0.1:" + std::to_string(port) + ".",
                                  std::string("Waiting for MSFS…"), std::string("Connected to MSFS.")}) {
    // With a hello every 20 ms, a line written for each hello or answer would be counted more than
    // once here.
    EXPECT_EQ(std::ranges::count(lines, line), 1) << line << " in " << ::testing::PrintToString(lines);
  }
}

TEST_F(BridgeForwarderTest, ARestartedBridgeIsLostThenHeardAgain) {
  // The bridge counts as lost after 150 ms of silence, several times the 20 ms between hellos, so
  // a running bridge is not taken for a lost one too easily.
  start_link({.silence = 150ms, .receive_timeout = 10ms});
  fake().queue(testing::open_record());
  auto first = std::make_unique<BridgeRun>(port, 1);
  EXPECT_EQ(next(), "status: Connected to the MSFS bridge.");
  EXPECT_EQ(next_of("status: Connected to MSFS."), "status: Connected to MSFS.");
  first.reset();
  EXPECT_EQ(next(), "status: Lost the MSFS bridge, waiting…");

  fake().reset();
  fake().queue(testing::open_record());
  fake().frame({.title = "Cessna 172", .alt_ft = 2.0});
  BridgeRun second(port, 2);
  EXPECT_EQ(next(), "status: Connected to the MSFS bridge.");
  EXPECT_EQ(next_of("status: Connected to MSFS."), "status: Connected to MSFS.");
  EXPECT_EQ(next(), "title: Cessna 172");
  ASSERT_EQ(next(), "sample");
  EXPECT_EQ(sample.alt_ft, 2.0);
}

// A Pelmora started after the bridge still learns what the simulator is and flies.
TEST_F(BridgeForwarderTest, APelmoraStartedLaterHearsTheLastStatusAndTitleFirst) {
  fake().queue(testing::open_record());
  fake().frame({.title = "Cessna 172", .alt_ft = 3.0});
  // With a hint delay of 0 ms the line about the missing answer comes without a wait.
  BridgeRun bridge(port, 1, {.hello_every = 20ms, .no_answer_hint = 0ms});
  ASSERT_TRUE(
      bridge.said("No answer from Pelmora at 127.0.0.1:" + std::to_string(port) +
                  " yet: check that it runs with \"MSFS (through the bridge)\" and that it is up to date."));
  // Pelmora's link starts only after the bridge has read this status, so the status it gets below
  // must have been kept and sent again.
  ASSERT_TRUE(bridge.said("Connected to MSFS."));
  start_link({});
  EXPECT_EQ(next(), "status: Connected to the MSFS bridge.");
  EXPECT_EQ(next(), "status: Connected to MSFS.");
  EXPECT_EQ(next(), "title: Cessna 172");
  // a frame read before the answer had nobody to go to; the next one flies
  fake().frame({.title = "Cessna 172", .alt_ft = 4.0});
  ASSERT_EQ(next(), "sample");
  // Which frame comes first depends on the timing of the threads: the one with 3.0 may be read
  // before or after Pelmora has answered.
  EXPECT_TRUE(sample.alt_ft == 3.0 || sample.alt_ft == 4.0) << sample.alt_ft;
  EXPECT_TRUE(bridge.said("Heard by Pelmora at 127.0.0.1:" + std::to_string(port) + "."));
}

}  // namespace
}  // namespace pelmora
