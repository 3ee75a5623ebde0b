// A stand-in SimConnect.dll for the tests: a shared object exporting the entry
// points the MSFS link binds, scripted and inspected through the fake_simconnect_*
// functions. Built twice, once without SimConnect_Close. With
// PELMORA_FAKE_SIMCONNECT_FLIGHT set it flies a whole scripted flight by itself,
// for tests of whole programs (scripted_flight.hpp).
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "sim_msfs/scripted_flight.hpp"
#include "sim_msfs/simconnect_record_builder.hpp"

#ifndef _WIN32
#include <dlfcn.h>
#endif

#ifdef _WIN32
#define FAKE_EXPORT extern "C" __declspec(dllexport)
#else
#define FAKE_EXPORT extern "C" __attribute__((visibility("default")))
#endif

namespace {

struct FakeState {
  std::mutex mutex;
  std::condition_variable changed;
  int opens_to_fail = 0;
  std::deque<std::vector<unsigned char>> queued;
  // The record handed out last stays valid until the next fetch, as with the real library.
  std::unique_ptr<unsigned char[]> delivered;
  std::vector<std::string> calls;
  std::uint64_t dispatch_calls = 0;
  // Read from the environment at the first open; null when no flight is asked for.
  bool flight_looked_up = false;
  std::unique_ptr<pelmora::testing::ScriptedFlight> flight;
  std::uint32_t flight_request = 0;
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

double unix_now() {
  using namespace std::chrono;
  return duration<double>(system_clock::now().time_since_epoch()).count();
}

std::vector<unsigned char> raw_bytes(const std::vector<std::byte>& bytes) {
  std::vector<unsigned char> raw(bytes.size());
  for (std::size_t i = 0; i < bytes.size(); ++i) raw[i] = std::to_integer<unsigned char>(bytes[i]);
  return raw;
}

// Called with the state locked. The simulator greets a new connection first.
void greet_for_the_flight(FakeState& s) {
  if (!s.flight_looked_up) {
    s.flight_looked_up = true;
    if (const auto setup = pelmora::testing::scripted_flight_from_environment())
      s.flight = pelmora::testing::ScriptedFlight::make(*setup);
  }
  if (s.flight) s.queued.push_back(raw_bytes(pelmora::testing::open_record()));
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
  }
  record_call("SimConnect_Open name=" + text_or_null(name) + " window=" + pointer_or_null(window) +
              " message=" + std::to_string(message) + " event=" + pointer_or_null(event_handle) +
              " config=" + std::to_string(config_index));
  if (fail) return failure;
  {
    auto& s = state();
    std::lock_guard lock(s.mutex);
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
  if (handle != &connection_token) return failure;
  if (s.queued.empty() && s.flight) {
    if (auto due = s.flight->next_record(unix_now(), s.flight_request)) s.queued.push_back(raw_bytes(*due));
  }
  if (s.queued.empty()) return failure;
  const auto record = std::move(s.queued.front());
  s.queued.pop_front();
  // Exactly the record's bytes, so a read past its end is caught by the sanitizer.
  s.delivered = std::make_unique<unsigned char[]>(record.size());
  std::memcpy(s.delivered.get(), record.data(), record.size());
  *out_record = s.delivered.get();
  *out_size = static_cast<std::uint32_t>(record.size());
  return 0;
}

FAKE_EXPORT std::int32_t SimConnect_SubscribeToSystemEvent(void* handle, std::uint32_t event,
                                                           const char* name) {
  record_call("SimConnect_SubscribeToSystemEvent event=" + std::to_string(event) +
              " name=" + text_or_null(name) + checked_handle(handle));
  return 0;
}

#ifndef FAKE_SIMCONNECT_WITHOUT_CLOSE
FAKE_EXPORT std::int32_t SimConnect_Close(void* handle) {
  record_call("SimConnect_Close" + checked_handle(handle));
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
  s.queued.emplace_back(first, first + size);
}

FAKE_EXPORT std::uint32_t fake_simconnect_queued() {
  auto& s = state();
  std::lock_guard lock(s.mutex);
  return static_cast<std::uint32_t>(s.queued.size());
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
