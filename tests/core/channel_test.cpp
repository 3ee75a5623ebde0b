#include "core/channel.hpp"

#include <gtest/gtest.h>

#include <thread>

namespace pelmora {
namespace {

using namespace std::chrono_literals;

TEST(Channel, DeliversInOrderAndClosesWhenEverySenderIsGone) {
  auto [tx, rx] = make_channel<int>();
  auto tx2 = tx;
  EXPECT_TRUE(tx.send(1));
  EXPECT_TRUE(tx2.send(2));
  tx.reset();
  EXPECT_EQ(rx.recv(), 1);
  EXPECT_EQ(rx.try_recv().first, RecvStatus::Value);
  EXPECT_EQ(rx.try_recv().first, RecvStatus::Empty);
  tx2.reset();
  EXPECT_EQ(rx.try_recv().first, RecvStatus::Closed);
  EXPECT_EQ(rx.recv(), std::nullopt);
}

TEST(Channel, SendFailsOnceTheReceiverIsGone) {
  auto [tx, rx] = make_channel<std::string>();
  rx.close();
  EXPECT_FALSE(tx.send("lost"));
}

TEST(Channel, RecvUntilTimesOutThenWakesForAnotherThread) {
  auto [tx, rx] = make_channel<int>();
  EXPECT_EQ(rx.recv_for(10ms).first, RecvStatus::Empty);
  std::thread producer([tx = std::move(tx)] { tx.send(7); });
  auto [status, value] = rx.recv_for(5s);
  producer.join();
  EXPECT_EQ(status, RecvStatus::Value);
  EXPECT_EQ(value, 7);
  EXPECT_EQ(rx.recv_for(5s).first, RecvStatus::Closed);
}

TEST(Channel, SignalWakesAWaiterOnEitherChannel) {
  auto signal = std::make_shared<Signal>();
  auto [tx_a, rx_a] = make_channel<int>();
  auto [tx_b, rx_b] = make_channel<int>();
  rx_a.attach(signal);
  rx_b.attach(signal);
  const auto seen = signal->generation();
  std::thread producer([tx = std::move(tx_b)] { tx.send(3); });
  signal->wait_past(seen, std::chrono::steady_clock::now() + 5s);
  producer.join();
  EXPECT_EQ(rx_a.try_recv().first, RecvStatus::Empty);
  EXPECT_EQ(rx_b.try_recv().second, 3);
}

}  // namespace
}  // namespace pelmora
