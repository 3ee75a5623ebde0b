// A link whose messages the test writes by hand, and which records how it was used.
#pragma once

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>

#include "sim/sim_link.hpp"

namespace pelmora::testing {

// Shared by the link and the test, so the test can still act after the link is gone.
class LinkScript {
 public:
  // A real link's worker lets go of its sender soon after stop; `keep_sender_on_stop`
  // plays one that still has a message on its way.
  explicit LinkScript(bool keep_sender_on_stop = false) : keep_sender_on_stop_(keep_sender_on_stop) {}

  bool send(LinkMessage message) {
    std::lock_guard lock(mutex_);
    return sender_.send(std::move(message));
  }
  bool send_status(std::string text) { return send(StatusMessage{std::move(text)}); }
  bool send_sample(double lat) {
    FlightSample sample;
    sample.lat = lat;
    return send(SampleMessage{sample});
  }
  void release_sender() {
    std::lock_guard lock(mutex_);
    sender_.reset();
  }

  bool wait_started(std::chrono::milliseconds timeout = std::chrono::seconds(5)) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, timeout, [&] { return started_; });
  }
  bool wait_stopped(std::chrono::milliseconds timeout = std::chrono::seconds(5)) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, timeout, [&] { return stops_ > 0; });
  }
  int stops() const {
    std::lock_guard lock(mutex_);
    return stops_;
  }

  void on_start(LinkSender sender) {
    {
      std::lock_guard lock(mutex_);
      sender_ = std::move(sender);
      started_ = true;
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
  bool keep_sender_on_stop_;
  bool started_ = false;
  int stops_ = 0;
};

class ScriptedLink : public SimLink {
 public:
  ScriptedLink(std::string key, std::string name, std::shared_ptr<LinkScript> script)
      : key_(std::move(key)), name_(std::move(name)), script_(std::move(script)) {}

  std::string key() const override { return key_; }
  std::string display_name() const override { return name_; }
  void start(LinkSender sender) override { script_->on_start(std::move(sender)); }
  void stop() override { script_->on_stop(); }

 private:
  std::string key_;
  std::string name_;
  std::shared_ptr<LinkScript> script_;
};

}  // namespace pelmora::testing
