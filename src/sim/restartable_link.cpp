// The restartable link and its switch share the link inside under one lock: the
// tracker thread starts, asks and stops it, the window's thread replaces it. Each
// link inside gets a channel of its own, forwarded to the tracker's, so the one
// replaced can wind down without ending the flight, while the end of the current
// one ends it as any link's end does, except for a replacement that ends before
// anything came through: the pilot's new settings failed at once, and the flight
// waits for the next ones.
#include "sim/restartable_link.hpp"

#include <cstdint>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>

namespace pelmora {

struct LinkSwitch::Shared {
  std::mutex mutex;
  std::unique_ptr<SimLink> link;
  // The tracker's channel, for the next link inside; none once stopped or ended.
  std::optional<LinkSender> sender;
  // Counts the links started inside; a forwarder whose number is no longer the
  // last one belongs to a link that was replaced.
  std::uint64_t generation = 0;
  bool stopped = false;
  bool sealed = false;
  // The current link inside has ended, its channel held for a replacement.
  bool holding = false;
};

namespace {

// Sends through the shared copy of the tracker's channel, not a copy of its own, so
// a replaced link that never lets go of its channel can't keep the flight's open.
void forward(std::shared_ptr<LinkSwitch::Shared> shared, std::uint64_t generation, LinkReceiver from) {
  while (auto message = from.recv()) {
    std::lock_guard lock(shared->mutex);
    // a late word from a link that was replaced is dropped
    if (shared->generation != generation || !shared->sender) continue;
    if (!shared->sender->send(std::move(*message))) return;
  }
  std::lock_guard lock(shared->mutex);
  if (shared->generation != generation) return;
  const bool replacement = generation > 1;
  if (replacement && !shared->sealed) {
    shared->holding = true;
    return;
  }
  shared->sender.reset();
}

// With the lock held and a sender present.
void start_inside(const std::shared_ptr<LinkSwitch::Shared>& shared) {
  const std::uint64_t generation = ++shared->generation;
  shared->holding = false;
  auto [tx, rx] = make_channel<LinkMessage>();
  try {
    std::thread(forward, shared, generation, std::move(rx)).detach();
  } catch (const std::system_error& error) {
    shared->sender->send(
        StatusMessage{std::string("Can't start the thread for the simulator link: ") + error.what(), true});
    return;
  }
  shared->link->start(std::move(tx));
}

}  // namespace

bool LinkSwitch::replace(std::unique_ptr<SimLink> next) {
  std::unique_ptr<SimLink> old;
  {
    std::lock_guard lock(shared_->mutex);
    if (shared_->stopped || shared_->sealed || !next) return false;
    const bool started = shared_->generation > 0;
    if (started && !shared_->sender) return false;
    shared_->link->stop();
    old = std::exchange(shared_->link, std::move(next));
    if (started) start_inside(shared_);
  }
  return true;
}

void LinkSwitch::let_go() {
  std::lock_guard lock(shared_->mutex);
  shared_->sealed = true;
  // no replacement can come now to the channel held for one
  if (shared_->holding) shared_->sender.reset();
}

RestartableLink::RestartableLink(std::unique_ptr<SimLink> first)
    : shared_(std::make_shared<LinkSwitch::Shared>()) {
  shared_->link = std::move(first);
}

RestartableLink::~RestartableLink() {
  stop();
}

std::shared_ptr<LinkSwitch> RestartableLink::control() const {
  return std::make_shared<LinkSwitch>(shared_);
}

std::string RestartableLink::key() const {
  std::lock_guard lock(shared_->mutex);
  return shared_->link->key();
}

std::string RestartableLink::display_name() const {
  std::lock_guard lock(shared_->mutex);
  return shared_->link->display_name();
}

void RestartableLink::start(LinkSender sender) {
  std::lock_guard lock(shared_->mutex);
  if (shared_->generation > 0 || shared_->stopped) return;
  shared_->sender = std::move(sender);
  start_inside(shared_);
}

void RestartableLink::stop() {
  std::lock_guard lock(shared_->mutex);
  if (shared_->stopped) return;
  shared_->stopped = true;
  shared_->sender.reset();
  shared_->link->stop();
}

}  // namespace pelmora
