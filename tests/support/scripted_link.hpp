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
#include "support/state_limit.hpp"
#include "worker/tracker_types.hpp"

namespace pelmora::test_support {

// What the test keeps of a ScriptedLink after handing the link away (to a tracker,
// to the automatic link): the test sends its messages and sees how it was used,
// also after the link itself is gone.
class ScriptedLinkState {
 public:
  // A real link's worker lets go of its sender soon after stop; `keep_sender_on_stop`
  // plays one that still has a message on its way (the test closes it by hand).
  explicit ScriptedLinkState(std::string key = "xplane", std::string name = "Scripted simulator",
                             bool keep_sender_on_stop = true)
      : key_(std::move(key)), name_(std::move(name)), keep_sender_on_stop_(keep_sender_on_stop) {}

  bool send(LinkMessage message) {
    std::lock_guard lock(mutex_);
    return sender_.send(std::move(message));
  }
  bool send_sample(const FlightSample& sample) { return send(SampleMessage{sample}); }
  bool send_sample(double lat) {
    FlightSample sample;
    sample.lat = lat;
    return send_sample(sample);
  }
  bool send_status(std::string text) { return send(StatusMessage{std::move(text)}); }
  // The link drops its sender, which closes the receiver's link channel.
  void close() {
    std::lock_guard lock(mutex_);
    sender_.reset();
  }

  bool started() const {
    std::lock_guard lock(mutex_);
    return starts_ > 0;
  }
  int stop_count() const {
    std::lock_guard lock(mutex_);
    return stops_;
  }
  bool wait_started(std::chrono::milliseconds timeout = state_limit) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, timeout, [&] { return starts_ > 0; });
  }
  bool wait_stopped(std::chrono::milliseconds timeout = state_limit) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, timeout, [&] { return stops_ > 0; });
  }

  std::string key() const {
    std::lock_guard lock(mutex_);
    return key_;
  }
  void set_key(std::string key) {
    std::lock_guard lock(mutex_);
    key_ = std::move(key);
  }
  const std::string& name() const { return name_; }

  void on_start(LinkSender sender) {
    {
      std::lock_guard lock(mutex_);
      ++starts_;
      sender_ = std::move(sender);
    }
    changed_.notify_all();
  }
  void on_stop() {
    {
      std::lock_guard lock(mutex_);
      ++stops_;
      if (!keep_sender_on_stop_) sender_.reset();
    }
    changed_.notify_all();
  }

 private:
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  LinkSender sender_;
  std::string key_;
  const std::string name_;
  const bool keep_sender_on_stop_;
  int starts_ = 0;
  int stops_ = 0;
};

class ScriptedLink : public SimLink {
 public:
  explicit ScriptedLink(std::shared_ptr<ScriptedLinkState> state) : state_(std::move(state)) {}
  std::string key() const override { return state_->key(); }
  std::string display_name() const override { return state_->name(); }
  void start(LinkSender sender) override { state_->on_start(std::move(sender)); }
  void stop() override { state_->on_stop(); }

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
  bool wait_until(Predicate ready, std::chrono::milliseconds timeout = state_limit) {
    std::unique_lock lock(state_->mutex);
    return state_->cv.wait_for(lock, timeout, [&] { return ready(state_->events); });
  }
  bool wait_ended(std::chrono::milliseconds timeout = state_limit) {
    return wait_until(
        [](const std::vector<TrackerEvent>& events) {
          return !events.empty() && std::holds_alternative<tracker_event::Ended>(events.back());
        },
        timeout);
  }
  template <typename Kind>
  bool wait_for(std::size_t count = 1, std::chrono::milliseconds timeout = state_limit) {
    return wait_until(
        [&](const std::vector<TrackerEvent>& events) { return count_of<Kind>(events) >= count; }, timeout);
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
