// AES-256-GCM sealing through OpenSSL.
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <algorithm>
#include <memory>

#include "platform/protect_seal.hpp"

namespace pelmora {

namespace {

constexpr std::uint8_t seal_version = 1;
constexpr std::size_t nonce_size = 12;
constexpr std::size_t tag_size = 16;
constexpr std::size_t header_size = 1 + nonce_size;

// Binds the blob to its purpose, so bytes sealed for something else never open here.
constexpr std::uint8_t associated_data[] = {'p', 'e', 'l', 'm', 'o', 'r', 'a', '-', 'u',
                                            's', 'e', 'r', '-', 'd', 'a', 't', 'a'};

struct CipherFree {
  void operator()(EVP_CIPHER_CTX* ctx) const { EVP_CIPHER_CTX_free(ctx); }
};
using Cipher = std::unique_ptr<EVP_CIPHER_CTX, CipherFree>;

// OpenSSL takes int lengths; a settings value never comes near this.
constexpr std::size_t max_data_size = 1 << 30;

}  // namespace

std::optional<SealKey> make_seal_key() {
  SealKey key;
  if (RAND_bytes(key.data(), static_cast<int>(key.size())) != 1) return std::nullopt;
  return key;
}

std::optional<std::vector<std::uint8_t>> seal(const SealKey& key, std::span<const std::uint8_t> data) {
  if (data.size() > max_data_size) return std::nullopt;
  std::vector<std::uint8_t> blob(header_size + data.size() + tag_size);
  blob[0] = seal_version;
  std::uint8_t* nonce = blob.data() + 1;
  if (RAND_bytes(nonce, nonce_size) != 1) return std::nullopt;

  Cipher ctx{EVP_CIPHER_CTX_new()};
  int len = 0;
  if (!ctx || EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, key.data(), nonce) != 1 ||
      EVP_EncryptUpdate(ctx.get(), nullptr, &len, associated_data, sizeof associated_data) != 1 ||
      EVP_EncryptUpdate(ctx.get(), blob.data() + header_size, &len, data.data(),
                        static_cast<int>(data.size())) != 1 ||
      EVP_EncryptFinal_ex(ctx.get(), blob.data() + header_size + len, &len) != 1 ||
      EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, tag_size,
                          blob.data() + header_size + data.size()) != 1)
    return std::nullopt;
  return blob;
}

std::optional<std::vector<std::uint8_t>> open_sealed(const SealKey& key, std::span<const std::uint8_t> blob) {
  if (blob.size() < header_size + tag_size || blob[0] != seal_version) return std::nullopt;
  const std::size_t data_size = blob.size() - header_size - tag_size;
  if (data_size > max_data_size) return std::nullopt;
  const std::uint8_t* nonce = blob.data() + 1;
  const std::uint8_t* cipher_text = blob.data() + header_size;
  // The tag control takes a non-const pointer even when it only reads.
  std::array<std::uint8_t, tag_size> tag;
  std::copy_n(blob.data() + header_size + data_size, tag_size, tag.begin());

  std::vector<std::uint8_t> data(data_size);
  Cipher ctx{EVP_CIPHER_CTX_new()};
  int len = 0;
  if (!ctx || EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, key.data(), nonce) != 1 ||
      EVP_DecryptUpdate(ctx.get(), nullptr, &len, associated_data, sizeof associated_data) != 1 ||
      EVP_DecryptUpdate(ctx.get(), data.data(), &len, cipher_text, static_cast<int>(data_size)) != 1 ||
      EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, tag_size, tag.data()) != 1 ||
      EVP_DecryptFinal_ex(ctx.get(), data.data() + len, &len) != 1) {
    OPENSSL_cleanse(data.data(), data.size());
    return std::nullopt;
  }
  return data;
}

}  // namespace pelmora
