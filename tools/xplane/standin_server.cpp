// Subscriptions, the flight clock and the replies of the X-Plane stand-in.
#include "xplane/standin_server.hpp"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "sim/xplane/datarefs.hpp"

namespace pelmora::tools {
namespace {

std::optional<std::int32_t> table_index(std::string_view path) {
  const auto& paths = xplane::dataref_paths;
  const auto found = std::find(paths.begin(), paths.end(), path);
  if (found == paths.end()) return std::nullopt;
  return static_cast<std::int32_t>(found - paths.begin());
}

std::string seconds_text(double s) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f s", s);
  return text;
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

double FlightClock::elapsed_s(StandinClock::time_point now) const {
  if (!running_since_) return banked_s_;
  return banked_s_ + std::chrono::duration<double>(now - *running_since_).count();
}

double resume_at_s(double elapsed_s, const FlightScript& script) {
  return script.ended(elapsed_s) ? 0.0 : elapsed_s;
}

std::string event_text(const StandinEvent& event) {
  const std::string at = seconds_text(event.elapsed_s);
  switch (event.kind) {
    case StandinEvent::Kind::Subscribed:
      return "Subscribed by " + (event.from ? event.from->to_string() : std::string("?")) + ": " +
             std::to_string(event.datarefs) + " datarefs, flight at " + at + ".";
    case StandinEvent::Kind::Cancelled: return "Subscription cancelled, flight paused at " + at + ".";
    case StandinEvent::Kind::Stage: return "At " + at + ": " + std::string(stage_name(event.stage)) + ".";
    case StandinEvent::Kind::Ended: return "At " + at + ": flight over, parked with the brake set.";
  }
  return {};
}

StandinServer::StandinServer(XPlanePeer peer, FlightScript script, StandinTimings timings)
    : peer_(std::move(peer)), script_(std::move(script)), timings_(timings) {}

void StandinServer::run(const std::atomic<bool>& stop,
                        const std::function<void(const StandinEvent&)>& on_event) {
  on_event_ = on_event;
  using std::chrono::milliseconds;
  while (!stop.load()) {
    auto now = StandinClock::now();
    if (!subscribed_.empty() && now >= next_reply_) {
      send_reply(now);
      next_reply_ += timings_.reply_interval;
      // after a stall, carry on at the normal pace rather than catching up in a burst
      if (next_reply_ <= now) next_reply_ = now + timings_.reply_interval;
    }
    milliseconds wait = timings_.poll;
    if (!subscribed_.empty()) {
      wait = std::min(wait, std::chrono::ceil<milliseconds>(next_reply_ - now));
    }
    auto request = peer_.receive_request(std::max(wait, milliseconds(1)));
    if (!request) continue;
    peer_.clear_requests();
    handle(*request, StandinClock::now());
  }
}

void StandinServer::handle(const RrefRequestSeen& request, StandinClock::time_point now) {
  const bool was_subscribed = !subscribed_.empty();
  if (request.frequency > 0) {
    const auto index = table_index(request.path);
    if (!index) return;  // not a dataref this aircraft has
    if (!subscribed_.contains(request.index) && subscribed_.size() >= max_subscriptions) return;
    subscribed_[request.index] = *index;
  } else {
    subscribed_.erase(request.index);
  }

  if (!was_subscribed && !subscribed_.empty()) {
    if (resume_at_s(clock_.elapsed_s(now), script_) == 0.0) {
      clock_.reset();
      last_stage_.reset();
      ended_reported_ = false;
    }
    clock_.start(now);
    // the rest of the subscription's requests arrive within moments; answer them all at once
    next_reply_ = now + timings_.reply_interval / 4;
    announce_ = true;
  } else if (was_subscribed && subscribed_.empty()) {
    clock_.stop(now);
    report({.kind = StandinEvent::Kind::Cancelled, .elapsed_s = clock_.elapsed_s(now)});
  }
}

void StandinServer::send_reply(StandinClock::time_point now) {
  const double elapsed = clock_.elapsed_s(now);
  const AircraftState state = script_.state_at(elapsed);
  const DatarefFrame values = dataref_values(state);
  std::vector<IndexValue> pairs;
  pairs.reserve(subscribed_.size());
  for (const auto& [index, table] : subscribed_) {
    pairs.push_back({index, values[static_cast<std::size_t>(table)]});
  }
  // a lost datagram is X-Plane's behaviour too; the next one follows shortly
  if (peer_.send_values(pairs)) ++replies_sent_;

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

void StandinServer::report(StandinEvent event) {
  event.datarefs = subscribed_.size();
  event.replies_sent = replies_sent_;
  if (on_event_) on_event_(event);
}

}  // namespace pelmora::tools
