// The X-Plane worker loop.
#include "sim/xplane/xplane_worker.hpp"

#include <array>
#include <chrono>
#include <optional>
#include <string>
#include <utility>

#include "platform/thread_name.hpp"
#include "sim/xplane/beacon.hpp"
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
         std::optional<UdpSocket> beacons)
      : sender_(std::move(sender)),
        subscription_(std::move(subscription)),
        timings_(timings),
        beacons_(std::move(beacons)) {}

  void run() {
    started_ = Clock::now();
    while (!subscription_->stop_requested()) {
      const auto now = Clock::now();
      keep_subscribed(now);
      hint_when_silent(now);
      if (!connected_) follow_beacon(now);
      const auto reply = receive();
      if (!reply) continue;
      if (!read_rref_reply(*reply, subscription_->index_base(), values_)) continue;
      if (!on_reply()) return;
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
  }

  void hint_when_silent(Clock::time_point now) {
    if (hinted_ || last_reply_ || now - started_ < timings_.silence_hint) return;
    hinted_ = true;
    status("No answer from X-Plane at " + subscription_->target().to_string() +
           ": check that X-Plane is running on that PC and port, and in X-Plane 12 turn on \"Accept "
           "incoming connections\" in the Network settings.");
  }

  // An X-Plane announcing itself elsewhere, while the one asked stays silent: ask
  // that one instead. Once connected, beacons are no longer heard.
  void follow_beacon(Clock::time_point now) {
    if (!beacons_) return;
    const auto received = beacons_->recv_from(buffer_);
    if (!received || received->truncated) return;
    const auto beacon = read_beacon(std::span<const std::byte>(buffer_.data(), received->size));
    if (!beacon || !is_flying_xplane(*beacon)) return;
    const Ipv4Endpoint found{received->from.address, beacon->port};
    if (found == subscription_->target()) return;
    status("Found X-Plane on \"" + printable(beacon->computer_name) + "\" at " + found.to_string() + ".");
    subscription_->retarget(found);
    last_subscription_ = now;
  }

  // A computer name from the network, shown without control characters.
  static std::string printable(std::string text) {
    for (char& c : text) {
      if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
    }
    return text;
  }

  // The next datagram that fit the buffer and came from the X-Plane host we
  // subscribed to. X-Plane may answer from a port of its own, so any port of that
  // address is taken; a stranger elsewhere is not, and a stranger on that host
  // cannot know this run's indices.
  std::optional<std::span<const std::byte>> receive() {
    const auto received = subscription_->socket().recv_from(buffer_);
    if (!received || received->truncated) return std::nullopt;
    if (received->from.address != subscription_->target().address) return std::nullopt;
    return std::span<const std::byte>(buffer_.data(), received->size);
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

  // False when the samples have nobody left to receive them.
  bool on_reply() {
    const auto now = Clock::now();
    last_reply_ = now;
    if (!connected_) status("Connected to X-Plane.");
    connected_ = true;
    subscription_->set_near_ground(wants_touchdown_reads(subscription_->near_ground(), values_));
    notice_moves();
    if (!sample_due(values_)) return true;
    // a reply within the spacing still refreshed the values the next sample carries
    if (last_sample_ && now - *last_sample_ < sample_spacing()) return true;
    last_sample_ = now;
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
  std::array<std::byte, receive_buffer_size> buffer_{};
  DatarefValues values_;
  Clock::time_point started_{};
  std::optional<Clock::time_point> last_reply_;
  std::optional<Clock::time_point> last_subscription_;
  std::optional<Clock::time_point> last_sample_;
  bool connected_ = false;
  bool hinted_ = false;
  // The next sample is the first since X-Plane answered (again), loaded a flight
  // or left a replay.
  bool rejoined_ = true;
  bool held_ = false;
  std::optional<float> flight_time_s_;
};

}  // namespace

void run_xplane_worker(LinkSender sender, std::shared_ptr<Subscription> subscription, XPlaneTimings timings,
                       std::optional<UdpSocket> beacons) {
  set_current_thread_name("xplane");
  Worker(std::move(sender), std::move(subscription), timings, std::move(beacons)).run();
}

}  // namespace pelmora::xplane
