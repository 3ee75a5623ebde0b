// Protected form of the API key.
#include "settings/api_key_protection.hpp"

#include "core/base64.hpp"
#include "core/text.hpp"
#include "platform/protect.hpp"

namespace pelmora {

namespace {

std::span<const std::uint8_t> bytes_of(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

}  // namespace

std::optional<std::vector<std::uint8_t>> UserApiKeyProtector::protect(std::span<const std::uint8_t> data) {
  auto sealed = protect_user_data(data, wait);
  last_protected = sealed.has_value();
  return sealed;
}

std::optional<std::vector<std::uint8_t>> UserApiKeyProtector::unprotect(std::span<const std::uint8_t> data) {
  return unprotect_user_data(data, wait);
}

namespace {
UserApiKeyProtector& the_user_protector() {
  static UserApiKeyProtector protector;
  return protector;
}
}  // namespace

ApiKeyProtector& user_api_key_protector() {
  return the_user_protector();
}

bool user_key_protection_failed() {
  return the_user_protector().last_protected == false;
}

std::optional<std::string> protect_api_key(std::string_view key, ApiKeyProtector& protector) {
  auto sealed = protector.protect(bytes_of(key));
  if (!sealed) return std::nullopt;
  return std::string(protected_key_prefix) + base64_encode(*sealed);
}

std::optional<std::string> unprotect_api_key(std::string_view stored, ApiKeyProtector& protector) {
  if (!stored.starts_with(protected_key_prefix)) return std::nullopt;
  auto sealed = base64_decode(stored.substr(protected_key_prefix.size()));
  if (!sealed) return std::nullopt;
  auto opened = protector.unprotect(*sealed);
  if (!opened) return std::nullopt;
  std::string key(opened->begin(), opened->end());
  if (!is_valid_utf8(key)) return std::nullopt;
  return key;
}

}  // namespace pelmora
