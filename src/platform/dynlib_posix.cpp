// Run-time loading with dlopen/dlsym. A library named SimConnect.dll that is a
// shared object of this platform loads like any other, but only by absolute path:
// dlopen's own search for a bare name follows LD_LIBRARY_PATH, whose relative or
// empty entries mean the current folder.
#include <dlfcn.h>

#include <system_error>
#include <utility>

#include "platform/dynlib.hpp"

namespace pelmora {

namespace {

// The loader's message for this thread's last failure. glibc keeps it in a
// per-thread buffer until dlerror is called again; calling once more frees it, so
// a worker that ends right after a failure leaves nothing behind while it exits.
std::optional<std::string> take_loader_error() {
  const char* error = dlerror();
  if (error == nullptr) return std::nullopt;
  std::string text(error);
  dlerror();
  return text;
}

}  // namespace

std::optional<DynamicLibrary> DynamicLibrary::load(const std::filesystem::path& path) {
  if (!path.is_absolute()) return std::nullopt;
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    take_loader_error();
    return std::nullopt;
  }
  return DynamicLibrary(handle);
}

std::optional<DynamicLibrary> DynamicLibrary::load_from_system_folders(const std::string&) {
  return std::nullopt;
}

void DynamicLibrary::unload(void* handle) {
  dlclose(handle);
}

std::expected<void*, std::string> DynamicLibrary::symbol(const char* name) const {
  take_loader_error();  // so the error read below is this lookup's
  void* address = dlsym(handle_, name);
  if (address != nullptr) return address;
  auto error = take_loader_error();
  if (!error) return std::unexpected(std::string("dlsym failed, but system did not report the error"));
  return std::unexpected(std::move(*error));
}

std::optional<std::filesystem::path> executable_folder() {
  std::error_code error;
  const auto exe = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error || !exe.has_parent_path()) return std::nullopt;
  return exe.parent_path();
}

bool path_exists(const std::filesystem::path& path) {
  std::error_code error;
  return std::filesystem::exists(path, error);
}

}  // namespace pelmora
