// A stand-in SimConnect.dll for the tests: a shared object exporting the entry
// points the MSFS link binds, scripted and inspected through the fake_simconnect_*
// functions. Built twice, once without SimConnect_Close. It answers as the
// simulator does (standin_simvars.hpp): variables it does not know are refused with
// an exception naming the call, data blocks hold what was accepted, in order, and
// system events reach only the client events subscribed to them. With
// PELMORA_FAKE_SIMCONNECT_FLIGHT set it flies a whole scripted flight by itself,
// for tests of whole programs (scripted_flight.hpp).
#include <algorithm>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "sim_msfs/scripted_flight.hpp"
#include "sim_msfs/simconnect_record_builder.hpp"
#include "sim_msfs/standin_simvars.hpp"

#ifndef _WIN32
#include <dlfcn.h>
#endif

#ifdef _WIN32
#define FAKE_EXPORT extern "C" __declspec(dllexport)
#else
#define FAKE_EXPORT extern "C" __attribute__((visibility("default")))
#endif

namespace {

namespace standin = pelmora::testing::standin;

struct RawRecord {
  std::vector<unsigned char> bytes;
};
// A frame of the aircraft as it is when queued, built when handed out, with the
// definition the client has registered by then.
struct Frame {
  standin::Aircraft aircraft;
  std::uint32_t request = 0;
};
// A system event, delivered to whichever client event is subscribed to it then.
struct SystemEvent {
  std::string name;
  std::uint32_t data = 0;
};
using Queued = std::variant<RawRecord, Frame, SystemEvent>;

struct FakeState {
  std::mutex mutex;
  std::condition_variable changed;
  int opens_to_fail = 0;
  std::deque<Queued> queued;
  // Answers to the client's own calls (refusals): after the open record, before
  // anything queued behind it.
  std::deque<std::vector<unsigned char>> answers;
  bool greeted = false;
  // The record handed out last stays valid until the next fetch, as with the real library.
  std::unique_ptr<unsigned char[]> delivered;
  std::vector<std::string> calls;
  std::uint64_t dispatch_calls = 0;
  // What the client set up on this connection.
  std::uint32_t last_send_id = 0;
  std::map<std::uint32_t, standin::Definition> definitions;
  std::map<std::uint32_t, std::uint32_t> request_definitions;
  std::map<std::string, std::uint32_t> subscriptions;  // lower-case event name → client event
  // A simulator version without these variables.
  std::set<std::string> unknown_variables;
  standin::Aircraft aircraft;
  // Read from the environment at the first open; null when no flight is asked for.
  bool flight_looked_up = false;
  std::unique_ptr<pelmora::testing::ScriptedFlight> flight;
  std::uint32_t flight_request = 0;
  // The scripted simulator crashed to the desktop: the connection it had is dead.
  bool connection_dead = false;
};

// Never destroyed, and on Linux the library is never unloaded once loaded (below):
// the link's worker is never joined, so it may still call in while the program
// exits and runs the destructors of statics. Windows ends the other threads before
// it lets a library go.
FakeState& state() {
  static FakeState& s = *new FakeState;
  return s;
}

#ifndef _WIN32
__attribute__((constructor)) void stay_loaded() {
  Dl_info self{};
  if (dladdr(reinterpret_cast<void*>(&stay_loaded), &self) != 0 && self.dli_fname != nullptr)
    (void)dlopen(self.dli_fname, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
}
#endif

int connection_token = 0;

std::string text_or_null(const char* text) {
  return text == nullptr ? "null" : text;
}
std::string pointer_or_null(const void* p) {
  return p == nullptr ? "null" : "set";
}
std::string checked_handle(void* handle) {
  return handle == &connection_token ? "" : " handle=wrong";
}
std::string upper(std::string text) {
  for (auto& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}
std::string lower(std::string text) {
  for (auto& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

void record_call(std::string line) {
  auto& s = state();
  {
    std::lock_guard lock(s.mutex);
    s.calls.push_back(std::move(line));
  }
  s.changed.notify_all();
}

std::size_t count_prefix(const std::vector<std::string>& calls, const std::string& prefix) {
  std::size_t n = 0;
  for (const auto& call : calls) n += call.starts_with(prefix) ? 1 : 0;
  return n;
}

constexpr std::int32_t failure = static_cast<std::int32_t>(0x80004005u);
constexpr std::uint32_t recv_id_open = 2;

double unix_now() {
  using namespace std::chrono;
  return duration<double>(system_clock::now().time_since_epoch()).count();
}

std::vector<unsigned char> raw_bytes(const std::vector<std::byte>& bytes) {
  std::vector<unsigned char> raw(bytes.size());
  for (std::size_t i = 0; i < bytes.size(); ++i) raw[i] = std::to_integer<unsigned char>(bytes[i]);
  return raw;
}

bool is_open_record(const std::vector<unsigned char>& bytes) {
  return bytes.size() >= 12 && bytes[8] == recv_id_open && bytes[9] == 0 && bytes[10] == 0 && bytes[11] == 0;
}

// Called with the state locked: a new connection starts from nothing.
void forget_the_client(FakeState& s) {
  s.answers.clear();
  s.greeted = false;
  s.definitions.clear();
  s.request_definitions.clear();
  s.subscriptions.clear();
}

// Called with the state locked. The simulator greets a new connection first.
void greet_for_the_flight(FakeState& s) {
  if (!s.flight_looked_up) {
    s.flight_looked_up = true;
    if (const auto setup = pelmora::testing::scripted_flight_from_environment()) {
      s.flight = pelmora::testing::ScriptedFlight::make(*setup);
      for (const auto& name : setup->unknown_variables) s.unknown_variables.insert(upper(name));
    }
  }
  if (s.flight) s.queued.push_back(RawRecord{raw_bytes(pelmora::testing::open_record())});
}

// Called with the state locked. Nothing when the queued item has no record to give
// (an event no client event is subscribed to).
std::optional<std::vector<unsigned char>> record_of(FakeState& s, const Queued& item) {
  if (const auto* raw = std::get_if<RawRecord>(&item)) return raw->bytes;
  if (const auto* frame = std::get_if<Frame>(&item)) {
    const auto request = s.request_definitions.find(frame->request);
    const std::uint32_t definition = request == s.request_definitions.end() ? 0 : request->second;
    const auto found = s.definitions.find(definition);
    const auto block =
        found == s.definitions.end() ? std::vector<std::byte>{} : found->second.block(frame->aircraft);
    return raw_bytes(standin::object_data_record(frame->request, definition, block));
  }
  const auto& event = std::get<SystemEvent>(item);
  const auto subscribed = s.subscriptions.find(lower(event.name));
  if (subscribed == s.subscriptions.end()) return std::nullopt;
  return raw_bytes(standin::event_record(subscribed->second, event.data));
}

// Called with the state locked: what the scripted flight has due by now.
void fly(FakeState& s) {
  if (!s.flight || !s.queued.empty()) return;
  const double now = unix_now();
  if (s.flight->gone(now)) {
    // crashed to the desktop: nothing more comes on this connection, ever
    s.connection_dead = true;
    return;
  }
  for (const auto& event : s.flight->due_events(now)) s.queued.push_back(SystemEvent{event.name, event.data});
  if (auto aircraft = s.flight->next_frame(now))
    s.queued.push_back(Frame{std::move(*aircraft), s.flight_request});
}

// Called with the state locked.
std::optional<std::vector<unsigned char>> next_record(FakeState& s) {
  if (s.greeted && !s.answers.empty()) {
    auto answer = std::move(s.answers.front());
    s.answers.pop_front();
    return answer;
  }
  fly(s);
  while (!s.queued.empty()) {
    const auto item = std::move(s.queued.front());
    s.queued.pop_front();
    auto record = record_of(s, item);
    if (!record) continue;
    if (is_open_record(*record)) s.greeted = true;
    return record;
  }
  return std::nullopt;
}

}  // namespace

FAKE_EXPORT std::int32_t SimConnect_Open(void** out_handle, const char* name, void* window,
                                         std::uint32_t message, void* event_handle,
                                         std::uint32_t config_index) {
  bool fail = false;
  {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    if (s.opens_to_fail > 0) {
      --s.opens_to_fail;
      fail = true;
    }
    // a simulator that crashed answers again once it has started again
    if (s.connection_dead) {
      if (s.flight && s.flight->gone(unix_now())) {
        fail = true;
      } else {
        s.connection_dead = false;
      }
    }
  }
  record_call("SimConnect_Open name=" + text_or_null(name) + " window=" + pointer_or_null(window) +
              " message=" + std::to_string(message) + " event=" + pointer_or_null(event_handle) +
              " config=" + std::to_string(config_index));
  if (fail) return failure;
  {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    forget_the_client(s);
    ++s.last_send_id;
    greet_for_the_flight(s);
  }
  *out_handle = &connection_token;
  return 0;
}

FAKE_EXPORT std::int32_t SimConnect_AddToDataDefinition(void* handle, std::uint32_t definition,
                                                        const char* variable, const char* unit,
                                                        std::uint32_t data_type, float epsilon,
                                                        std::uint32_t datum) {
  record_call("SimConnect_AddToDataDefinition definition=" + std::to_string(definition) +
              " variable=" + text_or_null(variable) + " unit=" + text_or_null(unit) +
              " type=" + std::to_string(data_type) + " epsilon=" + std::to_string(epsilon) +
              " datum=" + std::to_string(datum) + checked_handle(handle));
  if (handle != &connection_token) return failure;
  auto& s = state();
  std::lock_guard lock(s.mutex);
  const std::uint32_t send_id = ++s.last_send_id;
  const std::string name = variable == nullptr ? "" : variable;
  std::optional<standin::Refusal> refusal;
  if (s.unknown_variables.contains(upper(name))) {
    refusal = standin::Refusal{standin::exception_name_unrecognized, 3};
  } else {
    refusal = s.definitions[definition].add(name, unit, data_type);
  }
  if (refusal)
    s.answers.push_back(raw_bytes(standin::exception_record(refusal->exception, send_id, refusal->index)));
  return 0;
}

FAKE_EXPORT std::int32_t SimConnect_RequestDataOnSimObject(void* handle, std::uint32_t request,
                                                           std::uint32_t definition, std::uint32_t object,
                                                           std::uint32_t period, std::uint32_t flags,
                                                           std::uint32_t origin, std::uint32_t interval,
                                                           std::uint32_t limit) {
  record_call("SimConnect_RequestDataOnSimObject request=" + std::to_string(request) +
              " definition=" + std::to_string(definition) + " object=" + std::to_string(object) +
              " period=" + std::to_string(period) + " flags=" + std::to_string(flags) +
              " origin=" + std::to_string(origin) + " interval=" + std::to_string(interval) +
              " limit=" + std::to_string(limit) + checked_handle(handle));
  auto& s = state();
  std::lock_guard lock(s.mutex);
  ++s.last_send_id;
  s.request_definitions[request] = definition;
  if (s.flight) {
    s.flight_request = request;
    s.flight->begin(unix_now());
  }
  return 0;
}

// Fetches are not logged (an idle link polls every few milliseconds), only counted.
FAKE_EXPORT std::int32_t SimConnect_GetNextDispatch(void* handle, const void** out_record,
                                                    std::uint32_t* out_size) {
  auto& s = state();
  std::lock_guard lock(s.mutex);
  ++s.dispatch_calls;
  if (handle != &connection_token || s.connection_dead) return failure;
  const auto record = next_record(s);
  if (!record) return failure;
  // Exactly the record's bytes, so a read past its end is caught by the sanitizer.
  s.delivered = std::make_unique<unsigned char[]>(record->size());
  std::memcpy(s.delivered.get(), record->data(), record->size());
  *out_record = s.delivered.get();
  *out_size = static_cast<std::uint32_t>(record->size());
  return 0;
}

FAKE_EXPORT std::int32_t SimConnect_SubscribeToSystemEvent(void* handle, std::uint32_t event,
                                                           const char* name) {
  record_call("SimConnect_SubscribeToSystemEvent event=" + std::to_string(event) +
              " name=" + text_or_null(name) + checked_handle(handle));
  auto& s = state();
  std::lock_guard lock(s.mutex);
  const std::uint32_t send_id = ++s.last_send_id;
  if (name == nullptr || !standin::is_system_event(name)) {
    s.answers.push_back(
        raw_bytes(standin::exception_record(standin::exception_name_unrecognized, send_id, 3)));
  } else {
    s.subscriptions[lower(name)] = event;
  }
  return 0;
}

FAKE_EXPORT std::int32_t SimConnect_GetLastSentPacketID(void* handle, std::uint32_t* out_send_id) {
  if (handle != &connection_token || out_send_id == nullptr) return failure;
  auto& s = state();
  std::lock_guard lock(s.mutex);
  *out_send_id = s.last_send_id;
  return 0;
}

#ifndef FAKE_SIMCONNECT_WITHOUT_CLOSE
FAKE_EXPORT std::int32_t SimConnect_Close(void* handle) {
  record_call("SimConnect_Close" + checked_handle(handle));
  auto& s = state();
  std::lock_guard lock(s.mutex);
  forget_the_client(s);
  return 0;
}
#endif

FAKE_EXPORT void fake_simconnect_reset() {
  auto& s = state();
  std::lock_guard lock(s.mutex);
  s.opens_to_fail = 0;
  s.queued.clear();
  s.calls.clear();
  s.dispatch_calls = 0;
  s.unknown_variables.clear();
  s.aircraft = {};
  forget_the_client(s);
}

FAKE_EXPORT void fake_simconnect_fail_opens(int count) {
  auto& s = state();
  std::lock_guard lock(s.mutex);
  s.opens_to_fail = count;
}

FAKE_EXPORT void fake_simconnect_queue(const void* bytes, std::uint32_t size) {
  auto& s = state();
  std::lock_guard lock(s.mutex);
  const auto* first = static_cast<const unsigned char*>(bytes);
  s.queued.emplace_back(RawRecord{{first, first + size}});
}

// Sets a variable of the aircraft, in the unit its documentation lists.
FAKE_EXPORT void fake_simconnect_set(const char* variable, double value) {
  auto& s = state();
  std::lock_guard lock(s.mutex);
  s.aircraft.set(variable, value);
}

FAKE_EXPORT void fake_simconnect_set_title(const char* title) {
  auto& s = state();
  std::lock_guard lock(s.mutex);
  s.aircraft.title = title;
}

// One data record of the aircraft as it is now, for `request`.
FAKE_EXPORT void fake_simconnect_queue_frame(std::uint32_t request) {
  auto& s = state();
  std::lock_guard lock(s.mutex);
  s.queued.emplace_back(Frame{s.aircraft, request});
}

FAKE_EXPORT void fake_simconnect_queue_event(const char* system_event, std::uint32_t data) {
  auto& s = state();
  std::lock_guard lock(s.mutex);
  s.queued.emplace_back(SystemEvent{system_event, data});
}

// The simulator from now on does not know this variable (as a version without it).
FAKE_EXPORT void fake_simconnect_unknown_variable(const char* variable) {
  auto& s = state();
  std::lock_guard lock(s.mutex);
  s.unknown_variables.insert(upper(variable));
}

FAKE_EXPORT std::uint32_t fake_simconnect_queued() {
  auto& s = state();
  std::lock_guard lock(s.mutex);
  return static_cast<std::uint32_t>(s.queued.size() + s.answers.size());
}

// Waits until at least `count` logged calls start with `prefix`; returns how many there are.
FAKE_EXPORT std::uint32_t fake_simconnect_wait_calls(const char* prefix, std::uint32_t count,
                                                     std::uint32_t timeout_ms) {
  auto& s = state();
  std::unique_lock lock(s.mutex);
  s.changed.wait_for(lock, std::chrono::milliseconds(timeout_ms),
                     [&] { return count_prefix(s.calls, prefix) >= count; });
  return static_cast<std::uint32_t>(count_prefix(s.calls, prefix));
}

// The call log, one call a line. Returns the full length; copies at most `capacity` bytes.
FAKE_EXPORT std::size_t fake_simconnect_call_log(char* out, std::size_t capacity) {
  auto& s = state();
  std::lock_guard lock(s.mutex);
  std::string joined;
  for (const auto& call : s.calls) joined += call + "\n";
  if (out != nullptr) std::memcpy(out, joined.data(), std::min(capacity, joined.size()));
  return joined.size();
}
