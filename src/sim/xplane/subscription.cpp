// Sending the subscription and its cancellation.
#include "sim/xplane/subscription.hpp"

#include "sim/xplane/rref.hpp"

namespace pelmora::xplane {

void Subscription::subscribe() {
  std::lock_guard lock(send_mutex_);
  if (stop_.load()) return;
  send_requests(subscribe_per_second);
}

void Subscription::stop_and_cancel() {
  std::lock_guard lock(send_mutex_);
  stop_.store(true);
  send_requests(cancel_frequency);
}

void Subscription::send_requests(std::int32_t frequency) {
  // a lost datagram is repeated by the next subscription, so errors are not kept
  for (const RrefRequest& request : build_subscription(frequency)) {
    (void)socket_.send_to(request, target_);
  }
}

}  // namespace pelmora::xplane
