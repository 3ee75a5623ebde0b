#include "platform/udp.hpp"

#include <gtest/gtest.h>

#ifdef _WIN32
#include <winsock2.h>
#endif

#include <cerrno>
#include <system_error>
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

TEST(UdpSocket, ReceiveGivesUpAfterItsTimeout) {
  auto socket = UdpSocket::bind(loopback_any_port);
  ASSERT_TRUE(socket);
  ASSERT_TRUE(socket->set_receive_timeout(10ms));
  std::vector<std::byte> buffer(16);
  EXPECT_FALSE(socket->recv_from(buffer));
}

}  // namespace
}  // namespace pelmora
