// Where the settings file lives, and reading and writing it.
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <system_error>

#include "core/text.hpp"
#include "platform/replace_file.hpp"
#include "settings/settings.hpp"

namespace pelmora {

namespace {

// Ours is under a kilobyte, and even a hand-edited one stays far below this; the
// limit stops a runaway file from eating the memory (a parsed JSON value takes
// several times the bytes of its text).
constexpr std::size_t max_settings_bytes = 1u << 20;

std::optional<std::string> read_file(const std::filesystem::path& file) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(file, ec)) return std::nullopt;
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  std::string text;
  char buffer[1 << 16];
  while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
    if (text.size() + static_cast<std::size_t>(in.gcount()) > max_settings_bytes) return std::nullopt;
    text.append(buffer, static_cast<std::size_t>(in.gcount()));
  }
  if (in.bad()) return std::nullopt;
  return text;
}

// A key is a line of text; anything longer is no key of ours.
constexpr std::size_t max_key_file_bytes = 64 * 1024;

// The key of a file of its own; empty when there is none to read.
std::string key_from_file(const std::filesystem::path& settings_file) {
  const std::filesystem::path file = api_key_file_path(settings_file);
  std::error_code ec;
  if (!std::filesystem::is_regular_file(file, ec)) return {};
  if (std::filesystem::file_size(file, ec) > max_key_file_bytes || ec) return {};
  std::ifstream in(file, std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (!is_valid_utf8(text)) return {};
  return trim(text);
}

Settings with_key_from_file(Settings settings, const std::filesystem::path& settings_file) {
  if (settings.ApiKeyInFile) settings.ApiKey = key_from_file(settings_file);
  return settings;
}

std::string save_error(std::string_view e) {
  return "Couldn't save settings: " + std::string(e);
}

// Moves the unusable file out of the way of the next save, and says so.
std::string keep_bad_file(const std::filesystem::path& file) {
  std::filesystem::path bad = file;
  bad += ".bad";
  const std::string name = bad.filename().string();
  std::error_code ec;
  // Windows does not rename onto an existing file.
  std::filesystem::remove(bad, ec);
  std::filesystem::rename(file, bad, ec);
  if (ec) {
    return "The settings file couldn't be read, and keeping it as " + name + " failed: " + ec.message() +
           ". The defaults are used.";
  }
  return "The settings file couldn't be read; it was kept as " + name + " and the defaults are used.";
}

}  // namespace

std::optional<std::string> process_env(const char* name) {
  const char* value = std::getenv(name);
  if (!value) return std::nullopt;
  return std::string(value);
}

std::filesystem::path settings_path(const EnvLookup& env) {
  std::filesystem::path base;
  if (auto v = env("APPDATA")) {
    base = *v;
  } else if (auto v = env("XDG_CONFIG_HOME")) {
    base = *v;
  } else if (auto v = env("HOME")) {
    base = std::filesystem::path(*v) / ".config";
  } else {
    base = ".";
  }
  return base / "Pelmora" / "settings.json";
}

std::filesystem::path api_key_file_path(const std::filesystem::path& settings_file) {
  return settings_file.parent_path() / "api-key";
}

Settings load_settings() {
  return load_settings(settings_path(), user_api_key_protector());
}

Settings load_settings(const std::filesystem::path& file, ApiKeyProtector& protector) {
  auto text = read_file(file);
  if (!text) return {};
  return with_key_from_file(settings_from_text(*text, protector), file);
}

LoadedSettings load_settings_keeping_bad() {
  return load_settings_keeping_bad(settings_path(), user_api_key_protector());
}

LoadedSettings load_settings_keeping_bad(const std::filesystem::path& file, ApiKeyProtector& protector) {
  std::error_code ec;
  const auto status = std::filesystem::status(file, ec);
  if (!std::filesystem::exists(status)) return {};
  if (auto text = read_file(file)) {
    if (auto settings = decode_settings_text(*text, protector))
      return {with_key_from_file(std::move(*settings), file), std::nullopt};
  }
  // A folder in the file's place is no file the pilot wrote; saving fails on it anyway.
  if (std::filesystem::is_directory(status)) return {};
  return {Settings{}, keep_bad_file(file)};
}

std::optional<std::string> save_settings(const Settings& settings) {
  return save_settings(settings, settings_path(), user_api_key_protector());
}

std::optional<std::string> save_settings(const Settings& settings, const std::filesystem::path& file,
                                         ApiKeyProtector& protector) {
  const std::string text = settings_to_text(settings, protector);
  if (file.has_parent_path()) {
    std::error_code ec;
    std::filesystem::create_directories(file.parent_path(), ec);
    if (ec) return save_error(ec.message());
  }
  if (auto e = replace_file_contents(file, text)) return save_error(*e);
  // The temporary that replaces a file is the user's alone, and so is the key file.
  const std::filesystem::path key_file = api_key_file_path(file);
  const std::string key = trim(settings.ApiKey);
  if (settings.ApiKeyInFile && !key.empty()) {
    if (auto e = replace_file_contents(key_file, key + "\n")) return save_error(*e);
  } else {
    std::error_code ec;
    std::filesystem::remove(key_file, ec);
  }
  return std::nullopt;
}

}  // namespace pelmora
