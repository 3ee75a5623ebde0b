// The "simconnect" worker: loads the library, keeps a connection to the
// simulator and turns its data into samples and status texts.
#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "sim/link_message.hpp"
#include "sim/msfs/data_definition.hpp"
#include "sim/msfs/msfs_data_block.hpp"
#include "sim/msfs/simconnect_api.hpp"
#include "sim/msfs/simconnect_library.hpp"
#include "sim/msfs/simconnect_records.hpp"
#include "sim/msfs/touchdown_hold.hpp"

namespace pelmora {

struct MsfsTimings {
  std::chrono::milliseconds connect_retry{5000};   // between failed connection attempts
  std::chrono::milliseconds retry_step{100};       // stop is noticed within one step of the retry wait
  std::chrono::milliseconds idle_sleep{15};        // when nothing was queued
  std::chrono::milliseconds silence_limit{30000};  // a simulator this quiet has gone
  // Paused or in the menus the simulator may send no data at all while it is
  // there; only a silence this long then counts as gone (one that died there).
  std::chrono::milliseconds held_silence_limit{300000};
  std::chrono::milliseconds sample_interval{200};  // at most five samples a second
  // A ground contact change goes out before the sample interval is over, but only
  // this long after the previous sample: a touchdown is at most this late (three
  // frames at 60 fps), and a simulator flickering between ground and air every
  // frame gets at most 20 samples a second through instead of its frame rate.
  std::chrono::milliseconds ground_change_spacing{50};
  // How long the sample of contact waits for the simulator's touchdown velocity.
  std::chrono::milliseconds touchdown_wait{1000};
};

class SimConnectWorker {
 public:
  SimConnectWorker(LinkSender sender, std::shared_ptr<std::atomic<bool>> stop, MsfsTimings timings,
                   SimConnectSearch search);

  // Runs until stopped, or until the library can't be loaded or bound.
  void run();

 private:
  using Clock = std::chrono::steady_clock;
  enum class Outcome { KeepGoing, Quit };

  bool stopping() const { return stop_->load(); }
  // Paused, or in the menus or loading: nothing the aircraft does then is flown.
  bool held_by_simulator() const { return paused_ || !sim_running_; }
  void status(std::string text) const;
  void connection_status(std::string text);
  bool sample_due(Clock::time_point now, bool on_ground) const;
  void connection_loop();
  bool wait_before_retry() const;
  void start_connection();
  void prepare(simconnect::Handle handle);
  void dispatch(simconnect::Handle handle);
  Outcome handle_record(const simconnect::Record& record, simconnect::Handle handle);
  void handle_exception(const simconnect::ExceptionRecord& exception);
  void handle_event(const simconnect::EventRecord& event);
  void set_sim_running(bool running);
  // Tells the tracker when the simulator starts or stops holding the aircraft.
  void report_hold();
  void handle_data_block(std::span<const std::byte> block);
  void send_samples(const std::vector<FlightSample>& samples);

  LinkSender sender_;
  std::shared_ptr<std::atomic<bool>> stop_;
  MsfsTimings timings_;
  SimConnectSearch search_;
  simconnect::Api api_;

  std::string last_title_;  // kept across connections, so a reconnect does not repeat it

  // Per connection.
  bool crashed_ = false;  // from "Crashed" until "CrashReset" or "SimStart"
  bool paused_ = false;
  bool sim_running_ = true;  // until the simulator says otherwise
  AircraftLayout layout_;
  // What GetLastSentPacketID said after each row was added, to match a refusal to its row.
  std::array<std::optional<std::uint32_t>, simconnect::definition_size> definition_send_ids_{};
  TouchdownHold touchdown_{std::chrono::milliseconds(0)};
  std::optional<Clock::time_point> last_sample_time_;
  std::optional<bool> last_on_ground_;
  std::string last_status_;  // a simulator repeating itself every frame is shown once
  // The next sample is the first of a connection, a flight or a return from the menus.
  bool rejoined_ = true;
  // The last hold told; kept across connections, and let go when one ends.
  bool held_sent_ = false;
};

}  // namespace pelmora
