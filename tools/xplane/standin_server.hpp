// The X-Plane stand-in's serving loop: takes dataref subscriptions on its UDP port
// and, while anyone is subscribed, answers each subscription at the rate it asked
// for with the scripted flight's values, as X-Plane does: one reply datagram per
// rate, from the stand-in's own send port. The flight's clock runs only while
// subscribed, so an aircraft nobody watches waits where it is.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "xplane/flight_script.hpp"
#include "xplane/hold_points.hpp"
#include "xplane/standin_datarefs.hpp"
#include "xplane/xplane_peer.hpp"

namespace pelmora::tools {

using StandinClock = std::chrono::steady_clock;

// The script's clock: elapsed seconds of flight, counted only while running, and
// never past a hold until it is let go.
class FlightClock {
 public:
  void start(StandinClock::time_point now);
  void stop(StandinClock::time_point now);
  void reset();
  bool running() const { return running_since_.has_value(); }
  double elapsed_s(StandinClock::time_point now) const;

  // The clock stops at `at_s`, however long it runs, until let go.
  void hold_at(double at_s) { hold_s_ = at_s; }
  bool held(StandinClock::time_point now) const { return hold_s_ && elapsed_s(now) >= *hold_s_; }
  // Counts on from where it stopped.
  void let_go(StandinClock::time_point now);

 private:
  double unheld_s(StandinClock::time_point now) const;

  double banked_s_ = 0.0;
  std::optional<StandinClock::time_point> running_since_;
  std::optional<double> hold_s_;
};

// Where a new subscription picks the flight up: an ended flight starts again from
// the stand, an unfinished one carries on.
double resume_at_s(double elapsed_s, const FlightScript& script);

struct StandinEvent {
  enum class Kind {
    Subscribed,
    Cancelled,
    Stage,
    Ended,
    ReplacedDataref,
    UnknownDataref,
    Held,
    Released,
    Replay,
    ReplayOver
  };
  Kind kind = Kind::Subscribed;
  double elapsed_s = 0.0;              // flight time when it happened
  std::size_t datarefs = 0;            // subscribed datarefs after the change
  std::uint64_t replies_sent = 0;      // replies sent so far
  std::optional<Ipv4Endpoint> from{};  // the subscriber, for Subscribed and the dataref warnings
  Stage stage = Stage::Parked;         // for Stage
  std::string path{};                  // for the dataref warnings
  HoldPoint hold = HoldPoint::Parked;  // for Held and Released
};

// "Subscribed by 127.0.0.1:50123: 36 datarefs, flight at 0.0 s."; a replaced
// dataref is warned of the way X-Plane's Log.txt does.
std::string event_text(const StandinEvent& event);

struct StandinTimings {
  // between replies at five a second; other rates scale from it
  std::chrono::milliseconds reply_interval{200};
  // the longest the loop waits for a request, so a stop is noticed this soon
  std::chrono::milliseconds poll{100};
};

// X-Plane's replay: from `at_s` of the flight, for `for_s` seconds of the clock, X-Plane
// shows the recording from the flight's start (sim/time/is_in_replay reads 1) while
// the flight waits, then the flight goes on from where it was.
struct ReplayAt {
  double at_s = 0.0;
  double for_s = 0.0;
};

struct StandinOptions {
  // X-Plane 12 can be set not to accept incoming connections: then no request is
  // answered at all
  bool accept_incoming = true;
  // Where to announce itself once a second with X-Plane's beacon; X-Plane sends it
  // to the multicast group 239.255.1.1:49707, the stand-in to a port of this machine.
  std::optional<Ipv4Endpoint> beacon_to;
  // Points where the flight waits, the aircraft steady, until `released` says the
  // test has let it go on (asked about every poll while held).
  std::vector<HoldPoint> hold_at{};
  std::function<bool(HoldPoint)> released{};
  std::optional<ReplayAt> replay{};
};

class StandinServer {
 public:
  // The most subscriptions held; later ones beyond it are ignored.
  static constexpr std::size_t max_subscriptions = 255;
  // The most pairs one reply carries, so a datagram stays within an Ethernet frame.
  static constexpr std::size_t max_pairs_per_reply = 183;
  // Faster asks are served at this rate, about what a simulator frame allows.
  static constexpr std::int32_t max_frequency = 100;

  StandinServer(XPlanePeer peer, FlightScript script, StandinTimings timings = {},
                StandinOptions options = {});

  std::uint16_t port() const { return peer_.port(); }
  std::uint16_t send_port() const { return peer_.send_port(); }

  // Serves until `stop` is set; `on_event` hears of subscriptions, cancellations,
  // dataref warnings and the flight's progress, on this thread.
  void run(const std::atomic<bool>& stop, const std::function<void(const StandinEvent&)>& on_event = {});

 private:
  struct Subscribed {
    std::optional<DatarefElement> dataref;  // none for a path X-Plane would not know
    std::int32_t frequency = 0;
  };

  void handle(const RrefRequestSeen& request, StandinClock::time_point now);
  void subscribe(const RrefRequestSeen& request, StandinClock::time_point now);
  void regroup(StandinClock::time_point now);
  std::chrono::nanoseconds interval(std::int32_t frequency) const;
  void send_replies(StandinClock::time_point now);
  void send_group(std::int32_t frequency, const AircraftState& state);
  void report_progress(const AircraftState& state, double elapsed);
  // The aircraft X-Plane shows now: the flight's, held or not, or its replay's.
  AircraftState shown_state(StandinClock::time_point now);
  void report(StandinEvent event);
  void announce(StandinClock::time_point now);
  // Holds the flight at the next hold point, tells of it once reached, and lets it
  // go on once released; the point held at now, if any.
  std::optional<HoldPoint> hold(StandinClock::time_point now);

  XPlanePeer peer_;
  FlightScript script_;
  StandinTimings timings_;
  StandinOptions options_;
  std::function<void(const StandinEvent&)> on_event_;

  std::map<std::int32_t, Subscribed> subscribed_;                // by the subscriber's index
  std::map<std::int32_t, StandinClock::time_point> next_reply_;  // by frequency
  FlightClock clock_;
  std::uint64_t replies_sent_ = 0;
  bool announce_ = false;  // a new subscription is told of with its first reply
  std::optional<Stage> last_stage_;
  bool ended_reported_ = false;
  StandinClock::time_point next_beacon_{};
  std::vector<HoldPoint> holds_left_;  // in the flight's order
  bool held_reported_ = false;
  std::optional<StandinClock::time_point> replay_since_;
  bool replayed_ = false;
};

}  // namespace pelmora::tools
