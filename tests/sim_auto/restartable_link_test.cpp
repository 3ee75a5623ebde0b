// The restartable link: a link started again on the same channel until the switch
// lets go, the replaced one heard no more, and the current one's end the channel's.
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

TEST_F(Restartable, TheEndOfTheCurrentLinkEndsTheChannel) {
  start();
  ASSERT_TRUE(control->replace(std::make_unique<ScriptedLink>(second)));
  first->close();
  ASSERT_TRUE(second->wait_started());
  second->close();
  const auto deadline = std::chrono::steady_clock::now() + 5s;
  RecvStatus status = RecvStatus::Empty;
  while (status != RecvStatus::Closed && std::chrono::steady_clock::now() < deadline)
    status = receiver.recv_for(100ms).first;
  EXPECT_EQ(status, RecvStatus::Closed);
  EXPECT_FALSE(control->replace(std::make_unique<ScriptedLink>(first))) << "nothing left to restart";
}

}  // namespace
}  // namespace pelmora
