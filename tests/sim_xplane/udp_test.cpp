#include "platform/udp.hpp"

#include <gtest/gtest.h>

#ifdef _WIN32
#include <winsock2.h>
#endif

#include <cerrno>
#include <system_error>
#include <utility>
#include <vector>

namespace pelmora {
namespace {

using namespace std::chrono_literals;

constexpr Ipv4Endpoint loopback_any_port{{127, 0, 0, 1}, 0};

TEST(Resolve, GivesTheFirstIpv4AddressOrNothing) {
  struct Case {
    std::string_view host;
    std::optional<Ipv4Endpoint> expected;
  };
  const Case cases[] = {
      {"127.0.0.1", Ipv4Endpoint{{127, 0, 0, 1}, 49000}},
      {"192.168.10.20", Ipv4Endpoint{{192, 168, 10, 20}, 49000}},
      {"localhost", Ipv4Endpoint{{127, 0, 0, 1}, 49000}},
      {"::1", std::nullopt},
      {"fe80::1", std::nullopt},
      {"", std::nullopt},
      {std::string_view("127.0.0.1\0evil", 14), std::nullopt},
      {"no-such-host.invalid", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.host);
    EXPECT_EQ(resolve_ipv4(c.host, 49000), c.expected);
  }
}

TEST(Ipv4Endpoint, PrintsDottedAddressAndPort) {
  EXPECT_EQ((Ipv4Endpoint{{10, 0, 255, 1}, 49000}).to_string(), "10.0.255.1:49000");
}

TEST(UdpSocket, BindFailureCarriesTheSystemMessageAndNumber) {
  auto first = UdpSocket::bind(loopback_any_port);
  ASSERT_TRUE(first);
  auto taken = first->local_endpoint();
  ASSERT_TRUE(taken);
  auto second = UdpSocket::bind(*taken);
  ASSERT_FALSE(second);
#ifdef _WIN32
  const int in_use = WSAEADDRINUSE;
#else
  const int in_use = EADDRINUSE;
#endif
  EXPECT_EQ(second.error().code, in_use);
  EXPECT_EQ(second.error().text(), second.error().message + " (os error " + std::to_string(in_use) + ")");
  EXPECT_FALSE(second.error().message.empty());
#ifndef _WIN32
  EXPECT_EQ(second.error().message, std::system_category().message(EADDRINUSE));
#endif
}

TEST(UdpSocket, FlagsDatagramsLargerThanTheBuffer) {
  auto receiver = UdpSocket::bind(loopback_any_port);
  auto sender = UdpSocket::bind(loopback_any_port);
  ASSERT_TRUE(receiver && sender);
  ASSERT_TRUE(receiver->set_receive_timeout(5s));
  const auto to = *receiver->local_endpoint();
  const auto from = *sender->local_endpoint();

  std::vector<std::byte> buffer(2048);
  for (std::size_t size : {std::size_t{0}, std::size_t{2048}, std::size_t{2049}, std::size_t{9000}}) {
    SCOPED_TRACE(size);
    ASSERT_TRUE(sender->send_to(std::vector<std::byte>(size, std::byte{7}), to));
    auto received = receiver->recv_from(buffer);
    ASSERT_TRUE(received);
    EXPECT_EQ(received->truncated, size > buffer.size());
    EXPECT_EQ(received->size, std::min(size, buffer.size()));
    EXPECT_EQ(received->from, from);
  }
}

// The multicast group itself is seen in the beacon tests of a network namespace.
TEST(UdpSocket, ReportsWhereEachDatagramWasSentWhenAsked) {
  auto receiver = UdpSocket::bind({{0, 0, 0, 0}, 0});
  auto plain = UdpSocket::bind(loopback_any_port);
  auto sender = UdpSocket::bind(loopback_any_port);
  ASSERT_TRUE(receiver && plain && sender);
  ASSERT_TRUE(receiver->report_destination());
  ASSERT_TRUE(receiver->set_receive_timeout(5s));
  ASSERT_TRUE(plain->set_receive_timeout(5s));
  const std::uint16_t port = receiver->local_endpoint()->port;
  std::vector<std::byte> buffer(64);
  for (const std::array<std::uint8_t, 4> to : {std::array<std::uint8_t, 4>{127, 0, 0, 1}, {127, 0, 0, 5}}) {
    SCOPED_TRACE((Ipv4Endpoint{to, port}.to_string()));
    ASSERT_TRUE(sender->send_to(std::vector<std::byte>(3, std::byte{1}), {to, port}));
    const auto received = receiver->recv_from(buffer);
    ASSERT_TRUE(received);
    EXPECT_EQ(received->size, 3u);
    EXPECT_EQ(received->to, to);
    EXPECT_EQ(received->from, *sender->local_endpoint());
  }
  // moved, the socket still reports; one never asked reports nothing
  UdpSocket moved = std::move(*receiver);
  ASSERT_TRUE(sender->send_to(std::vector<std::byte>(1), {{127, 0, 0, 1}, port}));
  EXPECT_EQ(moved.recv_from(buffer)->to, (std::array<std::uint8_t, 4>{127, 0, 0, 1}));
  ASSERT_TRUE(sender->send_to(std::vector<std::byte>(1), *plain->local_endpoint()));
  EXPECT_EQ(plain->recv_from(buffer)->to, std::nullopt);
}

TEST(UdpSocket, ReceiveGivesUpAfterItsTimeout) {
  auto socket = UdpSocket::bind(loopback_any_port);
  ASSERT_TRUE(socket);
  ASSERT_TRUE(socket->set_receive_timeout(10ms));
  std::vector<std::byte> buffer(16);
  EXPECT_FALSE(socket->recv_from(buffer));
}

}  // namespace
}  // namespace pelmora
