// Connection and dispatch loops of the SimConnect worker.
#include "sim/msfs/msfs_worker.hpp"

#include <algorithm>
#include <thread>
#include <utility>

#include "platform/thread_name.hpp"

namespace pelmora {

namespace sc = simconnect;

namespace {

constexpr const char* in_menus_text = "MSFS is in the menus or loading: tracking waits for the flight.";

}  // namespace

SimConnectWorker::SimConnectWorker(LinkSender sender, std::shared_ptr<std::atomic<bool>> stop,
                                   MsfsTimings timings, SimConnectSearch search)
    : sender_(std::move(sender)), stop_(std::move(stop)), timings_(timings), search_(std::move(search)) {}

void SimConnectWorker::status(std::string text) const {
  sender_.send(StatusMessage{std::move(text)});
}

void SimConnectWorker::connection_status(std::string text) {
  if (text == last_status_) return;
  last_status_ = text;
  status(std::move(text));
}

void SimConnectWorker::run() {
  set_current_thread_name("simconnect");
  // Declared before anything bound from it, so it is unloaded last.
  auto library = load_simconnect(search_);
  if (!library) {
    status(
        "SimConnect.dll not found, so MSFS can't be read. Put SimConnect.dll (from the MSFS SDK, "
        "SimConnect SDK\\lib) next to pelmora.exe.");
    return;
  }
  auto api = bind_simconnect(*library);
  if (!api) {
    status("SimConnect.dll couldn't be used: " + api.error());
    return;
  }
  api_ = *api;
  status("Looking for MSFS…");
  if (stopping()) return;
  connection_loop();
}

void SimConnectWorker::connection_loop() {
  while (true) {
    sc::Handle handle = nullptr;
    const sc::Result opened = api_.open(&handle, sc::client_name, nullptr, 0, nullptr, 0);
    if (opened < 0 || handle == nullptr) {
      if (!wait_before_retry()) return;
      continue;
    }
    start_connection();
    prepare(handle);
    if (stopping()) {
      api_.close(handle);
      return;
    }
    dispatch(handle);
    if (stopping()) return;
    send_samples(touchdown_.flush());
    status("MSFS closed. Waiting for it to start again…");
    // Gone, it holds nothing: a silence from now on is a simulator lost.
    if (std::exchange(held_sent_, false)) sender_.send(HoldMessage{false});
  }
}

bool SimConnectWorker::wait_before_retry() const {
  const auto step = std::max(timings_.retry_step, std::chrono::milliseconds(1));
  for (auto waited = std::chrono::milliseconds(0); waited < timings_.connect_retry; waited += step) {
    if (stopping()) return false;
    std::this_thread::sleep_for(step);
  }
  return !stopping();
}

void SimConnectWorker::start_connection() {
  crashed_ = false;
  paused_ = false;
  sim_running_ = true;
  layout_ = {};
  definition_send_ids_ = {};
  touchdown_ = TouchdownHold(timings_.touchdown_wait);
  last_sample_time_.reset();
  last_on_ground_.reset();
  last_status_.clear();
  // The aircraft of a new connection is wherever the simulator has it now.
  rejoined_ = true;
}

void SimConnectWorker::prepare(sc::Handle handle) {
  for (std::size_t i = 0; i < sc::aircraft_definition_entries.size(); ++i) {
    const auto& entry = sc::aircraft_definition_entries[i];
    api_.add_to_data_definition(handle, sc::aircraft_definition, entry.variable, entry.unit, entry.data_type,
                                0.0f, sc::no_datum_number);
    std::uint32_t send_id = 0;
    if (api_.get_last_sent_packet_id(handle, &send_id) >= 0) definition_send_ids_[i] = send_id;
  }
  for (const auto& [event, name] : sc::system_event_names)
    api_.subscribe_to_system_event(handle, event, name);
}

// Returns with the connection closed: the simulator quit or went silent, or we stop.
void SimConnectWorker::dispatch(sc::Handle handle) {
  auto last_activity = Clock::now();
  while (true) {
    bool fetched = false;
    while (!stopping()) {
      const void* data = nullptr;
      std::uint32_t size = 0;
      const sc::Result result = api_.get_next_dispatch(handle, &data, &size);
      if (result < 0 || data == nullptr || size < sc::record_header_size) break;
      fetched = true;
      const auto record = sc::parse_record({static_cast<const std::byte*>(data), size});
      if (record && handle_record(*record, handle) == Outcome::Quit) {
        api_.close(handle);
        return;
      }
    }
    const auto silence_limit = held_by_simulator() ? timings_.held_silence_limit : timings_.silence_limit;
    if (fetched) {
      last_activity = Clock::now();
    } else if (Clock::now() - last_activity > silence_limit) {
      api_.close(handle);
      return;
    } else {
      std::this_thread::sleep_for(timings_.idle_sleep);
    }
    if (stopping()) {
      api_.close(handle);
      return;
    }
  }
}

SimConnectWorker::Outcome SimConnectWorker::handle_record(const sc::Record& record, sc::Handle handle) {
  if (const auto* exception = std::get_if<sc::ExceptionRecord>(&record)) {
    handle_exception(*exception);
  } else if (std::holds_alternative<sc::OpenRecord>(record)) {
    connection_status("Connected to MSFS.");
    api_.request_data_on_sim_object(handle, sc::aircraft_request, sc::aircraft_definition, sc::user_aircraft,
                                    sc::period_sim_frame, 0, 0, 0, 0);
  } else if (std::holds_alternative<sc::QuitRecord>(record)) {
    return Outcome::Quit;
  } else if (const auto* event = std::get_if<sc::EventRecord>(&record)) {
    handle_event(*event);
  } else if (const auto* data = std::get_if<sc::ObjectDataRecord>(&record)) {
    if (data->request == sc::aircraft_request) handle_data_block(data->data_block);
  }
  return Outcome::KeepGoing;
}

// A refused row is left out of every data block from then on; the rest is read
// as before. Other exceptions are only shown.
void SimConnectWorker::handle_exception(const sc::ExceptionRecord& exception) {
  const std::string number = std::to_string(exception.exception);
  const auto& ids = definition_send_ids_;
  const auto row = exception.send_id ? std::find(ids.begin(), ids.end(), exception.send_id) : ids.end();
  if (row == ids.end()) {
    connection_status("SimConnect error " + number + ".");
    return;
  }
  const auto& entry = sc::aircraft_definition_entries[static_cast<std::size_t>(row - ids.begin())];
  if (!layout_.accepted(entry.datum)) return;
  layout_.refuse(entry.datum);
  connection_status(std::string("MSFS refused \"") + entry.variable + "\" (SimConnect error " + number +
                    "); tracking goes on without it.");
}

void SimConnectWorker::handle_event(const sc::EventRecord& event) {
  switch (event.event) {
    case sc::crashed_event: crashed_ = true; break;
    case sc::crash_reset_event: crashed_ = false; break;
    case sc::sim_start_event:
      crashed_ = false;
      set_sim_running(true);
      // a flight loaded: the aircraft is wherever it starts
      rejoined_ = true;
      break;
    case sc::sim_event: set_sim_running(event.data != 0); break;
    case sc::sim_stop_event: set_sim_running(false); break;
    case sc::pause_event: paused_ = event.data != 0; break;  // any pause flag holds the aircraft
    default: break;
  }
  report_hold();
}

void SimConnectWorker::report_hold() {
  const bool held = held_by_simulator();
  if (held == held_sent_) return;
  held_sent_ = held;
  sender_.send(HoldMessage{held});
}

void SimConnectWorker::set_sim_running(bool running) {
  if (running == sim_running_) return;
  sim_running_ = running;
  if (!running) {
    connection_status(in_menus_text);
  } else {
    // back from the menus, where another flight may have been chosen
    rejoined_ = true;
    if (last_status_ == in_menus_text) last_status_.clear();  // the next visit to the menus is said again
  }
}

void SimConnectWorker::handle_data_block(std::span<const std::byte> block) {
  const auto decoded = decode_msfs_data_block(block, layout_);
  if (!decoded || held_by_simulator()) return;
  const auto sample = msfs_flight_sample(*decoded, wall_clock_seconds(), crashed_);

  if (!decoded->title.empty() && decoded->title != last_title_) {
    last_title_ = decoded->title;
    sender_.send(AircraftTitleMessage{decoded->title});
  }

  const auto now = Clock::now();
  const bool due = sample_due(now, sample.on_ground);
  if (due) {
    last_sample_time_ = now;
    last_on_ground_ = sample.on_ground;
  }
  send_samples(touchdown_.frame(sample, decoded->value(sc::Datum::touchdown_velocity_fps), now, due));
}

void SimConnectWorker::send_samples(const std::vector<FlightSample>& samples) {
  for (const auto& sample : samples) {
    if (!sender_.send(SampleMessage{.sample = sample, .reconnected = std::exchange(rejoined_, false)})) {
      stop_->store(true);
      return;
    }
  }
}

// Ground contact changes go out early, so the landing does not fall between
// samples; the spacing keeps a flickering simulator from turning that into a flood.
bool SimConnectWorker::sample_due(Clock::time_point now, bool on_ground) const {
  if (!last_sample_time_) return true;
  const auto since_last = now - *last_sample_time_;
  if (since_last >= timings_.sample_interval) return true;
  return on_ground != *last_on_ground_ && since_last >= timings_.ground_change_spacing;
}

}  // namespace pelmora
