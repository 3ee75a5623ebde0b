// Libraries loaded at run time (the simulator's client library): load by path or
// bare name, look up entry points by name, unload when the owner goes.
#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <string>

namespace pelmora {

class DynamicLibrary {
 public:
  // A path with a folder loads exactly that file; a bare name uses the system's
  // standard search. Nothing on failure: callers go on to their next candidate.
  static std::optional<DynamicLibrary> load(const std::filesystem::path& path);

  DynamicLibrary(DynamicLibrary&& other) noexcept;
  DynamicLibrary& operator=(DynamicLibrary&& other) noexcept;
  DynamicLibrary(const DynamicLibrary&) = delete;
  DynamicLibrary& operator=(const DynamicLibrary&) = delete;
  ~DynamicLibrary();

  // The entry point's address, or the loader's error text.
  std::expected<void*, std::string> symbol(const char* name) const;

 private:
  explicit DynamicLibrary(void* handle) : handle_(handle) {}
  void* handle_ = nullptr;
};

// Folder of the running program's executable, when the system tells it.
std::optional<std::filesystem::path> executable_folder();

// Whether anything (file, folder, link target) exists at the path.
bool path_exists(const std::filesystem::path& path);

}  // namespace pelmora
