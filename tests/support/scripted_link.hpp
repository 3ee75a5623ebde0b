// A SimLink whose messages a test sends by hand, and an EventSink that collects
// a tracker's events for the test thread to wait on.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "sim/sim_link.hpp"
#include "worker/tracker_types.hpp"

namespace pelmora::test_support {

// What the test keeps of a ScriptedLink after handing the link to a tracker.
struct ScriptedLinkState {
  std::mutex mutex;
  LinkSender sender;
  std::string key = "xplane";
  int starts = 0;
  int stops = 0;

  bool send(LinkMessage message) {
    std::lock_guard lock(mutex);
    return sender.send(std::move(message));
  }
  bool send_sample(const FlightSample& sample) { return send(SampleMessage{sample}); }
  // The link drops its sender, which closes the tracker's link channel.
  void close() {
    std::lock_guard lock(mutex);
    sender.reset();
  }
  bool started() {
    std::lock_guard lock(mutex);
    return starts > 0;
  }
  int stop_count() {
    std::lock_guard lock(mutex);
    return stops;
  }
  void set_key(std::string k) {
    std::lock_guard lock(mutex);
    key = std::move(k);
  }
};

class ScriptedLink : public SimLink {
 public:
  explicit ScriptedLink(std::shared_ptr<ScriptedLinkState> state) : state_(std::move(state)) {}
  std::string key() const override {
    std::lock_guard lock(state_->mutex);
    return state_->key;
  }
  std::string display_name() const override { return "Scripted simulator"; }
  void start(LinkSender sender) override {
    std::lock_guard lock(state_->mutex);
    ++state_->starts;
    state_->sender = std::move(sender);
  }
  void stop() override {
    std::lock_guard lock(state_->mutex);
    ++state_->stops;
  }

 private:
  std::shared_ptr<ScriptedLinkState> state_;
};

// Collects events from the tracker thread; the test waits for them with a deadline.
// The sink shares the collected state, so a tracker that outlives the test's
// EventLog (a test that ends before Ended) never writes into freed memory.
class EventLog {
 public:
  EventSink sink() {
    return [state = state_](TrackerEvent event) { state->push(std::move(event)); };
  }

  // Waits until `ready` holds for the events so far; false on time-out.
  template <typename Predicate>
  bool wait_until(Predicate ready, std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
    std::unique_lock lock(state_->mutex);
    return state_->cv.wait_for(lock, timeout, [&] { return ready(state_->events); });
  }
  bool wait_ended(std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
    return wait_until(
        [](const std::vector<TrackerEvent>& events) {
          return !events.empty() && std::holds_alternative<tracker_event::Ended>(events.back());
        },
        timeout);
  }
  template <typename Kind>
  bool wait_for(std::size_t count = 1, std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
    return wait_until([&](const std::vector<TrackerEvent>& events) { return count_of<Kind>(events) >= count; },
                      timeout);
  }

  std::vector<TrackerEvent> events() const {
    std::lock_guard lock(state_->mutex);
    return state_->events;
  }
  std::vector<std::string> logs() const {
    std::vector<std::string> out;
    for (const auto& e : events())
      if (auto* log = std::get_if<tracker_event::Log>(&e)) out.push_back(log->text);
    return out;
  }
  template <typename Kind>
  std::vector<Kind> all() const {
    std::vector<Kind> out;
    for (const auto& e : events())
      if (auto* k = std::get_if<Kind>(&e)) out.push_back(*k);
    return out;
  }
  template <typename Kind>
  static std::size_t count_of(const std::vector<TrackerEvent>& events) {
    std::size_t n = 0;
    for (const auto& e : events) n += std::holds_alternative<Kind>(e) ? 1 : 0;
    return n;
  }

 private:
  struct State {
    std::mutex mutex;
    std::condition_variable cv;
    std::vector<TrackerEvent> events;

    void push(TrackerEvent event) {
      {
        std::lock_guard lock(mutex);
        events.push_back(std::move(event));
      }
      cv.notify_all();
    }
  };
  std::shared_ptr<State> state_ = std::make_shared<State>();
};

}  // namespace pelmora::test_support
