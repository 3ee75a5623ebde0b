// The X-Plane stand-in's serving loop: takes dataref subscriptions on its UDP port
// and, while anyone is subscribed, answers five times a second with the scripted
// flight's values, as X-Plane does. The flight's clock runs only while subscribed,
// so an aircraft nobody watches waits where it is.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "xplane/flight_script.hpp"
#include "xplane/xplane_peer.hpp"

namespace pelmora::tools {

using StandinClock = std::chrono::steady_clock;

// The script's clock: elapsed seconds of flight, counted only while running.
class FlightClock {
 public:
  void start(StandinClock::time_point now);
  void stop(StandinClock::time_point now);
  void reset();
  bool running() const { return running_since_.has_value(); }
  double elapsed_s(StandinClock::time_point now) const;

 private:
  double banked_s_ = 0.0;
  std::optional<StandinClock::time_point> running_since_;
};

// Where a new subscription picks the flight up: an ended flight starts again from
// the stand, an unfinished one carries on.
double resume_at_s(double elapsed_s, const FlightScript& script);

struct StandinEvent {
  enum class Kind { Subscribed, Cancelled, Stage, Ended };
  Kind kind = Kind::Subscribed;
  double elapsed_s = 0.0;              // flight time when it happened
  std::size_t datarefs = 0;            // subscribed datarefs after the change
  std::uint64_t replies_sent = 0;      // replies sent so far
  std::optional<Ipv4Endpoint> from{};  // the subscriber, for Subscribed
  Stage stage = Stage::Parked;         // for Stage
};

// "Subscribed by 127.0.0.1:50123: 19 datarefs, flight at 0.0 s."
std::string event_text(const StandinEvent& event);

struct StandinTimings {
  std::chrono::milliseconds reply_interval{200};
  // the longest the loop waits for a request, so a stop is noticed this soon
  std::chrono::milliseconds poll{100};
};

class StandinServer {
 public:
  // The most pairs one reply carries; later subscriptions beyond it are ignored.
  static constexpr std::size_t max_subscriptions = 255;

  StandinServer(XPlanePeer peer, FlightScript script, StandinTimings timings = {});

  std::uint16_t port() const { return peer_.port(); }

  // Serves until `stop` is set; `on_event` hears of subscriptions, cancellations and
  // the flight's progress, on this thread.
  void run(const std::atomic<bool>& stop, const std::function<void(const StandinEvent&)>& on_event = {});

 private:
  void handle(const RrefRequestSeen& request, StandinClock::time_point now);
  void send_reply(StandinClock::time_point now);
  void report(StandinEvent event);

  XPlanePeer peer_;
  FlightScript script_;
  StandinTimings timings_;
  std::function<void(const StandinEvent&)> on_event_;

  std::map<std::int32_t, std::int32_t> subscribed_;  // the subscriber's index -> table index
  FlightClock clock_;
  StandinClock::time_point next_reply_{};
  std::uint64_t replies_sent_ = 0;
  bool announce_ = false;  // a new subscription is told of with its first reply
  std::optional<Stage> last_stage_;
  bool ended_reported_ = false;
};

}  // namespace pelmora::tools
