// Per-user data protection on Linux: a random 256-bit key kept in the user's
// Secret Service keyring seals the data with AES-256-GCM. Without a reachable,
// unlocked keyring nothing can be protected or opened.
#include <libsecret/secret.h>
#include <openssl/crypto.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stop_token>
#include <string_view>
#include <thread>

#include "core/base64.hpp"
#include "platform/protect.hpp"
#include "platform/protect_seal.hpp"

namespace pelmora {

namespace {

const SecretSchema* key_schema() {
  static const SecretSchema schema = {
      "org.pelmora.DataProtection",
      SECRET_SCHEMA_NONE,
      {{"purpose", SECRET_SCHEMA_ATTRIBUTE_STRING}, {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
      0,
      nullptr,
      nullptr,
      nullptr,
      nullptr,
      nullptr,
      nullptr,
      nullptr};
  return &schema;
}
constexpr const char* key_purpose = "user-data-key";
constexpr const char* key_label = "Pelmora data protection key";

// Cancels the keyring calls of one operation once the wait is over.
class Deadline {
 public:
  explicit Deadline(std::chrono::milliseconds wait)
      : cancellable_(g_cancellable_new()), watcher_([this, wait](std::stop_token stop) {
          std::unique_lock lock(mutex_);
          done_.wait_for(lock, stop, wait, [] { return false; });
          if (!stop.stop_requested()) g_cancellable_cancel(cancellable_);
        }) {}
  ~Deadline() {
    watcher_.request_stop();
    watcher_.join();
    g_object_unref(cancellable_);
  }
  Deadline(const Deadline&) = delete;
  Deadline& operator=(const Deadline&) = delete;

  GCancellable* cancellable() const { return cancellable_; }

 private:
  GCancellable* cancellable_;
  std::mutex mutex_;
  std::condition_variable_any done_;
  std::jthread watcher_;
};

enum class Lookup { Found, Missing, Failed };

Lookup lookup_key(GCancellable* cancellable, SealKey& key) {
  GError* error = nullptr;
  gchar* text =
      secret_password_lookup_sync(key_schema(), cancellable, &error, "purpose", key_purpose, nullptr);
  if (error) {
    g_error_free(error);
    return Lookup::Failed;
  }
  if (!text) return Lookup::Missing;
  auto bytes = base64_decode(text);
  secret_password_free(text);
  if (!bytes || bytes->size() != key.size()) {
    if (bytes) OPENSSL_cleanse(bytes->data(), bytes->size());
    return Lookup::Failed;
  }
  std::copy(bytes->begin(), bytes->end(), key.begin());
  OPENSSL_cleanse(bytes->data(), bytes->size());
  return Lookup::Found;
}

bool store_key(GCancellable* cancellable, const SealKey& key) {
  std::string text = base64_encode(key);
  GError* error = nullptr;
  const gboolean stored =
      secret_password_store_sync(key_schema(), SECRET_COLLECTION_DEFAULT, key_label, text.c_str(),
                                 cancellable, &error, "purpose", key_purpose, nullptr);
  OPENSSL_cleanse(text.data(), text.size());
  if (error) g_error_free(error);
  return stored && !error;
}

// The key in the keyring, made and stored on first use. Read back after storing so
// that two copies starting at once both end up with the one the keyring kept.
std::optional<SealKey> key_for_sealing(GCancellable* cancellable) {
  SealKey key;
  switch (lookup_key(cancellable, key)) {
    case Lookup::Found: return key;
    case Lookup::Failed: return std::nullopt;
    case Lookup::Missing: break;
  }
  auto fresh = make_seal_key();
  if (!fresh) return std::nullopt;
  const bool stored = store_key(cancellable, *fresh);
  OPENSSL_cleanse(fresh->data(), fresh->size());
  if (!stored || lookup_key(cancellable, key) != Lookup::Found) return std::nullopt;
  return key;
}

}  // namespace

std::optional<std::vector<std::uint8_t>> protect_user_data(std::span<const std::uint8_t> data,
                                                           std::chrono::milliseconds wait) {
  Deadline deadline(wait);
  auto key = key_for_sealing(deadline.cancellable());
  if (!key) return std::nullopt;
  auto blob = seal(*key, data);
  OPENSSL_cleanse(key->data(), key->size());
  return blob;
}

std::optional<std::vector<std::uint8_t>> unprotect_user_data(std::span<const std::uint8_t> data,
                                                             std::chrono::milliseconds wait) {
  Deadline deadline(wait);
  SealKey key;
  if (lookup_key(deadline.cancellable(), key) != Lookup::Found) return std::nullopt;
  auto opened = open_sealed(key, data);
  OPENSSL_cleanse(key.data(), key.size());
  return opened;
}

}  // namespace pelmora
