// Forwarding threads, one per child, decide the choice: the first sample wins.
// The children lock and the chosen lock are never held together.
#include "sim/auto/auto_link.hpp"

#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>

#include "sim/sim_table.hpp"

namespace pelmora {

struct AutoLink::Shared {
  mutable std::mutex children_mutex;
  std::vector<std::unique_ptr<SimLink>> children;
  mutable std::mutex chosen_mutex;
  std::optional<std::size_t> chosen;
};

namespace {

using Shared = AutoLink::Shared;

std::optional<std::size_t> read_chosen(const Shared& shared) {
  std::lock_guard lock(shared.chosen_mutex);
  return shared.chosen;
}

// True when this call made `index` the choice; only one call ever does.
bool choose(Shared& shared, std::size_t index) {
  std::lock_guard lock(shared.chosen_mutex);
  if (shared.chosen) return false;
  shared.chosen = index;
  return true;
}

void stop_all_but(Shared& shared, std::optional<std::size_t> keep) {
  std::lock_guard lock(shared.children_mutex);
  for (std::size_t i = 0; i < shared.children.size(); ++i) {
    if (i != keep) shared.children[i]->stop();
  }
}

void forward(std::shared_ptr<Shared> shared, std::size_t index, std::string name, LinkReceiver from,
             LinkSender to) {
  while (auto message = from.recv()) {
    if (std::holds_alternative<SampleMessage>(*message) && choose(*shared, index)) {
      stop_all_but(*shared, index);
      to.send(StatusMessage{"Using " + name + "."});
    }
    const auto chosen = read_chosen(*shared);
    if (chosen && *chosen != index) continue;  // a late word from a link that lost
    if (!to.send(std::move(*message))) return;
  }
}

}  // namespace

AutoLink::AutoLink(std::vector<std::unique_ptr<SimLink>> children) : shared_(std::make_shared<Shared>()) {
  shared_->children = std::move(children);
}

// The forwarding threads end only when the children do, so the children must be told.
AutoLink::~AutoLink() {
  stop();
}

std::string AutoLink::key() const {
  const auto chosen = read_chosen(*shared_);
  if (!chosen) return std::string(sim_descriptor(SimChoice::Auto).key);
  std::lock_guard lock(shared_->children_mutex);
  return shared_->children[*chosen]->key();
}

std::string AutoLink::display_name() const {
  return std::string(sim_descriptor(SimChoice::Auto).display_name);
}

// The first text names the simulators of the table, whichever children were handed in.
void AutoLink::start(LinkSender sender) {
  sender.send(StatusMessage{automatic_looking_for_text()});
  std::lock_guard lock(shared_->children_mutex);
  for (std::size_t i = 0; i < shared_->children.size(); ++i) {
    SimLink& child = *shared_->children[i];
    auto [child_sender, child_receiver] = make_channel<LinkMessage>();
    child.start(std::move(child_sender));
    try {
      std::thread(forward, shared_, i, child.display_name(), std::move(child_receiver), sender).detach();
    } catch (const std::system_error& error) {
      // Nobody would read this child, so it must not run.
      child.stop();
      sender.send(StatusMessage{"Can't start the thread for " + child.display_name() + ": " + error.what()});
    }
  }
}

void AutoLink::stop() {
  stop_all_but(*shared_, std::nullopt);
}

}  // namespace pelmora
