// The system protection itself. keyring_roundtrip.sh runs these with a temporary
// HOME and PELMORA_KEYRING_TEST naming the situation: a keyring, none, a mute bus.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "core/base64.hpp"
#include "core/json.hpp"
#include "platform/protect_seal.hpp"
#include "settings/settings.hpp"
#include "support/temp_folder.hpp"

namespace pelmora {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;

constexpr std::string_view real_key = "pk_real_keyring_0123456789";

std::string_view keyring_mode() {
  const char* mode = std::getenv("PELMORA_KEYRING_TEST");
  return mode ? mode : "";
}

Settings settings_with_key() {
  Settings s;
  s.SiteUrl = "https://va.test";
  s.ApiKey = real_key;
  s.Simulator = SimChoice::Msfs;
  s.LastPlan.Departure = "EDDF";
  return s;
}

std::string stored_key_of(const std::filesystem::path& file) {
  return Json::parse(read_file(file))["ApiKey"].get<std::string>();
}

class RealKeyring : public ::testing::Test {
 protected:
  void SetUp() override {
    if (keyring_mode() != "with-keyring") GTEST_SKIP() << "needs keyring_roundtrip.sh";
    file = settings_path();
    ASSERT_THAT(file.string(), StartsWith(std::getenv("HOME"))) << "must run with a temporary HOME";
  }
  std::filesystem::path file;
};

TEST_F(RealKeyring, KeyRoundTripsThroughSaveAndLoad) {
  ASSERT_EQ(save_settings(settings_with_key()), std::nullopt);
  const std::string first = stored_key_of(file);
  EXPECT_THAT(first, StartsWith("dpapi:"));
  EXPECT_THAT(read_file(file), Not(HasSubstr(real_key)));
  EXPECT_EQ(load_settings(), settings_with_key());

  ASSERT_EQ(save_settings(settings_with_key()), std::nullopt);
  EXPECT_NE(stored_key_of(file), first);
  EXPECT_EQ(load_settings(), settings_with_key());
}

TEST_F(RealKeyring, KeySealedUnderAnotherKeyLoadsEmpty) {
  ASSERT_TRUE(protect_api_key("make sure our key exists"));
  const std::vector<std::uint8_t> plain(real_key.begin(), real_key.end());
  const auto foreign = seal(*make_seal_key(), plain);
  ASSERT_TRUE(foreign);
  const std::string stored = "dpapi:" + base64_encode(*foreign);
  EXPECT_EQ(unprotect_api_key(stored), std::nullopt);

  TempFolder folder;
  const auto other = folder.path() / "settings.json";
  write_file(other, R"({"SiteUrl": "https://va.test", "ApiKey": ")" + stored + "\"}");
  const Settings s = load_settings(other, user_api_key_protector());
  EXPECT_EQ(s.ApiKey, "");
  EXPECT_EQ(s.SiteUrl, "https://va.test");
}

// A second process in the same session opens what the first one saved.
TEST(RealKeyringLater, OpensTheKeySavedByAnEarlierRun) {
  if (keyring_mode() != "reload") GTEST_SKIP() << "needs keyring_roundtrip.sh";
  EXPECT_EQ(load_settings(), settings_with_key());
}

TEST(NoKeyring, KeyIsNotStoredAndNothingElseBreaks) {
  if (keyring_mode() != "without-keyring") GTEST_SKIP() << "needs keyring_roundtrip.sh";
  EXPECT_EQ(protect_api_key(real_key), std::nullopt);

  ASSERT_EQ(save_settings(settings_with_key()), std::nullopt);
  const auto file = settings_path();
  EXPECT_EQ(stored_key_of(file), "");
  EXPECT_THAT(read_file(file), Not(HasSubstr(real_key)));

  Settings expected = settings_with_key();
  expected.ApiKey = "";
  EXPECT_EQ(load_settings(), expected);

  // A key protected elsewhere cannot be opened here either.
  write_file(file, R"({"ApiKey": "dpapi:AQIDBAUGBwgJCgsMDQ4PEBESExQVFhcYGRobHB0e"})");
  EXPECT_EQ(load_settings().ApiKey, "");
}

// A bus that accepts the connection and never answers: every call gives up after
// the wait instead of holding the window.
TEST(MuteBus, GivesUpAfterTheWait) {
  if (keyring_mode() != "mute-bus") GTEST_SKIP() << "needs keyring_roundtrip.sh";
  UserApiKeyProtector protector;
  protector.wait = std::chrono::milliseconds(300);
  TempFolder folder;
  const auto file = folder.path() / "settings.json";

  const auto start = std::chrono::steady_clock::now();
  ASSERT_EQ(save_settings(settings_with_key(), file, protector), std::nullopt);
  EXPECT_EQ(stored_key_of(file), "");
  write_file(file, R"({"ApiKey": "dpapi:AQIDBAUGBwgJCgsMDQ4PEBESExQVFhcYGRobHB0e"})");
  EXPECT_EQ(load_settings(file, protector).ApiKey, "");
  // Far below the real wait of each of the two calls.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(4));
}

}  // namespace
}  // namespace pelmora
