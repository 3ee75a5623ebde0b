// Libraries loaded at run time (the simulator's client library): load by absolute
// path or by the system's safe search, look up entry points by name, unload when
// the owner goes. Nothing is ever loaded from the current folder: a library
// planted there would run with the pilot's rights.
#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <string>

namespace pelmora {

class DynamicLibrary {
 public:
  // Loads exactly the file at an absolute path; a relative path is refused, since it
  // would be found from the current folder. Nothing on failure: callers go on to
  // their next candidate.
  static std::optional<DynamicLibrary> load(const std::filesystem::path& path);

  // A bare file name through the system's search, restricted to the program's own
  // folder, the system folder and folders the program itself added (never the
  // current folder). Where the system can't restrict its search that way, nothing
  // is loaded.
  static std::optional<DynamicLibrary> load_from_system_folders(const std::string& file_name);

  DynamicLibrary(DynamicLibrary&& other) noexcept;
  DynamicLibrary& operator=(DynamicLibrary&& other) noexcept;
  DynamicLibrary(const DynamicLibrary&) = delete;
  DynamicLibrary& operator=(const DynamicLibrary&) = delete;
  ~DynamicLibrary();

  // The entry point's address, or the loader's error text.
  std::expected<void*, std::string> symbol(const char* name) const;

 private:
  explicit DynamicLibrary(void* handle) : handle_(handle) {}
  // The system's half: hands a loaded library back.
  static void unload(void* handle);
  void* handle_ = nullptr;
};

// Folder of the running program's executable, when the system tells it.
std::optional<std::filesystem::path> executable_folder();

// Whether anything (file, folder, link target) exists at the path.
bool path_exists(const std::filesystem::path& path);

}  // namespace pelmora
