// Test side of the stand-in SimConnect.dll: loads the same file the link will
// find (so both share its state), scripts it and reads back its call log; plus
// builders for the records it hands out.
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
#include <vector>

#include "platform/dynlib.hpp"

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
  }

  bool loaded() const { return library_.has_value() && call_log_ != nullptr; }

  void reset() const { reset_(); }
  void fail_opens(int count) const { fail_opens_(count); }
  void queue(const std::vector<std::byte>& record) const {
    queue_(record.data(), static_cast<std::uint32_t>(record.size()));
  }
  std::uint32_t queued() const { return queued_(); }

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
};

// --- records as the simulator lays them out ---

inline void put_u32(std::vector<std::byte>& bytes, std::size_t offset, std::uint32_t value) {
  for (std::size_t i = 0; i < 4; ++i) bytes[offset + i] = static_cast<std::byte>((value >> (8 * i)) & 0xFF);
}

inline void put_f64(std::vector<std::byte>& bytes, std::size_t offset, double value) {
  const auto bits = std::bit_cast<std::uint64_t>(value);
  for (std::size_t i = 0; i < 8; ++i) bytes[offset + i] = static_cast<std::byte>((bits >> (8 * i)) & 0xFF);
}

// A record of `delivered` bytes stating `stated` (default: the delivered size) at its start.
inline std::vector<std::byte> record(std::uint32_t kind, std::size_t delivered,
                                     std::optional<std::uint32_t> stated = std::nullopt) {
  std::vector<std::byte> bytes(delivered);
  if (delivered >= 4) put_u32(bytes, 0, stated.value_or(static_cast<std::uint32_t>(delivered)));
  if (delivered >= 8) put_u32(bytes, 4, 4);
  if (delivered >= 12) put_u32(bytes, 8, kind);
  return bytes;
}

inline std::vector<std::byte> open_record() {
  return record(2, 12);
}
inline std::vector<std::byte> quit_record() {
  return record(3, 12);
}

inline std::vector<std::byte> exception_record(std::uint32_t exception, std::size_t delivered = 16) {
  auto bytes = record(1, delivered);
  if (delivered >= 16) put_u32(bytes, 12, exception);
  return bytes;
}

inline std::vector<std::byte> event_record(std::uint32_t event, std::size_t delivered = 24) {
  auto bytes = record(4, delivered);
  if (delivered >= 20) put_u32(bytes, 16, event);
  return bytes;
}

// What the aircraft reports, in the units the simulator uses.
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
  double engine = 0.0;
  double touchdown_velocity_fps = 0.0;
};

inline std::vector<std::byte> data_block(const AircraftData& data) {
  std::vector<std::byte> block(400);
  for (std::size_t i = 0; i < data.title.size() && i < 256; ++i)
    block[i] = static_cast<std::byte>(data.title[i]);
  const std::array<double, 18> values = {
      data.lat,  data.lon,       data.alt_ft, data.gs_kts,        data.ias_kts,  data.vs_fpm,
      data.hdg,  data.pitch_deg, data.g,      data.on_ground,     data.fuel_lbs, data.sim_rate,
      data.slew, data.overspeed, data.stall,  data.parking_brake, data.engine,   data.touchdown_velocity_fps};
  for (std::size_t i = 0; i < values.size(); ++i) put_f64(block, 256 + 8 * i, values[i]);
  return block;
}

// An object data record: the data block at offset 40, cut to `delivered` bytes.
inline std::vector<std::byte> data_record(const AircraftData& data, std::uint32_t request = 0,
                                          std::size_t delivered = 440,
                                          std::optional<std::uint32_t> stated = std::nullopt) {
  auto full = record(8, 440, stated.value_or(static_cast<std::uint32_t>(delivered)));
  put_u32(full, 12, request);
  const auto block = data_block(data);
  std::copy(block.begin(), block.end(), full.begin() + 40);
  full.resize(delivered);
  return full;
}

}  // namespace pelmora::testing
