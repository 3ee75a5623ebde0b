// The system's data protection itself: what it seals for this user opens again,
// differs from the plain bytes, and refuses anything altered.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/protect.hpp"
#include "settings/api_key_protection.hpp"
#include "settings/settings.hpp"
#include "support/temp_folder.hpp"

namespace pelmora {
namespace {

std::vector<std::uint8_t> bytes_of(std::string_view text) {
  return {text.begin(), text.end()};
}

TEST(SystemProtection, SealsAndOpensForTheSameUser) {
  // The two bytes above 0x7F show that the data is handled as bytes, not as ASCII text. The hyphen
  // after \xA9 also ends the hex escape, which would otherwise take in the digits that follow.
  const auto plain = bytes_of("key-\xC3\xA9-0123456789");
  const auto sealed = protect_user_data(plain);
  ASSERT_TRUE(sealed);
  EXPECT_NE(*sealed, plain);
  EXPECT_EQ(std::search(sealed->begin(), sealed->end(), plain.begin(), plain.end()), sealed->end())
      << "the plain bytes show through";
  EXPECT_EQ(unprotect_user_data(*sealed), plain);

  auto altered = *sealed;
  // One flipped bit is enough for a refusal. Data that was never sealed and empty input are
  // refused too, the latter with nullopt and not with an empty vector.
  altered[altered.size() / 2] ^= 0x01;
  EXPECT_EQ(unprotect_user_data(altered), std::nullopt);
  EXPECT_EQ(unprotect_user_data(bytes_of("not sealed at all")), std::nullopt);
  EXPECT_EQ(unprotect_user_data({}), std::nullopt);
}

TEST(SystemProtection, ApiKeyThroughTheSettingsFile) {
  const auto stored = protect_api_key("secret-key");
  ASSERT_TRUE(stored);
  EXPECT_TRUE(stored->starts_with("dpapi:")) << *stored;
  EXPECT_EQ(stored->find("secret-key"), std::string::npos);
  EXPECT_EQ(unprotect_api_key(*stored), "secret-key");

  TempFolder folder;
  // Nothing here creates the Pelmora folder, so the save has to do it.
  const auto file = folder.path() / "Pelmora" / "settings.json";
  Settings settings;
  settings.ApiKey = "secret-key";
  ASSERT_EQ(save_settings(settings, file, user_api_key_protector()), std::nullopt);
  EXPECT_EQ(read_file(file).find("secret-key"), std::string::npos);
  EXPECT_EQ(load_settings(file, user_api_key_protector()).ApiKey, "secret-key");
}

}  // namespace
}  // namespace pelmora
