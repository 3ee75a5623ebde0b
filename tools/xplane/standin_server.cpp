// Subscriptions, the flight clock and the replies of the X-Plane stand-in.
#include "xplane/standin_server.hpp"

#include <algorithm>
#include <cstdio>
#include <vector>

namespace pelmora::tools {
namespace {

std::string seconds_text(double s) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f s", s);
  return text;
}

std::string from_text(const std::optional<Ipv4Endpoint>& from) {
  return from ? from->to_string() : std::string("?");
}

}  // namespace

void FlightClock::start(StandinClock::time_point now) {
  if (!running_since_) running_since_ = now;
}

void FlightClock::stop(StandinClock::time_point now) {
  banked_s_ = elapsed_s(now);
  running_since_.reset();
}

void FlightClock::reset() {
  banked_s_ = 0.0;
  running_since_.reset();
}

double FlightClock::unheld_s(StandinClock::time_point now) const {
  if (!running_since_) return banked_s_;
  return banked_s_ + std::chrono::duration<double>(now - *running_since_).count();
}

double FlightClock::elapsed_s(StandinClock::time_point now) const {
  const double s = unheld_s(now);
  return hold_s_ ? std::min(s, *hold_s_) : s;
}

void FlightClock::let_go(StandinClock::time_point now) {
  banked_s_ = elapsed_s(now);
  if (running_since_) running_since_ = now;
  hold_s_.reset();
}

double resume_at_s(double elapsed_s, const FlightScript& script) {
  return script.ended(elapsed_s) ? 0.0 : elapsed_s;
}

std::string event_text(const StandinEvent& event) {
  const std::string at = seconds_text(event.elapsed_s);
  switch (event.kind) {
    case StandinEvent::Kind::Subscribed:
      return "Subscribed by " + from_text(event.from) + ": " + std::to_string(event.datarefs) +
             " datarefs, flight at " + at + ".";
    case StandinEvent::Kind::Cancelled: return "Subscription cancelled, flight paused at " + at + ".";
    case StandinEvent::Kind::Stage: return "At " + at + ": " + std::string(stage_name(event.stage)) + ".";
    case StandinEvent::Kind::Ended: return "At " + at + ": flight over, parked with the brake set.";
    case StandinEvent::Kind::ReplacedDataref:
      return "WARNING: " + from_text(event.from) + " asked for dataref " + event.path +
             ", which is marked replaced in X-Plane's dataref list and may go away.";
    case StandinEvent::Kind::UnknownDataref:
      return "No dataref " + event.path + " (asked for by " + from_text(event.from) + "): answered with 0.";
    case StandinEvent::Kind::Held:
      return "At " + at + ": holding at " + std::string(hold_point_name(event.hold)) + " until released.";
    case StandinEvent::Kind::Released:
      return "At " + at + ": released from " + std::string(hold_point_name(event.hold)) + ".";
    case StandinEvent::Kind::Replay: return "At " + at + ": showing the replay.";
    case StandinEvent::Kind::ReplayOver: return "At " + at + ": back from the replay.";
  }
  return {};
}

StandinServer::StandinServer(XPlanePeer peer, FlightScript script, StandinTimings timings,
                             StandinOptions options)
    : peer_(std::move(peer)),
      script_(std::move(script)),
      timings_(timings),
      options_(std::move(options)),
      holds_left_(options_.hold_at) {
  std::ranges::sort(holds_left_, [this](HoldPoint a, HoldPoint b) {
    return script_.hold_time_s(a) < script_.hold_time_s(b);
  });
  if (!holds_left_.empty()) clock_.hold_at(script_.hold_time_s(holds_left_.front()));
}

void StandinServer::run(const std::atomic<bool>& stop,
                        const std::function<void(const StandinEvent&)>& on_event) {
  on_event_ = on_event;
  using std::chrono::milliseconds;
  while (!stop.load()) {
    const auto now = StandinClock::now();
    announce(now);
    send_replies(now);
    milliseconds wait = timings_.poll;
    for (const auto& [frequency, due] : next_reply_) {
      wait = std::min(wait, std::chrono::ceil<milliseconds>(due - now));
    }
    auto request = peer_.receive_request(std::max(wait, milliseconds(1)));
    if (!request) continue;
    peer_.clear_requests();
    // told to refuse incoming data, the stand-in hears the request and does nothing
    if (!options_.accept_incoming) continue;
    handle(*request, StandinClock::now());
  }
}

void StandinServer::handle(const RrefRequestSeen& request, StandinClock::time_point now) {
  const bool was_subscribed = !subscribed_.empty();
  if (request.frequency > 0) {
    subscribe(request, now);
  } else {
    subscribed_.erase(request.index);
  }
  regroup(now);

  if (!was_subscribed && !subscribed_.empty()) {
    if (resume_at_s(clock_.elapsed_s(now), script_) == 0.0) {
      clock_.reset();
      last_stage_.reset();
      ended_reported_ = false;
    }
    clock_.start(now);
    announce_ = true;
  } else if (was_subscribed && subscribed_.empty()) {
    clock_.stop(now);
    report({.kind = StandinEvent::Kind::Cancelled, .elapsed_s = clock_.elapsed_s(now)});
  }
}

void StandinServer::subscribe(const RrefRequestSeen& request, StandinClock::time_point now) {
  const bool known_index = subscribed_.contains(request.index);
  if (!known_index && subscribed_.size() >= max_subscriptions) return;
  Subscribed entry{.dataref = find_dataref(request.path),
                   .frequency = std::min(request.frequency, max_frequency)};
  if (!known_index) {
    const auto kind = !entry.dataref                     ? StandinEvent::Kind::UnknownDataref
                      : entry.dataref->dataref->replaced ? StandinEvent::Kind::ReplacedDataref
                                                         : StandinEvent::Kind::Subscribed;
    if (kind != StandinEvent::Kind::Subscribed) {
      report({.kind = kind, .elapsed_s = clock_.elapsed_s(now), .from = request.from, .path = request.path});
    }
  }
  subscribed_[request.index] = entry;
}

void StandinServer::regroup(StandinClock::time_point now) {
  std::map<std::int32_t, StandinClock::time_point> groups;
  for (const auto& [index, entry] : subscribed_) {
    if (groups.contains(entry.frequency)) continue;
    const auto kept = next_reply_.find(entry.frequency);
    // the rest of a subscription's requests arrive within moments: answer them together
    groups[entry.frequency] = kept != next_reply_.end() ? kept->second : now + interval(entry.frequency) / 4;
  }
  next_reply_ = std::move(groups);
}

std::chrono::nanoseconds StandinServer::interval(std::int32_t frequency) const {
  constexpr std::int32_t reply_interval_rate = 5;
  return std::chrono::nanoseconds(timings_.reply_interval) * reply_interval_rate / frequency;
}

void StandinServer::send_replies(StandinClock::time_point now) {
  bool any_due = false;
  for (const auto& [frequency, due] : next_reply_) any_due = any_due || now >= due;
  if (!any_due) return;

  const AircraftState state = shown_state(now);
  const double elapsed = clock_.elapsed_s(now);
  for (auto& [frequency, due] : next_reply_) {
    if (now < due) continue;
    send_group(frequency, state);
    due += interval(frequency);
    // after a stall, carry on at the normal pace rather than catching up in a burst
    if (due <= now) due = now + interval(frequency);
  }
  // the replay's stages are the recording's, not the flight's
  if (!state.in_replay) report_progress(state, elapsed);
}

void StandinServer::send_group(std::int32_t frequency, const AircraftState& state) {
  std::vector<IndexValue> pairs;
  for (const auto& [index, entry] : subscribed_) {
    if (entry.frequency != frequency) continue;
    pairs.push_back({index, entry.dataref ? dataref_value(*entry.dataref, state) : 0.0f});
  }
  for (std::size_t at = 0; at < pairs.size(); at += max_pairs_per_reply) {
    const std::size_t count = std::min(max_pairs_per_reply, pairs.size() - at);
    // a lost datagram is X-Plane's behaviour too; the next one follows shortly
    if (peer_.send_values(std::span(pairs).subspan(at, count))) ++replies_sent_;
  }
}

AircraftState StandinServer::shown_state(StandinClock::time_point now) {
  const double elapsed = clock_.elapsed_s(now);
  const auto& replay = options_.replay;
  if (replay && !replayed_ && !replay_since_ && elapsed >= replay->at_s) {
    replay_since_ = now;
    clock_.stop(now);
    report({.kind = StandinEvent::Kind::Replay, .elapsed_s = elapsed});
  }
  if (replay_since_) {
    const double replaying_s = std::chrono::duration<double>(now - *replay_since_).count();
    if (replaying_s < replay->for_s) {
      // the recording from the start, at the speed it was flown
      AircraftState shown = script_.state_at(replaying_s);
      shown.flight_time_s = elapsed;
      shown.in_replay = true;
      return shown;
    }
    replay_since_.reset();
    replayed_ = true;
    clock_.start(now);
    report({.kind = StandinEvent::Kind::ReplayOver, .elapsed_s = elapsed});
  }
  if (const auto held_at = hold(now)) return script_.held_state(*held_at);
  return script_.state_at(clock_.elapsed_s(now));
}

void StandinServer::report_progress(const AircraftState& state, double elapsed) {
  if (announce_) {
    announce_ = false;
    report({.kind = StandinEvent::Kind::Subscribed, .elapsed_s = elapsed, .from = peer_.subscriber()});
  }
  if (last_stage_ != state.stage) {
    last_stage_ = state.stage;
    report({.kind = StandinEvent::Kind::Stage, .elapsed_s = elapsed, .stage = state.stage});
  }
  if (!ended_reported_ && script_.ended(elapsed)) {
    ended_reported_ = true;
    report({.kind = StandinEvent::Kind::Ended, .elapsed_s = elapsed});
  }
}

std::optional<HoldPoint> StandinServer::hold(StandinClock::time_point now) {
  if (holds_left_.empty() || !clock_.held(now)) return std::nullopt;
  const HoldPoint point = holds_left_.front();
  const double at = clock_.elapsed_s(now);
  if (!held_reported_) {
    held_reported_ = true;
    report({.kind = StandinEvent::Kind::Held, .elapsed_s = at, .hold = point});
  }
  if (!options_.released || !options_.released(point)) return point;
  clock_.let_go(now);
  holds_left_.erase(holds_left_.begin());
  held_reported_ = false;
  if (!holds_left_.empty()) clock_.hold_at(script_.hold_time_s(holds_left_.front()));
  report({.kind = StandinEvent::Kind::Released, .elapsed_s = at, .hold = point});
  return std::nullopt;
}

void StandinServer::announce(StandinClock::time_point now) {
  constexpr auto beacon_interval = std::chrono::seconds(1);
  if (!options_.beacon_to || now < next_beacon_) return;
  next_beacon_ = now + beacon_interval;
  (void)peer_.send_to(XPlanePeer::encode_beacon(peer_.port(), "X-Plane stand-in"), *options_.beacon_to);
}

void StandinServer::report(StandinEvent event) {
  event.datarefs = subscribed_.size();
  event.replies_sent = replies_sent_;
  if (on_event_) on_event_(event);
}

}  // namespace pelmora::tools
