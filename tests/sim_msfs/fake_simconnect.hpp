// Test side of the stand-in SimConnect.dll: loads the same file the link will
// find (so both share its state), scripts it and reads back its call log; plus
// builders for the records handed to the link by hand (simconnect_record_builder.hpp).
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "platform/dynlib.hpp"
#include "sim_msfs/simconnect_record_builder.hpp"

namespace pelmora::testing {

// The build names the stand-in by a path from "/", which Windows counts as relative
// to the current drive; the link loads only from absolute paths.
inline std::filesystem::path absolute_path(const std::filesystem::path& path) {
  return std::filesystem::absolute(path);
}

// The SDK folder whose "SimConnect SDK/lib/SimConnect.dll" is the given library.
inline std::filesystem::path sdk_folder_of(const std::filesystem::path& library) {
  return absolute_path(library).parent_path().parent_path().parent_path();
}

// Points the library search at one SDK folder only (or at none).
inline void set_environment(const char* name, const std::optional<std::string>& value) {
#ifdef _WIN32
  // An empty value removes the variable on Windows.
  _putenv_s(name, value ? value->c_str() : "");
#else
  if (value) {
    setenv(name, value->c_str(), 1);
  } else {
    unsetenv(name);
  }
#endif
}

inline void use_sdk_folder(const std::optional<std::filesystem::path>& folder) {
  set_environment("MSFS2024_SDK", std::nullopt);
  set_environment("MSFS_SDK", folder ? std::optional(folder->string()) : std::nullopt);
}

// What the aircraft shows, in the units a pilot reads; frame() hands it to the
// stand-in as the simulation variables of Microsoft's documentation, in their
// documented units (angles in radians, vertical speed in feet per second).
struct AircraftData {
  std::string title = "Cessna 172";  // raw bytes; 256 or more fill the field without a zero
  double lat = 0.0;
  double lon = 0.0;
  double alt_ft = 0.0;
  double gs_kts = 0.0;
  double ias_kts = 0.0;
  double vs_fpm = 0.0;
  double hdg = 0.0;
  double pitch_deg = 0.0;  // nose down positive, as the simulator counts
  double g = 1.0;
  double on_ground = 0.0;
  double fuel_lbs = 0.0;
  double sim_rate = 1.0;
  double slew = 0.0;
  double overspeed = 0.0;
  double stall = 0.0;
  double parking_brake = 0.0;
  double engine_count = 1.0;
  double engine = 0.0;  // the first engine
  double engine_2 = 0.0;
  double engine_3 = 0.0;
  double engine_4 = 0.0;
  double touchdown_velocity_fps = 0.0;
};

inline constexpr double radians_per_degree = 3.14159265358979323846 / 180.0;

// The aircraft as the simulator's variables, in their documented units.
inline std::vector<std::pair<const char*, double>> simulation_variables(const AircraftData& d) {
  return {{
      {"PLANE LATITUDE", d.lat * radians_per_degree},
      {"PLANE LONGITUDE", d.lon * radians_per_degree},
      {"PLANE ALTITUDE", d.alt_ft},
      {"GROUND VELOCITY", d.gs_kts},
      {"AIRSPEED INDICATED", d.ias_kts},
      {"VERTICAL SPEED", d.vs_fpm / 60.0},
      {"PLANE HEADING DEGREES TRUE", d.hdg * radians_per_degree},
      {"PLANE PITCH DEGREES", d.pitch_deg * radians_per_degree},
      {"G FORCE", d.g},
      {"SIM ON GROUND", d.on_ground},
      {"FUEL TOTAL QUANTITY WEIGHT", d.fuel_lbs},
      {"SIMULATION RATE", d.sim_rate},
      {"IS SLEW ACTIVE", d.slew},
      {"OVERSPEED WARNING", d.overspeed},
      {"STALL WARNING", d.stall},
      {"BRAKE PARKING POSITION", d.parking_brake},
      {"NUMBER OF ENGINES", d.engine_count},
      {"GENERAL ENG COMBUSTION:1", d.engine},
      {"GENERAL ENG COMBUSTION:2", d.engine_2},
      {"GENERAL ENG COMBUSTION:3", d.engine_3},
      {"GENERAL ENG COMBUSTION:4", d.engine_4},
      {"PLANE TOUCHDOWN NORMAL VELOCITY", d.touchdown_velocity_fps},
  }};
}

class FakeSimConnect {
 public:
  explicit FakeSimConnect(const std::filesystem::path& library_path)
      : library_(DynamicLibrary::load(absolute_path(library_path))) {
    if (!library_) return;
    reset_ = bind<void (*)()>("fake_simconnect_reset");
    fail_opens_ = bind<void (*)(int)>("fake_simconnect_fail_opens");
    queue_ = bind<void (*)(const void*, std::uint32_t)>("fake_simconnect_queue");
    queued_ = bind<std::uint32_t (*)()>("fake_simconnect_queued");
    wait_calls_ =
        bind<std::uint32_t (*)(const char*, std::uint32_t, std::uint32_t)>("fake_simconnect_wait_calls");
    call_log_ = bind<std::size_t (*)(char*, std::size_t)>("fake_simconnect_call_log");
    set_ = bind<void (*)(const char*, double)>("fake_simconnect_set");
    set_title_ = bind<void (*)(const char*)>("fake_simconnect_set_title");
    queue_frame_ = bind<void (*)(std::uint32_t)>("fake_simconnect_queue_frame");
    queue_event_ = bind<void (*)(const char*, std::uint32_t)>("fake_simconnect_queue_event");
    unknown_variable_ = bind<void (*)(const char*)>("fake_simconnect_unknown_variable");
  }

  bool loaded() const { return library_.has_value() && call_log_ != nullptr && unknown_variable_ != nullptr; }

  void reset() const { reset_(); }
  void fail_opens(int count) const { fail_opens_(count); }
  void queue(const std::vector<std::byte>& record) const {
    queue_(record.data(), static_cast<std::uint32_t>(record.size()));
  }
  std::uint32_t queued() const { return queued_(); }

  // The aircraft, variable by variable, in the units Microsoft documents.
  void set(const std::string& variable, double value) const { set_(variable.c_str(), value); }
  void set_title(const std::string& title) const { set_title_(title.c_str()); }
  // A data record of the aircraft as it is now, laid out from what the link registered.
  void queue_frame(std::uint32_t request = 0) const { queue_frame_(request); }
  // A system event, to whichever client event the link subscribed to it.
  void queue_event(const std::string& name, std::uint32_t data = 0) const {
    queue_event_(name.c_str(), data);
  }
  // The simulator does not know this variable (a version without it).
  void unknown_variable(const std::string& variable) const { unknown_variable_(variable.c_str()); }

  void frame(const AircraftData& d, std::uint32_t request = 0) const {
    set_title(d.title);
    for (const auto& [variable, value] : simulation_variables(d)) set(variable, value);
    queue_frame(request);
  }

  // Waits (up to 5 s) until `count` calls to `name` were made; returns how many there were.
  std::uint32_t wait_calls(const std::string& name, std::uint32_t count,
                           std::uint32_t timeout_ms = 5000) const {
    return wait_calls_(name.c_str(), count, timeout_ms);
  }

  std::vector<std::string> calls() const {
    std::string text(call_log_(nullptr, 0), '\0');
    text.resize(call_log_(text.data(), text.size()));
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

 private:
  template <typename Fn>
  Fn bind(const char* name) {
    auto address = library_->symbol(name);
    return address ? reinterpret_cast<Fn>(*address) : nullptr;
  }

  std::optional<DynamicLibrary> library_;
  void (*reset_)() = nullptr;
  void (*fail_opens_)(int) = nullptr;
  void (*queue_)(const void*, std::uint32_t) = nullptr;
  std::uint32_t (*queued_)() = nullptr;
  std::uint32_t (*wait_calls_)(const char*, std::uint32_t, std::uint32_t) = nullptr;
  std::size_t (*call_log_)(char*, std::size_t) = nullptr;
  void (*set_)(const char*, double) = nullptr;
  void (*set_title_)(const char*) = nullptr;
  void (*queue_frame_)(std::uint32_t) = nullptr;
  void (*queue_event_)(const char*, std::uint32_t) = nullptr;
  void (*unknown_variable_)(const char*) = nullptr;
};

}  // namespace pelmora::testing
