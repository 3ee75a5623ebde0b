// The bridge end to end in one process: the MSFS link reads the stand-in
// SimConnect.dll, the forwarder sends over UDP on 127.0.0.1, the bridge link hears it.
#include "bridge_forwarder.hpp"

#include <gtest/gtest.h>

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
  // Looking for a simulator and waiting after it closed share one line; other statuses pass
  // through unchanged.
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
  // The status is worded for the main program, so the bridge swaps in its own program name. A text
  // without that name stays as it is, as the next check shows.
  EXPECT_TRUE(
      bridge_status_text("SimConnect.dll not found, so MSFS can't be read. Put it next to pelmora.exe.")
          .ends_with("next to pelmora-msfs-bridge.exe."));
  EXPECT_EQ(bridge_status_text("Connected to MSFS."), "Connected to MSFS.");
}

// One run of the bridge on a thread of its own, as the program runs it on its main thread.
class BridgeRun {
 public:
  BridgeRun(std::uint16_t port, std::uint64_t token) {
    auto [tx, rx] = make_channel<LinkMessage>();
    receiver_ = std::move(rx);
    // The link's worker sends into the channel from here on; messages wait in receiver_ until the
    // forwarder's thread takes them out.
    link_.start(std::move(tx));
    auto socket = UdpSocket::bind_any();
    EXPECT_TRUE(socket);
    // The lambda owns the socket and has to be mutable to move it on. It also holds this, so the
    // object must stay in place until the thread is joined.
    thread_ = std::thread([this, port, token, socket = std::move(socket)]() mutable {
      // A hello every 20 ms leaves several within the 150 ms of silence after which
      // ARestartedBridgeIsLostThenHeardAgain counts the bridge as lost.
      BridgeForwarder forwarder(std::move(*socket), {.address = {127, 0, 0, 1}, .port = port},
                                bridge::DatagramSealer(token),
                                [this](std::string line) {
                                  std::lock_guard lock(mutex_);
                                  lines_.push_back(std::move(line));
                                },
                                {.hello_every = 20ms});
      forwarder.run(receiver_, stop_);
    });
  }
  ~BridgeRun() { end(); }

  void end() {
    // Lets a test call end() itself and the destructor call it again without effect.
    if (!thread_.joinable()) return;
    // The order matters: the forwarder's thread must be gone before the link stops and before this
    // thread reads receiver_, which would otherwise have two readers.
    stop_.store(true);
    thread_.join();
    link_.stop();
    // the next test scripts the stand-in only once this worker is gone
    bool closed = false;
    testing::drain_until_closed(receiver_, closed);
    EXPECT_TRUE(closed);
  }

  std::vector<std::string> lines() {
    // The forwarder adds lines from its own thread, so the list is copied under the lock.
    std::lock_guard lock(mutex_);
    return lines_;
  }

 private:
  // With 60 s between connection attempts no second one falls within a test, and an interval of 0
  // holds no sample back for its timing.
  MsfsLink link_{MsfsTimings{.connect_retry = 60s, .sample_interval = 0ms}};
  LinkReceiver receiver_;
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::vector<std::string> lines_;
  std::thread thread_;
};

class BridgeForwarderTest : public ::testing::Test {
 protected:
  // Loaded once and shared by all tests of the fixture, so SetUp has to clear what an earlier test
  // scripted.
  static FakeSimConnect& fake() {
    static FakeSimConnect instance(PELMORA_FAKE_SIMCONNECT);
    return instance;
  }

  void SetUp() override {
    ASSERT_TRUE(fake().loaded());
    fake().reset();
    testing::use_sdk_folder(testing::sdk_folder_of(PELMORA_FAKE_SIMCONNECT));
    // Port 0 lets the system choose a free port. The probe closes at the end of SetUp, so that the
    // link can bind the same number.
    auto probe = UdpSocket::bind({.address = {127, 0, 0, 1}, .port = 0});
    ASSERT_TRUE(probe);
    port = probe->local_endpoint()->port;
  }

  void start_link(BridgeTimings timings) {
    auto [tx, rx] = make_channel<LinkMessage>();
    receiver = std::move(rx);
    link = std::make_unique<BridgeLink>("", port, "", timings);
    link->start(std::move(tx));
    // Taking the first status here means that the next message a test sees is already caused by a
    // bridge.
    EXPECT_EQ(next(), "status: Waiting for the MSFS bridge on port " + std::to_string(port) + "…");
  }

  std::string next() {
    const auto message = testing::next_message(receiver);
    if (!message) return "nothing";
    // describe gives just "sample" for a sample, so its values are kept here for the test to
    // compare. They stay until another sample comes.
    if (const auto* s = std::get_if<SampleMessage>(&*message)) sample = s->sample;
    return describe(*message);
  }

  std::uint16_t port = 0;
  std::unique_ptr<BridgeLink> link;
  LinkReceiver receiver;
  FlightSample sample;
};

TEST_F(BridgeForwarderTest, WhatTheMsfsLinkReadsArrivesThroughTheBridge) {
  start_link({});
  // Scripted before the bridge starts, because its link begins to read as soon as it is
  // constructed.
  fake().queue(testing::open_record());
  fake().frame({.title = "Cessna 172", .lat = 51.47, .lon = -0.45});
  BridgeRun bridge(port, 1);
  // The bridge link's own status comes first, then what the MSFS link reported, in its original
  // order.
  EXPECT_EQ(next(), "status: Connected to the MSFS bridge.");
  EXPECT_EQ(next(), "status: Looking for MSFS…");
  EXPECT_EQ(next(), "status: Connected to MSFS.");
  EXPECT_EQ(next(), "title: Cessna 172");
  ASSERT_EQ(next(), "sample");
  EXPECT_DOUBLE_EQ(sample.lat, 51.47);
  EXPECT_DOUBLE_EQ(sample.lon, -0.45);
  // Joins the forwarder, so the list of lines below is complete. The title and the sample add no
  // console line.
  bridge.end();
  EXPECT_EQ(bridge.lines(), (std::vector<std::string>{"Sending to 127.0.0.1:" + std::to_string(port) + ".",
                                                      "Waiting for MSFS…", "Connected to MSFS."}));
}

TEST_F(BridgeForwarderTest, ARestartedBridgeIsLostThenHeardAgain) {
  // The short receive timeout lets the link wake often enough to notice 150 ms of silence soon
  // after it has passed.
  start_link({.silence = 150ms, .receive_timeout = 10ms});
  fake().queue(testing::open_record());
  // Held by pointer so that it can be ended in the middle of the test.
  auto first = std::make_unique<BridgeRun>(port, 1);
  EXPECT_EQ(next(), "status: Connected to the MSFS bridge.");
  EXPECT_EQ(next(), "status: Looking for MSFS…");
  EXPECT_EQ(next(), "status: Connected to MSFS.");
  first.reset();
  EXPECT_EQ(next(), "status: Lost the MSFS bridge, waiting…");

  // Allowed only now: the destructor of the first run has waited for its worker, which was still
  // using the script.
  fake().reset();
  fake().queue(testing::open_record());
  fake().frame({.title = "Cessna 172", .alt_ft = 2.0});
  // The second run has another token but the same port, and the link must accept it without being
  // restarted itself.
  BridgeRun second(port, 2);
  EXPECT_EQ(next(), "status: Connected to the MSFS bridge.");
  EXPECT_EQ(next(), "status: Looking for MSFS…");
  EXPECT_EQ(next(), "status: Connected to MSFS.");
  EXPECT_EQ(next(), "title: Cessna 172");
  ASSERT_EQ(next(), "sample");
  EXPECT_EQ(sample.alt_ft, 2.0);
}

}  // namespace
}  // namespace pelmora
