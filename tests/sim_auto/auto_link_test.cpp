// The automatic choice, with scripted children and with the real MSFS link.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <thread>

#include "sim/auto/auto_link.hpp"
#include "sim/msfs/msfs_link.hpp"
#include "sim/sim_table.hpp"
#include "sim_msfs/fake_simconnect.hpp"
#include "sim_msfs/link_messages.hpp"
#include "support/scripted_link.hpp"

namespace pelmora {
namespace {

using namespace pelmora::testing;
using test_support::ScriptedLink;
using test_support::ScriptedLinkState;
using namespace std::chrono_literals;

// Reduces messages to their texts, so a whole sequence can be compared at once and printed when it
// differs.
std::vector<std::string> describe_all(const std::vector<LinkMessage>& messages) {
  std::vector<std::string> texts;
  for (const auto& message : messages) texts.push_back(describe(message));
  return texts;
}

double lat_of(const LinkMessage& message) {
  return std::get<SampleMessage>(message).sample.lat;
}

// The fixture and the scripted children share the state objects through shared_ptr. A test can
// therefore keep sending, or read the stop counts, after link_ has been stopped or destroyed.
class AutoLinkTest : public ::testing::Test {
 protected:
  // Builds the link from the children given; by default a scripted MSFS and X-Plane.
  void build(std::vector<std::unique_ptr<SimLink>> children) {
    link_ = std::make_unique<AutoLink>(std::move(children));
  }

  // With msfs_keeps_sender the MSFS child holds on to its sender after being stopped, so a test
  // can still send messages that come too late.
  void build_scripted(bool msfs_keeps_sender = false) {
    msfs_ = std::make_shared<ScriptedLinkState>("msfs", "Microsoft Flight Simulator", msfs_keeps_sender);
    xplane_ = std::make_shared<ScriptedLinkState>("xplane", "X-Plane", false);
    std::vector<std::unique_ptr<SimLink>> children;
    children.push_back(std::make_unique<ScriptedLink>(msfs_));
    children.push_back(std::make_unique<ScriptedLink>(xplane_));
    build(std::move(children));
  }

  void start() {
    auto [sender, receiver] = make_channel<LinkMessage>();
    receiver_ = std::move(receiver);
    // The sender is moved into the link and the fixture keeps no copy. A sender left here would
    // hold the channel open and rest() would never see it close.
    link_->start(std::move(sender));
  }

  std::string next() {
    auto message = next_message(receiver_);
    // A timeout becomes a visible text, so the caller's comparison fails with a readable message
    // instead of reading an empty optional.
    if (!message) return "<nothing in time>";
    return describe(*message);
  }

  // Everything still to come once every child has let go of its sender.
  std::vector<LinkMessage> rest() {
    bool closed = false;
    auto messages = drain_until_closed(receiver_, closed);
    EXPECT_TRUE(closed) << "forwarding threads still running";
    return messages;
  }

  std::shared_ptr<ScriptedLinkState> msfs_;
  std::shared_ptr<ScriptedLinkState> xplane_;
  std::unique_ptr<AutoLink> link_;
  LinkReceiver receiver_;
};

TEST_F(AutoLinkTest, KeyAndNameBeforeStart) {
  build_scripted();
  EXPECT_EQ(link_->key(), "auto");
  EXPECT_EQ(link_->display_name(), "Any simulator");
}

TEST_F(AutoLinkTest, BeforeTheChoiceBothLinksSpeak) {
  build_scripted();
  start();
  EXPECT_EQ(next(), "status: " + automatic_looking_for_text());
  ASSERT_TRUE(msfs_->wait_started());
  ASSERT_TRUE(xplane_->wait_started());
  msfs_->send_status("Looking for MSFS…");
  xplane_->send_status("Looking for X-Plane at 127.0.0.1:49000…");
  // Each child's message takes its own way to the channel, so the two may arrive in either order.
  // Sorting puts the MSFS text before the X-Plane one.
  std::vector<std::string> got = {next(), next()};
  std::ranges::sort(got);
  EXPECT_EQ(got, (std::vector<std::string>{"status: Looking for MSFS…",
                                           "status: Looking for X-Plane at 127.0.0.1:49000…"}));
  // Status messages choose nothing: the key stays "auto" until a child delivers a sample.
  EXPECT_EQ(link_->key(), "auto");
  link_->stop();
  EXPECT_TRUE(rest().empty());
}

TEST_F(AutoLinkTest, FirstSampleChoosesAndSilencesTheOther) {
  build_scripted(/*msfs_keeps_sender=*/true);
  start();
  EXPECT_EQ(next(), "status: " + automatic_looking_for_text());
  ASSERT_TRUE(xplane_->wait_started());
  xplane_->send_sample(7);
  // The announcement comes before the sample that caused the choice, and that sample is passed on
  // rather than used up by the choice.
  EXPECT_EQ(next(), "status: Using X-Plane.");
  EXPECT_EQ(next(), "sample");
  EXPECT_EQ(link_->key(), "xplane");
  ASSERT_TRUE(msfs_->wait_stopped());
  // Choosing stops only the other child. The chosen one runs on until the link itself is stopped.
  EXPECT_EQ(xplane_->stop_count(), 0);

  // MSFS had more on its way when it was stopped: none of it may reach the tracker.
  msfs_->send_sample(1);
  msfs_->send_status("Connected to MSFS.");
  // This child kept its sender after the stop, so it has to be closed by hand; otherwise the
  // channel stays open and rest() reports it.
  msfs_->close();
  xplane_->send_status("Lost X-Plane, reconnecting…");
  xplane_->send_sample(8);
  // Both X-Plane messages were sent before this stop, so they must still come out of the channel
  // afterwards.
  link_->stop();
  const auto messages = rest();
  EXPECT_EQ(describe_all(messages),
            (std::vector<std::string>{"status: Lost X-Plane, reconnecting…", "sample"}));
  // EXPECT_EQ doesn't end the test on a mismatch, so the size is checked again before indexing.
  // Latitude 8 shows that the sample is the second X-Plane one, not the late one from MSFS.
  if (messages.size() == 2) {
    EXPECT_EQ(lat_of(messages[1]), 8);
  }
  EXPECT_EQ(link_->key(), "xplane");
}

TEST_F(AutoLinkTest, ExactlyOneChoiceWhenBothDeliverAtOnce) {
  // Which child wins depends on thread timing, so the race is run twenty times and either winner
  // is accepted.
  for (int round = 0; round < 20; ++round) {
    SCOPED_TRACE(round);
    build_scripted();
    start();
    ASSERT_TRUE(msfs_->wait_started());
    ASSERT_TRUE(xplane_->wait_started());
    std::thread other([&] { msfs_->send_sample(1); });
    xplane_->send_sample(2);
    // Both samples have been sent once the thread is joined, so the stop below can't cut the race
    // short.
    other.join();
    link_->stop();
    const auto texts = describe_all(rest());
    // Two choices would show up as two "Using" texts, and a lost one as none.
    const auto usings =
        std::ranges::count_if(texts, [](const std::string& t) { return t.starts_with("status: Using"); });
    EXPECT_EQ(usings, 1);
    const bool msfs_chosen = link_->key() == "msfs";
    EXPECT_EQ(msfs_chosen ? msfs_->stop_count() : xplane_->stop_count(), 1);  // only by the final stop
    link_.reset();
  }
}

TEST_F(AutoLinkTest, StopStopsEveryChild) {
  build_scripted();
  start();
  ASSERT_TRUE(msfs_->wait_started());
  ASSERT_TRUE(xplane_->wait_started());
  link_->stop();
  EXPECT_EQ(msfs_->stop_count(), 1);
  EXPECT_EQ(xplane_->stop_count(), 1);
  // The opening text was never taken with next(), so it is still in the channel and must be the
  // only message there.
  EXPECT_EQ(describe_all(rest()), (std::vector<std::string>{"status: " + automatic_looking_for_text()}));
}

TEST_F(AutoLinkTest, DestroyingStopsEveryChild) {
  build_scripted();
  start();
  ASSERT_TRUE(xplane_->wait_started());
  // No stop() beforehand: the destructor alone has to stop both children.
  link_.reset();
  EXPECT_EQ(msfs_->stop_count(), 1);
  EXPECT_EQ(xplane_->stop_count(), 1);
  // The messages don't matter here; rest() itself checks that the channel closes.
  rest();
}

// The real MSFS link next to a scripted X-Plane.
class AutoLinkWithMsfsTest : public AutoLinkTest {
 protected:
  static FakeSimConnect& fake() {
    // A function-local static loads the library once and keeps it for the whole run, so what one
    // test did to it would carry over without the reset in SetUp.
    static FakeSimConnect instance(PELMORA_FAKE_SIMCONNECT);
    return instance;
  }

  void SetUp() override {
    ASSERT_TRUE(fake().loaded());
    fake().reset();
    xplane_ = std::make_shared<ScriptedLinkState>("xplane", "X-Plane", false);
  }

  void build_with_msfs() {
    std::vector<std::unique_ptr<SimLink>> children;
    // A retry after 60 s falls outside the test, so a second connection attempt can't slip extra
    // statuses into the expected order.
    children.push_back(std::make_unique<MsfsLink>(MsfsTimings{.connect_retry = 60s}));
    children.push_back(std::make_unique<ScriptedLink>(xplane_));
    build(std::move(children));
  }
};

TEST_F(AutoLinkWithMsfsTest, OnlyXPlaneRunning) {
#ifdef _WIN32
  GTEST_SKIP() << "the fixture keeps the stand-in SimConnect.dll loaded, and Windows hands it back for the "
                  "bare name; LinkFactory.AutomaticChoiceFindsXPlaneWhenOnlyItAnswers covers this alone";
#endif
  use_sdk_folder(std::nullopt);
  build_with_msfs();
  start();
  EXPECT_EQ(next(), "status: " + automatic_looking_for_text());
  ASSERT_TRUE(xplane_->wait_started());
  xplane_->send_status("Looking for X-Plane at 127.0.0.1:49000…");
  std::vector<std::string> got = {next(), next()};
  // After sorting, "Looking" comes before "SimConnect", whichever child spoke first.
  std::ranges::sort(got);
  EXPECT_EQ(got[0], "status: Looking for X-Plane at 127.0.0.1:49000…");
  EXPECT_TRUE(got[1].starts_with("status: SimConnect.dll not found")) << got[1];
  EXPECT_EQ(link_->key(), "auto");

  xplane_->send_sample(5);
  EXPECT_EQ(next(), "status: Using X-Plane.");
  EXPECT_EQ(next(), "sample");
  EXPECT_EQ(link_->key(), "xplane");

  const auto stopped_at = std::chrono::steady_clock::now();
  link_->stop();
  EXPECT_TRUE(rest().empty());
  // The limit is far below the 60 s retry, so a stop that waited out the retry would fail here.
  EXPECT_LT(std::chrono::steady_clock::now() - stopped_at, 2s);
}

TEST_F(AutoLinkWithMsfsTest, MsfsChosenStopsXPlane) {
  use_sdk_folder(sdk_folder_of(PELMORA_FAKE_SIMCONNECT));
  // The records are queued before the link starts, so they are ready as soon as it connects.
  fake().queue(open_record());
  fake().frame({.title = "Cessna 172", .alt_ft = 3});
  build_with_msfs();
  start();
  EXPECT_EQ(next(), "status: " + automatic_looking_for_text());
  EXPECT_EQ(next(), "status: Looking for MSFS…");
  EXPECT_EQ(next(), "status: Connected to MSFS.");
  // Connecting and the aircraft title pass through without deciding anything; only the frame's
  // sample brings the "Using" text.
  EXPECT_EQ(next(), "title: Cessna 172");
  EXPECT_EQ(next(), "status: Using Microsoft Flight Simulator.");
  EXPECT_EQ(next(), "sample");
  EXPECT_EQ(link_->key(), "msfs");
  EXPECT_TRUE(xplane_->wait_stopped());

  const auto stopped_at = std::chrono::steady_clock::now();
  link_->stop();
  EXPECT_TRUE(rest().empty());
  EXPECT_LT(std::chrono::steady_clock::now() - stopped_at, 2s);
  // Exactly one close is expected for the one connection, so neither a missing nor a repeated
  // close passes.
  EXPECT_EQ(fake().wait_calls("SimConnect_Close", 1), 1u);
}

}  // namespace
}  // namespace pelmora
