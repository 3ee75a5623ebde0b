// Sending the subscription, its read rates and its cancellation.
#include "sim/xplane/subscription.hpp"

#include <random>

#include "sim/xplane/rref.hpp"

namespace pelmora::xplane {

std::int32_t random_index_base() {
  constexpr std::int32_t highest = (std::int32_t{1} << 30);
  std::random_device entropy;
  std::uniform_int_distribution<std::int32_t> pick(1, highest);
  return pick(entropy);
}

Subscription::Subscription(UdpSocket socket, Ipv4Endpoint target, std::int32_t index_base,
                           std::optional<SubscriptionNotes> notes)
    : socket_(std::move(socket)), target_(target), index_base_(index_base), notes_(std::move(notes)) {
  if (const auto local = socket_.local_endpoint()) local_port_ = local->port;
  if (local_port_ == 0) notes_.reset();
  note();
}

void Subscription::note() const {
  if (notes_) notes_->keep({.xplane = target_, .local_port = local_port_, .index_base = index_base_});
}

void Subscription::subscribe() {
  std::lock_guard lock(send_mutex_);
  if (stop_.load()) return;
  send_requests(Rates::Current, false);
}

void Subscription::set_near_ground(bool near_ground) {
  std::lock_guard lock(send_mutex_);
  if (stop_.load() || near_ground_ == near_ground) return;
  near_ground_ = near_ground;
  send_requests(Rates::Current, true);
}

bool Subscription::near_ground() const {
  std::lock_guard lock(send_mutex_);
  return near_ground_;
}

void Subscription::retarget(const Ipv4Endpoint& target) {
  std::lock_guard lock(send_mutex_);
  if (stop_.load() || target == target_) return;
  send_requests(Rates::Cancel, false);
  target_ = target;
  note();
  send_requests(Rates::Current, false);
}

void Subscription::stop_and_cancel() {
  std::lock_guard lock(send_mutex_);
  if (stop_.exchange(true)) return;
  send_requests(Rates::Cancel, false);
  if (notes_) notes_->forget(local_port_);
}

Ipv4Endpoint Subscription::target() const {
  std::lock_guard lock(send_mutex_);
  return target_;
}

std::int32_t Subscription::frequency_of(std::size_t slot) const {
  return near_ground_ && datarefs[slot].touchdown ? touchdown_per_second : subscribe_per_second;
}

void Subscription::send_requests(Rates rates, bool touchdown_only) {
  // a lost datagram is repeated by the next subscription, so errors are not kept
  for (std::size_t slot = 0; slot < dataref_count; ++slot) {
    if (touchdown_only && !datarefs[slot].touchdown) continue;
    const std::int32_t frequency = rates == Rates::Cancel ? cancel_frequency : frequency_of(slot);
    (void)socket_.send_to(table_request(slot, frequency, index_base_), target_);
  }
}

}  // namespace pelmora::xplane
