// What an X-Plane link shares with its worker thread: the socket, the X-Plane
// address and the stop flag. The link cancels through it; the worker subscribes.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

#include "platform/udp.hpp"

namespace pelmora::xplane {

class Subscription {
 public:
  Subscription(UdpSocket socket, Ipv4Endpoint target) : socket_(std::move(socket)), target_(target) {}

  bool stop_requested() const { return stop_.load(); }

  // Asks for every dataref five times a second, unless the link has stopped.
  void subscribe();

  // Raises the stop flag and asks X-Plane to send nothing more.
  void stop_and_cancel();

  UdpSocket& socket() { return socket_; }
  const Ipv4Endpoint& target() const { return target_; }

 private:
  void send_requests(std::int32_t frequency);

  UdpSocket socket_;
  Ipv4Endpoint target_;
  std::atomic<bool> stop_{false};
  // held while subscribing or cancelling, so a subscription that was under way
  // when the link stopped can never reach X-Plane after the cancel
  std::mutex send_mutex_;
};

}  // namespace pelmora::xplane
