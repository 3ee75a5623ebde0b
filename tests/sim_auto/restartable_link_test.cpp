// The restartable link: a link started again on the same channel until the switch
// lets go, the replaced one heard no more, and the current one's end the channel's
// (a replacement that fails at once excepted).
#include <gtest/gtest.h>

#include <chrono>
#include <memory>

#include "sim/restartable_link.hpp"
#include "sim_msfs/link_messages.hpp"
#include "support/scripted_link.hpp"

namespace pelmora {
namespace {

using namespace std::chrono_literals;
using test_support::ScriptedLink;
using test_support::ScriptedLinkState;
using testing::describe;
using testing::next_message;

std::string heard(LinkReceiver& receiver) {
  const auto message = next_message(receiver);
  return message ? describe(*message) : "<nothing in time>";
}

struct Restartable : ::testing::Test {
  std::shared_ptr<ScriptedLinkState> first = std::make_shared<ScriptedLinkState>("xplane");
  std::shared_ptr<ScriptedLinkState> second = std::make_shared<ScriptedLinkState>("msfs");
  RestartableLink link{std::make_unique<ScriptedLink>(first)};
  std::shared_ptr<LinkSwitch> control = link.control();
  LinkReceiver receiver;

  void start() {
    auto [tx, rx] = make_channel<LinkMessage>();
    receiver = std::move(rx);
    link.start(std::move(tx));
    ASSERT_TRUE(first->wait_started());
  }
};

TEST_F(Restartable, AReplacedLinkStopsAndTheNewOneSpeaksOnTheSameChannel) {
  start();
  ASSERT_TRUE(first->send_status("Can't find the X-Plane PC \"nowhere\"."));
  EXPECT_EQ(heard(receiver), "status: Can't find the X-Plane PC \"nowhere\".");
  EXPECT_EQ(link.key(), "xplane");

  ASSERT_TRUE(control->replace(std::make_unique<ScriptedLink>(second)));
  EXPECT_EQ(first->stop_count(), 1);
  ASSERT_TRUE(second->wait_started());
  EXPECT_EQ(link.key(), "msfs");
  // the replaced link still had a word on its way: nobody hears it
  ASSERT_TRUE(first->send_status("late"));
  first->close();
  ASSERT_TRUE(second->send_sample(51.5));
  EXPECT_EQ(heard(receiver), "sample");
}

TEST_F(Restartable, OnceLetGoOrStoppedNothingReplacesIt) {
  start();
  control->let_go();
  EXPECT_FALSE(control->replace(std::make_unique<ScriptedLink>(second)));
  EXPECT_FALSE(second->started());
  link.stop();
  link.stop();
  EXPECT_EQ(first->stop_count(), 1) << "the tracker stops it, then drops it";
}

// Before the start only the link to start changes; it starts with the channel.
TEST_F(Restartable, ReplacedBeforeTheStartTheNewOneStarts) {
  ASSERT_TRUE(control->replace(std::make_unique<ScriptedLink>(second)));
  auto [tx, rx] = make_channel<LinkMessage>();
  link.start(std::move(tx));
  EXPECT_TRUE(second->wait_started());
  EXPECT_FALSE(first->started());
}

bool closes(LinkReceiver& receiver) {
  const auto deadline = std::chrono::steady_clock::now() + 5s;
  RecvStatus status = RecvStatus::Empty;
  while (status != RecvStatus::Closed && std::chrono::steady_clock::now() < deadline)
    status = receiver.recv_for(100ms).first;
  return status == RecvStatus::Closed;
}

TEST_F(Restartable, TheEndOfTheFirstLinkEndsTheChannel) {
  start();
  first->close();
  EXPECT_TRUE(closes(receiver));
  EXPECT_FALSE(control->replace(std::make_unique<ScriptedLink>(second))) << "nothing left to restart";
}

// New settings that fail at once (a simulator this computer can't read) leave the
// flight waiting for the next ones; once a link has delivered, its end is the end.
TEST_F(Restartable, AReplacementThatEndsBeforeDeliveringHoldsTheChannelForTheNext) {
  start();
  ASSERT_TRUE(control->replace(std::make_unique<ScriptedLink>(second)));
  first->close();
  ASSERT_TRUE(second->wait_started());
  ASSERT_TRUE(second->send_status("SimConnect.dll not found"));
  EXPECT_EQ(heard(receiver), "status: SimConnect.dll not found");
  second->close();
  EXPECT_EQ(receiver.recv_for(300ms).first, RecvStatus::Empty) << "the flight still waits";

  const auto third = std::make_shared<ScriptedLinkState>("xplane");
  ASSERT_TRUE(control->replace(std::make_unique<ScriptedLink>(third)));
  ASSERT_TRUE(third->wait_started());
  ASSERT_TRUE(third->send_sample(51.5));
  EXPECT_EQ(heard(receiver), "sample");
  control->let_go();
  third->close();
  EXPECT_TRUE(closes(receiver));
}

TEST_F(Restartable, LettingGoOfAHeldChannelEndsIt) {
  start();
  ASSERT_TRUE(control->replace(std::make_unique<ScriptedLink>(second)));
  ASSERT_TRUE(second->wait_started());
  second->close();
  EXPECT_EQ(receiver.recv_for(300ms).first, RecvStatus::Empty);
  control->let_go();
  EXPECT_TRUE(closes(receiver));
}

}  // namespace
}  // namespace pelmora
