// Test side of the stand-in SimConnect.dll: loads the same file the link will
// find (so both share its state), scripts it and reads back its call log; plus
// builders for the records it hands out (simconnect_record_builder.hpp).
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

}  // namespace pelmora::testing
