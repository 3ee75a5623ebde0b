// The X-Plane worker loop.
#include "sim/xplane/xplane_worker.hpp"

#include <array>
#include <chrono>
#include <optional>
#include <string>
#include <utility>

#include "platform/thread_name.hpp"
#include "sim/xplane/beacon_watch.hpp"
#include "sim/xplane/rref.hpp"
#include "sim/xplane/touchdown_reads.hpp"
#include "sim/xplane/xplane_sample.hpp"

namespace pelmora::xplane {
namespace {

using Clock = std::chrono::steady_clock;

// Anything larger is not a reply of ours and is dropped whole.
constexpr std::size_t receive_buffer_size = 2048;

class Worker {
 public:
  Worker(LinkSender sender, std::shared_ptr<Subscription> subscription, XPlaneTimings timings,
         std::optional<BeaconListener> beacons)
      : sender_(std::move(sender)), subscription_(std::move(subscription)), timings_(timings) {
    if (beacons) {
      beacons_.emplace(std::move(beacons->socket));
      beacon_watch_.emplace(beacons->group);
    }
  }

  void run() {
    started_ = Clock::now();
    while (!subscription_->stop_requested()) {
      const auto now = Clock::now();
      keep_subscribed(now);
      hint_when_silent(now);
      hint_when_values_missing(now);
      if (!connected_) watch_beacons(now);
      const auto reply = receive();
      if (!reply) continue;
      if (!on_reply(*reply)) return;
    }
  }

 private:
  void keep_subscribed(Clock::time_point now) {
    if (last_reply_ && now - *last_reply_ <= timings_.silence) return;
    if (connected_) lost();
    if (!last_subscription_ || now - *last_subscription_ >= timings_.resubscribe) {
      subscription_->subscribe();
      last_subscription_ = now;
    }
    connected_ = false;
    // a restarted X-Plane may answer from another port of its computer
    replies_from_.reset();
  }

  void hint_when_silent(Clock::time_point now) {
    if (hinted_ || rref_heard_ || now - started_ < timings_.silence_hint) return;
    hinted_ = true;
    status("No answer from X-Plane at " + subscription_->target().to_string() +
           ": check that X-Plane is running on that PC and port, and in X-Plane 12 turn on \"Accept "
           "incoming connections\" in the Network settings.");
  }

  // X-Plane answers, but not with enough of what this run asked for: it may still
  // serve the subscriptions of runs that were killed, and take no more.
  void hint_when_values_missing(Clock::time_point now) {
    if (values_hinted_ || !rref_heard_ || sample_sent_ || values_complete(values_) ||
        now - *rref_heard_ < timings_.silence_hint)
      return;
    values_hinted_ = true;
    status("X-Plane at " + subscription_->target().to_string() +
           " answers, but not with the values Pelmora asked for, so no sample can be made. It may still be "
           "sending to a Pelmora that was ended abruptly: restarting X-Plane clears that.");
  }

  // An X-Plane announcing itself on the group, while none has answered: ask that
  // one instead.
  void watch_beacons(Clock::time_point now) {
    if (!beacons_) return;
    const auto received = beacons_->recv_from(buffer_);
    if (!received || received->truncated) return;
    const auto news = beacon_watch_->heard(std::span<const std::byte>(buffer_.data(), received->size),
                                           received->from, received->to, subscription_->target());
    if (!news) return;
    status(news->status);
    if (!news->ask) return;
    subscription_->retarget(*news->ask);
    last_subscription_ = now;
  }

  // The next datagram that fit the buffer and came from X-Plane: its computer, and
  // once it has answered, the very port it answered from. X-Plane answers from a
  // port of its own, so the first answer may come from any port of that computer;
  // a stranger elsewhere can't send at all, and one on that computer neither
  // knows this run's indices nor, once X-Plane answered, its port.
  std::optional<Received> receive() {
    const auto received = subscription_->socket().recv_from(buffer_);
    if (!received || received->truncated) return std::nullopt;
    if (received->from.address != subscription_->target().address) return std::nullopt;
    if (replies_from_ && received->from != *replies_from_) return std::nullopt;
    return *received;
  }

  // An X-Plane that answers again may be another run, restarted with the aircraft
  // elsewhere: nothing heard before counts, and its first sample says so.
  void lost() {
    status("Lost X-Plane, reconnecting…");
    values_ = {};
    flight_time_s_.reset();
    rejoined_ = true;
    if (std::exchange(held_, false)) (void)sender_.send(HoldMessage{false});
  }

  // A flight or situation loaded while connected starts X-Plane's flight time again;
  // a replay shows the recording, and the flight comes back from it.
  void notice_moves() {
    if (const auto time_s = values_.get(dataref::total_flight_time_s)) {
      constexpr float reset_below_s = 1.0f;
      if (flight_time_s_ && *time_s < *flight_time_s_ - reset_below_s) rejoined_ = true;
      flight_time_s_ = *time_s;
    }
    const bool replay = is_in_replay(values_);
    if (replay) rejoined_ = true;
    const bool held = is_held(values_);
    if (held != held_) {
      held_ = held;
      (void)sender_.send(HoldMessage{held});
    }
  }

  // False when the samples have nobody left to receive them. A datagram with no
  // value under this run's indices is no sign of life: X-Plane always sends some.
  bool on_reply(const Received& received) {
    const std::span<const std::byte> datagram(buffer_.data(), received.size);
    if (!is_rref_reply(datagram)) return true;
    const auto now = Clock::now();
    if (!rref_heard_) rref_heard_ = now;
    if (read_rref_reply(datagram, subscription_->index_base(), values_) == 0) return true;
    last_reply_ = now;
    if (!connected_) {
      status("Connected to X-Plane.");
      replies_from_ = received.from;
      if (beacon_watch_) beacon_watch_->answered(subscription_->target());
    }
    connected_ = true;
    subscription_->set_near_ground(wants_touchdown_reads(subscription_->near_ground(), values_));
    notice_moves();
    if (!sample_due(values_)) return true;
    // a reply within the spacing still refreshed the values the next sample carries
    if (last_sample_ && now - *last_sample_ < sample_spacing()) return true;
    last_sample_ = now;
    sample_sent_ = true;
    return sender_.send(SampleMessage{.sample = build_sample(values_, wall_clock_seconds()),
                                      .reconnected = std::exchange(rejoined_, false)});
  }

  // The flood bound follows the fastest rate subscribed.
  std::chrono::milliseconds sample_spacing() const {
    if (!subscription_->near_ground()) return timings_.min_sample_spacing;
    return timings_.min_sample_spacing * subscribe_per_second / touchdown_per_second;
  }

  // The tracker may already be gone; a lost status text does no harm.
  void status(std::string text) { (void)sender_.send(StatusMessage{std::move(text)}); }

  LinkSender sender_;
  std::shared_ptr<Subscription> subscription_;
  XPlaneTimings timings_;
  std::optional<UdpSocket> beacons_;
  std::optional<BeaconWatch> beacon_watch_;
  std::array<std::byte, receive_buffer_size> buffer_{};
  DatarefValues values_;
  Clock::time_point started_{};
  std::optional<Clock::time_point> last_reply_;
  std::optional<Clock::time_point> last_subscription_;
  std::optional<Clock::time_point> last_sample_;
  // the first "RREF" datagram from X-Plane's computer, of use or not
  std::optional<Clock::time_point> rref_heard_;
  // where the replies of this connection come from
  std::optional<Ipv4Endpoint> replies_from_;
  bool connected_ = false;
  bool sample_sent_ = false;
  bool hinted_ = false;
  // The next sample is the first since X-Plane answered (again), loaded a flight
  // or left a replay.
  bool rejoined_ = true;
  bool held_ = false;
  std::optional<float> flight_time_s_;
  bool values_hinted_ = false;
};

}  // namespace

void run_xplane_worker(LinkSender sender, std::shared_ptr<Subscription> subscription, XPlaneTimings timings,
                       std::optional<BeaconListener> beacons) {
  set_current_thread_name("xplane");
  Worker(std::move(sender), std::move(subscription), timings, std::move(beacons)).run();
}

}  // namespace pelmora::xplane
