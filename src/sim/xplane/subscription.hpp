// What an X-Plane link shares with its worker thread: the socket, the X-Plane
// address, the run's index base and the stop flag. The link cancels through it;
// the worker subscribes, changes the read rate near the ground, and moves to an
// X-Plane found by its beacon.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>

#include "platform/udp.hpp"
#include "sim/xplane/subscription_notes.hpp"

namespace pelmora::xplane {

// A base for one run's dataref indices, drawn at random: a program elsewhere that
// sends values cannot guess which indices this run listens to. The table fits
// above it without reaching the 32-bit limit.
std::int32_t random_index_base();

class Subscription {
 public:
  // With `notes`, the subscription is noted until it is cancelled, so a run that
  // is killed leaves what the next start needs to cancel it.
  Subscription(UdpSocket socket, Ipv4Endpoint target, std::int32_t index_base,
               std::optional<SubscriptionNotes> notes = std::nullopt);

  bool stop_requested() const { return stop_.load(); }

  // Asks for every dataref at the current rates, unless the link has stopped.
  void subscribe();

  // Near the ground the touchdown datarefs are read fast; asks X-Plane again for
  // those when the choice changes.
  void set_near_ground(bool near_ground);
  bool near_ground() const;

  // Cancels at the old address and subscribes at the new one.
  void retarget(const Ipv4Endpoint& target);

  // Raises the stop flag and asks X-Plane to send nothing more.
  void stop_and_cancel();

  UdpSocket& socket() { return socket_; }
  Ipv4Endpoint target() const;
  std::int32_t index_base() const { return index_base_; }

 private:
  enum class Rates { Current, Cancel };
  void send_requests(Rates rates, bool touchdown_only);
  std::int32_t frequency_of(std::size_t slot) const;
  void note() const;

  UdpSocket socket_;
  Ipv4Endpoint target_;
  const std::int32_t index_base_;
  std::optional<SubscriptionNotes> notes_;
  std::uint16_t local_port_ = 0;
  bool near_ground_ = false;
  std::atomic<bool> stop_{false};
  // held while sending or changing what is sent, so a subscription that was under
  // way when the link stopped can never reach X-Plane after the cancel
  mutable std::mutex send_mutex_;
};

}  // namespace pelmora::xplane
