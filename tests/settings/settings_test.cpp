/*
 * Checks how the settings are read from and written to a JSON file, using real files in a
 * temporary folder and a test protector in place of the system keyring. The sample text and
 * full_settings() hold the same values in two forms; most tests alter one piece of the text, load
 * it and compare the result with the whole expected struct. A malformed file or a field of the
 * wrong type gives the defaults for everything, while a bad window place or a key that can't be
 * opened costs only itself. Saves return nothing on success and a message on failure, and a key
 * that can't be protected is left out without a message.
 */
#include "settings/settings.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#ifndef _WIN32
#include <signal.h>
#include <sys/resource.h>
#endif

#include <functional>
#include <map>
#include <random>

#include "core/base64.hpp"
#include "core/json.hpp"
#include "support/temp_folder.hpp"
#include "test_protector.hpp"

namespace pelmora {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;

// A file with every field away from its default.
constexpr std::string_view full_file = R"({
  "SiteUrl": "https://va.test/base",
  "ApiKey": "plain-key",
  "Simulator": "xplane",
  "XPlaneHost": "192.168.1.20",
  "XPlanePort": 49010,
  "BridgeHost": "192.168.1.30",
  "BridgePort": 49015,
  "BridgeCode": "K7QM-3XPD",
  "LastPlan": {
    "FlightNumber": "PM12",
    "Departure": "EGLL",
    "Arrival": "LFPG",
    "Aircraft": "A320 G-ABCD",
    "Cargo": true,
    "Pax": 0,
    "CargoKg": 4200,
    "PlannedMinutes": 75,
    "AssignmentId": null,
    "FleetId": 9
  },
  "TodayOnlyHere": true,
  "Notifications": false,
  "Theme": "dark",
  "CompactMap": true,
  "ApiKeyInFile": false,
  "SimBriefUser": "nwv_pilot",
  "SimBriefUrl": "http://127.0.0.1:8123/api/xml.fetcher.php",
  "Window": {
    "CompactView": true,
    "Full": {
      "X": -1200,
      "Y": 40,
      "Width": 1280,
      "Height": 800
    },
    "FullMaximized": true,
    "Compact": {
      "X": 1500,
      "Y": 900,
      "Width": 420,
      "Height": 330
    }
  }
})";

// Must change together with full_file, since the tests compare the two in both directions.
// ApiKeyInFile is not set here because the file holds false, which is its default.
Settings full_settings() {
  Settings s;
  s.SiteUrl = "https://va.test/base";
  s.ApiKey = "plain-key";
  s.Simulator = SimChoice::XPlane;
  s.XPlaneHost = "192.168.1.20";
  s.XPlanePort = 49010;
  s.BridgeHost = "192.168.1.30";
  s.BridgePort = 49015;
  s.BridgeCode = "K7QM-3XPD";
  // Filled by position, in the order the plan's keys have in full_file; the std::nullopt stands
  // for the null AssignmentId.
  s.LastPlan = {"PM12", "EGLL", "LFPG", "A320 G-ABCD", true, 0, 4200, 75, std::nullopt, 9};
  s.TodayOnlyHere = true;
  s.Notifications = false;
  s.Theme = "dark";
  s.CompactMap = true;
  s.SimBriefUser = "nwv_pilot";
  s.SimBriefUrl = "http://127.0.0.1:8123/api/xml.fetcher.php";
  // Half of these differ from the defaults in sign or flag as well as size: the negative x is a
  // window on a screen left of the main one.
  s.Window = {.full = WindowPlace{.x = -1200, .y = 40, .width = 1280, .height = 800},
              .full_maximized = true,
              .compact = WindowPlace{.x = 1500, .y = 900, .width = 420, .height = 330},
              .compact_view = true};
  return s;
}

// Replaces the first match only, so replacing "{" edits the file's opening brace. If `from` is
// missing, the failure is recorded and replace() then throws std::out_of_range, so a case can't
// pass on text that was never altered.
std::string with(std::string_view text, std::string_view from, std::string_view to) {
  std::string out(text);
  const auto at = out.find(from);
  if (at == std::string::npos) ADD_FAILURE() << "no " << from;
  return out.replace(at, from.size(), to);
}

// The "ApiKey" line's value as stored.
std::string stored_key_of(std::string_view text) {
  return Json::parse(text)["ApiKey"].get<std::string>();
}

// Binds the load and save calls to one temporary file and one protector, so that a test can save,
// look at the raw text and load again. gtest builds a new fixture for each test, so nothing
// carries over between tests, but it does between the cases of one loop.
class SettingsStore : public ::testing::Test {
 protected:
  TempFolder folder;
  // Built from `folder`, so it has to be declared after it: members are initialised in declaration
  // order. Some tests point it elsewhere.
  std::filesystem::path file = folder.path() / "Pelmora" / "settings.json";
  // Tests set `refuse` to act as a machine without a keyring, and read `protect_calls` to show
  // that no protection was attempted.
  TestProtector protector;

  Settings load() { return load_settings(file, protector); }
  // Returns std::nullopt on success, otherwise the message for the pilot.
  std::optional<std::string> save(const Settings& s) { return save_settings(s, file, protector); }
#ifndef _WIN32
  // For a child process only: the limit and the ignored signal apply to the whole process, and an
  // unprivileged process can't raise a lowered hard limit again. SIGXFSZ would by default kill the
  // process at the first write past the limit; once ignored, the write fails with an error that
  // the save can report.
  std::optional<std::string> save_with_tiny_disk() {
    ::signal(SIGXFSZ, SIG_IGN);
    // Soft and hard limit in bytes. Even the default settings take more than 100 bytes, so the
    // save is sure to hit it.
    const rlimit limit{100, 100};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    return save(Settings{});
  }
#endif
  // Replaces whatever the file held, so loops can call it once per case.
  Settings load_text(std::string_view text) {
    write_file(file, text);
    return load();
  }
};

TEST(SettingsPath, FollowsTheFirstVariableThatIsSet) {
  struct Case {
    std::string_view name;
    std::map<std::string, std::string> env;
    std::filesystem::path expected;
  };
  // The last two cases show that a variable set to an empty string still ends the search: HOME is
  // ignored and the path becomes relative, without a leading slash or "./".
  const Case cases[] = {
      {"APPDATA first",
       {{"APPDATA", "/a"}, {"XDG_CONFIG_HOME", "/x"}, {"HOME", "/h"}},
       "/a/Pelmora/settings.json"},
      {"then XDG_CONFIG_HOME", {{"XDG_CONFIG_HOME", "/x"}, {"HOME", "/h"}}, "/x/Pelmora/settings.json"},
      {"then HOME/.config", {{"HOME", "/h"}}, "/h/.config/Pelmora/settings.json"},
      {"else the current folder", {}, "./Pelmora/settings.json"},
      {"empty counts as set", {{"APPDATA", ""}, {"HOME", "/h"}}, "Pelmora/settings.json"},
      {"empty XDG_CONFIG_HOME too", {{"XDG_CONFIG_HOME", ""}, {"HOME", "/h"}}, "Pelmora/settings.json"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The environment is passed in as a function, so the real one is neither read nor changed.
    // Absent gives std::nullopt and empty gives "", a difference the last two cases depend on.
    auto env = [&](const char* name) -> std::optional<std::string> {
      auto it = c.env.find(name);
      if (it == c.env.end()) return std::nullopt;
      return it->second;
    };
    EXPECT_EQ(settings_path(env), c.expected);
  }
}

TEST_F(SettingsStore, NoFileGivesTheDefaults) {
  const Settings s = load();
  EXPECT_EQ(s, Settings{});
  // The comparison above would still pass if a default changed, since both sides would change
  // alike; the literal values below pin the defaults themselves.
  EXPECT_EQ(s.SiteUrl, default_site_url);
  EXPECT_THAT(s.SiteUrl, StartsWith("https://"));
  EXPECT_EQ(s.ApiKey, "");
  EXPECT_EQ(s.Simulator, SimChoice::Auto);
  EXPECT_EQ(s.XPlaneHost, "127.0.0.1");
  EXPECT_EQ(s.XPlanePort, 49000);
  EXPECT_EQ(s.BridgeHost, "127.0.0.1");
  EXPECT_EQ(s.BridgePort, 49005);
  EXPECT_EQ(s.LastPlan, FlightPlan{});
  EXPECT_FALSE(s.TodayOnlyHere);
  EXPECT_TRUE(s.Notifications);
  EXPECT_FALSE(s.CompactMap);
  EXPECT_EQ(s.Theme, "system");
}

TEST_F(SettingsStore, ReadsEveryField) {
  EXPECT_EQ(load_text(full_file), full_settings());
}

TEST_F(SettingsStore, ToleratesWhatTheFileMayHold) {
  struct Case {
    std::string_view name;
    std::string text;
  };
  const std::string bom = "\xEF\xBB\xBF";
  // Port 0 and 65535 are the ends of the accepted range, and -0 is accepted as an integer within
  // it.
  const Case cases[] = {
      {"byte-order mark", bom + std::string(full_file)},
      {"several byte-order marks", bom + bom + bom + std::string(full_file)},
      {"unknown key", with(full_file, "\"TodayOnlyHere\"", "\"Colours\": [1, {}], \"TodayOnlyHere\"")},
      {"keys in another order, compact", Json::parse(full_file).dump()},
      {"port 0", with(full_file, "49010", "0")},
      {"port 65535", with(full_file, "49010", "65535")},
      {"port written -0", with(full_file, "49010", "-0")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Settings s = load_text(c.text);
    // The port differs between cases, so the whole struct can't be compared. These two fields
    // differ from their defaults, which is enough to show that the file was not dropped.
    EXPECT_EQ(s.SiteUrl, "https://va.test/base");
    EXPECT_EQ(s.LastPlan, full_settings().LastPlan);
  }
  // The end values must arrive unchanged, not replaced by the default 49000.
  EXPECT_EQ(load_text(with(full_file, "49010", "0")).XPlanePort, 0);
  EXPECT_EQ(load_text(with(full_file, "49010", "65535")).XPlanePort, 65535);
}

TEST_F(SettingsStore, MissingKeysTakeTheirDefaults) {
  // An absent key is no error, unlike one of the wrong type: each falls back by itself, also
  // inside LastPlan, where Pax is kept and PlannedMinutes is left without a value.
  const Settings s = load_text(R"({"SiteUrl": "https://va.test", "LastPlan": {"Pax": 12}})");
  EXPECT_EQ(s.SiteUrl, "https://va.test");
  EXPECT_EQ(s.LastPlan.Pax, 12);
  EXPECT_EQ(s.LastPlan.PlannedMinutes, std::nullopt);
  EXPECT_EQ(s.XPlanePort, 49000);
  EXPECT_EQ(s.XPlaneHost, "127.0.0.1");
  EXPECT_EQ(s.BridgeHost, "127.0.0.1") << "a file from before the bridge";
  EXPECT_EQ(s.BridgePort, 49005);
  EXPECT_EQ(s.Simulator, SimChoice::Auto);
}

TEST_F(SettingsStore, AnyBadFieldDropsTheWholeFile) {
  struct Case {
    std::string_view name;
    std::string text;
  };
  // Each case spoils one thing. 49010.0 and 4.901e4 equal a valid port but are not written as
  // integers, so they are refused. The "Old" key takes over the rest of the plan object, which
  // keeps the text valid JSON and leaves the type of LastPlan as the only error.
  const Case cases[] = {
      {"port beyond 65535", with(full_file, "49010", "70000")},
      {"port as text", with(full_file, "49010", "\"49010\"")},
      {"negative port", with(full_file, "49010", "-1")},
      {"fractional port", with(full_file, "49010", "49010.0")},
      {"exponent port", with(full_file, "49010", "4.901e4")},
      {"pax as text", with(full_file, "\"Pax\": 0", "\"Pax\": \"12\"")},
      {"plan null", with(full_file, "\"LastPlan\": {", "\"LastPlan\": null, \"Old\": {")},
      {"plan a list", with(full_file, "\"LastPlan\": {", "\"LastPlan\": [], \"Old\": {")},
      {"site as number", with(full_file, "\"https://va.test/base\"", "5")},
      {"key null", with(full_file, "\"plain-key\"", "null")},
      {"simulator as number", with(full_file, "\"xplane\"", "1")},
      {"host as list", with(full_file, "\"192.168.1.20\"", "[]")},
      {"bridge host as number", with(full_file, "\"192.168.1.30\"", "30")},
      {"bridge port beyond 65535", with(full_file, "49015", "65536")},
      {"filter as text", with(full_file, "\"TodayOnlyHere\": true", "\"TodayOnlyHere\": \"true\"")},
      {"filter as number", with(full_file, "\"TodayOnlyHere\": true", "\"TodayOnlyHere\": 1")},
      {"theme as a flag", with(full_file, "\"Theme\": \"dark\"", "\"Theme\": true")},
      {"compact map as a number", with(full_file, "\"CompactMap\": true", "\"CompactMap\": 1")},
      {"notifications as text", with(full_file, "\"Notifications\": false", "\"Notifications\": \"no\"")},
      {"not an object", "[1, 2]"},
      {"null", "null"},
      {"empty", ""},
      {"only a byte-order mark", "\xEF\xBB\xBF"},
      {"mark in the middle", "{\xEF\xBB\xBF}"},
      {"text after the object", std::string(full_file) + " x"},
      {"two objects", std::string(full_file) + std::string(full_file)},
      {"cut short", std::string(full_file.substr(0, full_file.size() / 2))},
      {"comment", "// mine\n" + std::string(full_file)},
      {"not UTF-8", with(full_file, "PM12", "PM\xFF\xFE")},
      {"zero bytes", std::string(64, '\0')},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Even the site address goes back to its default, although it is valid in most of these texts:
    // a file is taken whole or not at all.
    EXPECT_EQ(load_text(c.text), Settings{});
  }
}

// Where the window stood is the one thing a bad value costs alone: the site, the key
// and the plan stay.
TEST_F(SettingsStore, ABadWindowPlaceIsForgottenAlone) {
  struct Case {
    std::string_view name;
    std::string text;
    bool full_kept;
    bool compact_kept;
  };
  // The flags say which of the two places survives. 4000000000 doesn't even fit a signed 32-bit
  // integer, whose maximum is 2147483647. The missing width is cut out together with its comma so
  // that the text stays valid JSON, and "Old" again takes over the members of the replaced object.
  const Case cases[] = {
      {"width of zero", with(full_file, "\"Width\": 1280", "\"Width\": 0"), false, true},
      {"negative height", with(full_file, "\"Height\": 330", "\"Height\": -330"), true, false},
      {"size beyond any screen", with(full_file, "\"Width\": 1280", "\"Width\": 4000000000"), false, true},
      {"place far beyond any screen", with(full_file, "\"X\": -1200", "\"X\": -99999999"), false, true},
      {"fractional place", with(full_file, "\"Y\": 900", "\"Y\": 900.5"), true, false},
      {"place as text", with(full_file, "\"Y\": 40", "\"Y\": \"40\""), false, true},
      {"a place without its width", with(full_file, "\"Width\": 420,", ""), true, false},
      {"place a list", with(full_file, "\"Full\": {", "\"Full\": [], \"Old\": {"), false, true},
      {"window a number", with(full_file, "\"Window\": {", "\"Window\": 7, \"Old\": {"), false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Settings loaded = load_text(c.text);
    Settings expected = full_settings();
    // Only the bad place becomes empty. FullMaximized and CompactView are still expected as the
    // file has them.
    expected.Window.full = c.full_kept ? expected.Window.full : std::nullopt;
    expected.Window.compact = c.compact_kept ? expected.Window.compact : std::nullopt;
    // With a number in place of the window object there is nothing to read the two flags from, so
    // they go back to their defaults as well.
    if (c.name == "window a number") expected.Window = {};
    EXPECT_EQ(loaded, expected);
  }
}

TEST_F(SettingsStore, BinaryAndHugeFilesGiveTheDefaults) {
  // A fixed seed gives the same 64 KiB of noise on every run, so a failure can be repeated.
  std::mt19937 random(7);
  std::string noise(1 << 16, '\0');
  for (auto& ch : noise) ch = static_cast<char>(random());
  EXPECT_EQ(load_text(noise), Settings{});

  // 50 MiB. The first text is also broken JSON, but the second is a valid file with one long
  // unknown string, so there it is the size alone that gets it refused.
  constexpr std::size_t huge = 50u << 20;
  EXPECT_EQ(load_text(std::string(huge, '[')), Settings{});
  EXPECT_EQ(load_text(with(full_file, "{", "{\"Junk\": \"" + std::string(huge, 'x') + "\",")), Settings{});

  // Within the size limit, a deep pile of brackets is still refused cheaply.
  constexpr std::size_t deep = 400'000;
  // 800,000 bytes of balanced brackets. A parser that recurses once per level could run out of
  // stack here, so the depth has to be limited as well as the size. The second text hides the same
  // pile under an unknown key of an otherwise good file.
  EXPECT_EQ(load_text(std::string(deep, '[') + std::string(deep, ']')), Settings{});
  EXPECT_EQ(
      load_text(with(full_file, "{", "{\"Junk\": " + std::string(deep, '[') + std::string(deep, ']') + ",")),
      Settings{});
}

TEST_F(SettingsStore, LargeButSensibleFileIsRead) {
  // The brackets are nearly all inside a string, which also holds an escaped quote. The real
  // nesting is a few levels deep, so a depth check that counted brackets within strings, or took
  // the escaped quote for the end of one, would misjudge this text.
  const std::string nested = "[[[{\"a\": [\"]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]\\\"[[\"]}]]]";
  // The counterpart to the huge files above: some 900 KB under an unknown key is still accepted,
  // and the known fields must all arrive.
  const std::string junk = "\"Junk\": [\"" + std::string(900'000, 'x') + "\", " + nested + "],";
  EXPECT_EQ(load_text(with(full_file, "{", "{" + junk)), full_settings());
}

TEST_F(SettingsStore, NotAFileGivesTheDefaults) {
  // Creates a folder with the name of the settings file, so there is something at the path but
  // nothing to read.
  std::filesystem::create_directories(file);
  EXPECT_EQ(load(), Settings{});
}

TEST_F(SettingsStore, AFileThatCannotBeUsedIsKeptBesideItBeforeTheNextSave) {
  const std::filesystem::path bad = folder.path() / "Pelmora" / "settings.json.bad";
  const std::string kept_notice =
      "The settings file couldn't be read; it was kept as settings.json.bad and the defaults are used.";
  struct Case {
    std::string_view name;
    std::optional<std::string> text;  // nullopt: no file at all
    bool kept;
  };
  // A missing file is not a bad one: it gives the defaults without a notice. An empty file, in
  // contrast, counts as bad and is kept.
  const Case cases[] = {
      {"no file is a first start", std::nullopt, false},
      {"a good file", std::string(full_file), false},
      {"not JSON", "{\"SiteUrl\": ", true},
      {"a field of the wrong type", with(full_file, "49010", "70000"), true},
      {"not UTF-8", "{\"SiteUrl\": \"\xFF\"}", true},
      {"empty", "", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The previous case may have left a saved file here, which would spoil the case without one.
    std::filesystem::remove(file);
    // Written again for every case, so that the checks can tell a copy that was replaced from one
    // that was left alone.
    write_file(bad, "an older bad file");
    if (c.text) write_file(file, *c.text);

    const LoadedSettings loaded = load_settings_keeping_bad(file, protector);
    if (!c.kept) {
      EXPECT_EQ(loaded.notice, std::nullopt);
      EXPECT_EQ(loaded.settings, c.text ? full_settings() : Settings{});
      EXPECT_EQ(read_file(bad), "an older bad file");
      continue;
    }
    EXPECT_EQ(loaded.notice, kept_notice);
    EXPECT_EQ(loaded.settings, Settings{});
    EXPECT_EQ(read_file(bad), *c.text) << "the older one is replaced";
    // This save would otherwise have overwritten the pilot's only copy of the unreadable file. It
    // writes a new settings.json, which then loads normally.
    EXPECT_EQ(save(loaded.settings), std::nullopt);
    EXPECT_EQ(read_file(bad), *c.text) << "the save leaves it alone";
    EXPECT_EQ(load(), Settings{});
  }
}

TEST_F(SettingsStore, AFolderInThePlaceOfTheFileIsNotMovedAside) {
  // A folder can't be read as settings either, but it is not a spoiled settings file: it stays
  // where it is and the pilot gets no notice.
  std::filesystem::create_directories(file);
  const LoadedSettings loaded = load_settings_keeping_bad(file, protector);
  EXPECT_EQ(loaded.settings, Settings{});
  EXPECT_EQ(loaded.notice, std::nullopt);
  EXPECT_TRUE(std::filesystem::is_directory(file));
}

TEST_F(SettingsStore, SimulatorTextMapsToAChoice) {
  struct Case {
    std::string_view stored;
    SimChoice expected;
  };
  // The match is exact, including case and spaces. Unknown text means Auto and leaves the other
  // fields alone, whereas a value that isn't text drops the whole file.
  const Case cases[] = {{"xplane", SimChoice::XPlane}, {"msfs", SimChoice::Msfs},   {"auto", SimChoice::Auto},
                        {"XPlane", SimChoice::Auto},   {"MSFS", SimChoice::Auto},   {"", SimChoice::Auto},
                        {" msfs", SimChoice::Auto},    {"x-plane", SimChoice::Auto}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored);
    // dump() adds the quotes and any escapes, so the stored text can be put into the file as a
    // JSON string.
    const Settings s = load_text(with(full_file, "\"xplane\"", Json(c.stored).dump()));
    EXPECT_EQ(s.Simulator, c.expected);
    EXPECT_EQ(s.SiteUrl, "https://va.test/base");
  }
}

TEST_F(SettingsStore, ProtectedKeyThatCannotBeOpenedIsEmptiedAlone) {
  // Builds a stored key that TestProtector can open: its marker byte, a byte of 1, then each
  // character XORed with its mask, all in Base64 behind the prefix. It has to follow the
  // protector's own layout.
  const auto sealed = [](std::string_view plain) {
    std::vector<std::uint8_t> blob{TestProtector::marker, 1};
    for (char ch : plain) blob.push_back(static_cast<std::uint8_t>(ch) ^ TestProtector::mask);
    return "dpapi:" + base64_encode(blob);
  };
  struct Case {
    std::string_view name;
    std::string stored;
    std::string expected;
  };
  const std::string good = sealed("pk_123");
  // Only the exact prefix "dpapi:" marks a protected key; anything else is a plain key and is
  // taken as it stands, spaces included. The good key has 6 characters, so its blob is 8 bytes and
  // its Base64 ends in one "="; cutting that off makes it invalid.
  const Case cases[] = {
      {"opens", good, "pk_123"},
      {"empty", "", ""},
      {"plain key as is", "pk_plain", "pk_plain"},
      {"plain key keeps its spaces", " pk_plain ", " pk_plain "},
      {"prefix in other case is a plain key", "DPAPI:abc", "DPAPI:abc"},
      {"prefix alone", "dpapi:", ""},
      {"bad Base64", "dpapi:!!!!", ""},
      {"padding left off", good.substr(0, good.find('=')), ""},
      {"URL-safe Base64", "dpapi:VAEq-A==", ""},
      {"sealed elsewhere", "dpapi:" + base64_encode(std::vector<std::uint8_t>{'X', 1, 2, 3}), ""},
      {"not UTF-8 once opened", sealed("\xFF\xFE"), ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Settings s = load_text(with(full_file, "\"plain-key\"", Json(c.stored).dump()));
    EXPECT_EQ(s.ApiKey, c.expected);
    auto others = full_settings();
    // Copies the key that was just checked, so that the comparison covers the remaining fields: a
    // key that can't be opened must not cost the site or the plan.
    others.ApiKey = s.ApiKey;
    EXPECT_EQ(s, others);
  }
  // The same text opened in the first case, so the empty key now comes from the protector's
  // refusal and not from the stored form.
  protector.refuse = true;
  EXPECT_EQ(load_text(with(full_file, "\"plain-key\"", Json(good).dump())).ApiKey, "");
}

TEST_F(SettingsStore, WritesTheExactLayout) {
  Settings s = full_settings();
  // A protected key differs from save to save and could not be compared with fixed text, so the
  // key is left empty; the protector must then not be called at all.
  s.ApiKey = "";
  ASSERT_EQ(save(s), std::nullopt);
  EXPECT_EQ(read_file(file), with(full_file, "\"plain-key\"", "\"\""));
  EXPECT_EQ(protector.protect_calls, 0);
}

TEST_F(SettingsStore, DefaultsWriteNullForAbsentPlanFields) {
  // Plan fields without a value are written as null, but window places without one are left out,
  // so "Full" and "Compact" don't appear.
  ASSERT_EQ(save(Settings{}), std::nullopt);
  EXPECT_EQ(read_file(file), R"({
  "SiteUrl": "https://pelmora-va.example",
  "ApiKey": "",
  "Simulator": "auto",
  "XPlaneHost": "127.0.0.1",
  "XPlanePort": 49000,
  "BridgeHost": "127.0.0.1",
  "BridgePort": 49005,
  "BridgeCode": "",
  "LastPlan": {
    "FlightNumber": "",
    "Departure": "",
    "Arrival": "",
    "Aircraft": "",
    "Cargo": false,
    "Pax": 0,
    "CargoKg": 0,
    "PlannedMinutes": null,
    "AssignmentId": null,
    "FleetId": null
  },
  "TodayOnlyHere": false,
  "Notifications": true,
  "Theme": "system",
  "CompactMap": false,
  "ApiKeyInFile": false,
  "SimBriefUser": "",
  "SimBriefUrl": "https://www.simbrief.com/api/xml.fetcher.php",
  "Window": {
    "CompactView": false,
    "FullMaximized": false
  }
})");
}

TEST_F(SettingsStore, RoundTripsByteForByte) {
  Settings s = full_settings();
  // Quotes, a backslash and letters outside ASCII have to survive JSON escaping in both
  // directions. The tab at the end is there to be trimmed.
  s.SiteUrl = "https://va.test/\"quoted\"\\path/ünïcode\t";
  s.LastPlan.Aircraft = "Boeing 737 \"MAX\" — Ω";
  ASSERT_EQ(save(s), std::nullopt);
  const std::string first = read_file(file);

  const Settings loaded = load();
  Settings expected = s;
  expected.SiteUrl = "https://va.test/\"quoted\"\\path/ünïcode";  // trimmed on save
  EXPECT_EQ(loaded, expected);

  ASSERT_EQ(save(loaded), std::nullopt);
  const std::string second = read_file(file);
  // The protected key changes with every save although the key itself does not, so the two files
  // can't be equal as they are.
  EXPECT_NE(stored_key_of(first), stored_key_of(second));
  // Puts the first protected key into the second file; after that every byte has to match.
  EXPECT_EQ(with(second, stored_key_of(second), stored_key_of(first)), first);
  EXPECT_EQ(load(), expected);
}

// Where no keyring protects the key, the pilot may keep it in a file of its own,
// which only the pilot may read; the settings file never holds it.
TEST_F(SettingsStore, AKeyKeptInAFileOfItsOwnStaysThereAndOutOfTheSettings) {
  Settings s = full_settings();
  // The spaces show that the key is trimmed on its way into its own file, where it stands with a
  // newline after it. Loading takes that newline off again.
  s.ApiKey = " pk_live_secret ";
  s.ApiKeyInFile = true;
  protector.refuse = true;  // no keyring
  ASSERT_EQ(save(s), std::nullopt);
  const std::filesystem::path key_file = folder.path() / "Pelmora" / "api-key";
  EXPECT_EQ(read_file(key_file), "pk_live_secret\n");
  EXPECT_THAT(read_file(file), Not(HasSubstr("pk_live_secret")));
  EXPECT_EQ(stored_key_of(read_file(file)), "");
  // The protector isn't even asked, so the choice of a key file doesn't depend on whether a
  // keyring is there.
  EXPECT_EQ(protector.protect_calls, 0);
#ifndef _WIN32
  // The mask drops bits such as set-user-ID and leaves the nine access bits, which must be exactly
  // 0600.
  EXPECT_EQ(std::filesystem::status(key_file).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
#endif
  EXPECT_EQ(load().ApiKey, "pk_live_secret");
  EXPECT_TRUE(load().ApiKeyInFile);

  // Changed their mind: the file goes, the key is protected in the settings again.
  protector.refuse = false;
  s.ApiKeyInFile = false;
  ASSERT_EQ(save(s), std::nullopt);
  // A file left behind would keep a readable copy of the key on disk after the pilot had chosen
  // protection.
  EXPECT_FALSE(std::filesystem::exists(key_file));
  EXPECT_THAT(stored_key_of(read_file(file)), StartsWith("dpapi:"));
  EXPECT_EQ(load().ApiKey, "pk_live_secret");
}

TEST_F(SettingsStore, AKeyFileThatCannotBeUsedGivesAnEmptyKeyAndTheRestOfTheSettings) {
  Settings s = full_settings();
  s.ApiKeyInFile = true;
  const std::filesystem::path key_file = folder.path() / "Pelmora" / "api-key";
  struct Case {
    std::string_view name;
    // Run after a good save, so the settings ask for a key file that has just become unusable.
    std::function<void()> spoil;
  };
  const Case cases[] = {
      {"gone", [&] { std::filesystem::remove(key_file); }},
      {"not UTF-8", [&] { write_file(key_file, "pk\xFF\xFE"); }},
      {"far too long for a key", [&] { write_file(key_file, std::string(1 << 20, 'k')); }},
      {"a folder",
       [&] {
         std::filesystem::remove(key_file);
         std::filesystem::create_directory(key_file);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Clears what the previous case left, whether file or folder, so that each save writes a fresh
    // key file.
    std::filesystem::remove_all(key_file);
    ASSERT_EQ(save(s), std::nullopt);
    c.spoil();
    const Settings loaded = load();
    EXPECT_EQ(loaded.ApiKey, "");
    EXPECT_EQ(loaded.SiteUrl, s.SiteUrl);
    // The choice itself is kept, so a damaged key file does not switch the pilot back to the
    // keyring.
    EXPECT_TRUE(loaded.ApiKeyInFile);
  }
}

TEST_F(SettingsStore, KeyIsNeverWrittenInTheClear) {
  Settings s = full_settings();
  s.ApiKey = "  pk_live_secret \n";
  ASSERT_EQ(save(s), std::nullopt);
  std::string text = read_file(file);
  EXPECT_THAT(stored_key_of(text), StartsWith("dpapi:"));
  EXPECT_THAT(text, Not(HasSubstr("pk_live_secret")));
  EXPECT_EQ(load().ApiKey, "pk_live_secret");  // trimmed before protecting

  // With the keyring gone the key is dropped and not written as plain text. The save still
  // succeeds and stores the other settings, so the pilot would have to enter the key again.
  protector.refuse = true;
  ASSERT_EQ(save(s), std::nullopt);  // no message when protection fails
  text = read_file(file);
  EXPECT_EQ(stored_key_of(text), "");
  EXPECT_THAT(text, Not(HasSubstr("pk_live_secret")));
  EXPECT_EQ(load().SiteUrl, s.SiteUrl);
}

TEST_F(SettingsStore, EmptyOrBlankKeyIsWrittenEmptyWithoutProtecting) {
  // Trimming comes before the check for an empty key, so spaces, tabs and newlines alone count as
  // no key and nothing is protected.
  for (std::string_view key : {"", "   ", "\t\n"}) {
    Settings s;
    s.ApiKey = key;
    ASSERT_EQ(save(s), std::nullopt);
    EXPECT_EQ(stored_key_of(read_file(file)), "");
  }
  EXPECT_EQ(protector.protect_calls, 0);
}

TEST_F(SettingsStore, PlainKeyFromTheFileIsProtectedAtTheNextSave) {
  // A key typed into the file by hand is accepted as it is. The next save replaces it with its
  // protected form, and what is loaded stays the same.
  const Settings s = load_text(full_file);
  EXPECT_EQ(s.ApiKey, "plain-key");
  ASSERT_EQ(save(s), std::nullopt);
  const std::string text = read_file(file);
  EXPECT_THAT(stored_key_of(text), StartsWith("dpapi:"));
  EXPECT_THAT(text, Not(HasSubstr("plain-key")));
  EXPECT_EQ(load(), full_settings());
}

TEST_F(SettingsStore, UnknownKeysAreLostAtTheNextSave) {
  // The unknown key doesn't disturb loading, but a save writes the file from the Settings struct
  // alone, which has no place for it.
  const Settings s = load_text(with(full_file, "{", "{\"Colours\": \"dark\","));
  ASSERT_EQ(save(s), std::nullopt);
  EXPECT_THAT(read_file(file), Not(HasSubstr("Colours")));
}

TEST_F(SettingsStore, TrimsAddressAndHostAndKeepsABlankHostBlank) {
  struct Case {
    std::string_view host;
    std::string_view stored;
  };
  const Case cases[] = {{"", ""}, {"  \t", ""}, {" 10.0.0.2 ", "10.0.0.2"}, {"xp-pc", "xp-pc"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.host);
    Settings s;
    s.SiteUrl = "  https://va.test \n";
    s.XPlaneHost = c.host;
    ASSERT_EQ(save(s), std::nullopt);
    const Json stored = Json::parse(read_file(file));
    EXPECT_EQ(stored["XPlaneHost"], c.stored);
    EXPECT_EQ(stored["SiteUrl"], "https://va.test");
  }
}

TEST_F(SettingsStore, SimulatorIsWrittenAsItsKey) {
  // The written words must be ones the loader knows. A mismatch would go unnoticed in use, since
  // unknown text loads as Auto without an error.
  for (auto [choice, key] : {std::pair{SimChoice::Auto, "auto"}, std::pair{SimChoice::Msfs, "msfs"},
                             std::pair{SimChoice::XPlane, "xplane"}}) {
    Settings s;
    s.Simulator = choice;
    ASSERT_EQ(save(s), std::nullopt);
    EXPECT_EQ(Json::parse(read_file(file))["Simulator"], key);
    EXPECT_EQ(load().Simulator, choice);
  }
}

TEST_F(SettingsStore, TwoSavesWriteDifferentKeysThatBothLoad) {
  Settings s;
  s.ApiKey = "pk_twice";
  ASSERT_EQ(save(s), std::nullopt);
  const std::string first = stored_key_of(read_file(file));
  EXPECT_EQ(load().ApiKey, "pk_twice");
  ASSERT_EQ(save(s), std::nullopt);
  const std::string second = stored_key_of(read_file(file));
  EXPECT_EQ(load().ApiKey, "pk_twice");
  // The protected texts differ for the same key, so a change in the stored text doesn't mean that
  // the key has changed.
  EXPECT_NE(first, second);
}

TEST_F(SettingsStore, CreatesMissingFolders) {
  // None of the three folders above the file exists yet; the save has to create the whole chain.
  file = folder.path() / "a" / "b" / "Pelmora" / "settings.json";
  ASSERT_EQ(save(full_settings()), std::nullopt);
  EXPECT_EQ(load(), full_settings());
}

TEST_F(SettingsStore, ReportsWhatStoppedTheSaveAndTriesAgainNextTime) {
  // A file where the folder should be.
  write_file(folder.path() / "blocked", "x");
  // A regular file stands where a folder would have to be created. The start of the message is
  // checked everywhere, the system's own wording only outside Windows.
  file = folder.path() / "blocked" / "Pelmora" / "settings.json";
  EXPECT_THAT(save(full_settings()), ::testing::Optional(::testing::StartsWith("Couldn't save settings: ")));
#ifndef _WIN32
  EXPECT_EQ(save(full_settings()), "Couldn't save settings: Not a directory");
#endif

  // A folder where the file should be.
  file = folder.path() / "Pelmora" / "settings.json";
  // The folder holds another one, so it isn't empty and can't simply be replaced by the new
  // settings file.
  std::filesystem::create_directories(file / "inside");
  EXPECT_THAT(save(full_settings()), ::testing::Optional(::testing::StartsWith("Couldn't save settings: ")));
#ifndef _WIN32
  EXPECT_EQ(save(full_settings()), "Couldn't save settings: Is a directory");
#endif

  // With the obstacle gone the same call succeeds, so a failed save leaves nothing behind that
  // blocks the next one.
  std::filesystem::remove_all(file);
  EXPECT_EQ(save(full_settings()), std::nullopt);
  EXPECT_EQ(load(), full_settings());
}

#ifndef _WIN32
// A file size limit stands in for a full disk; Windows has no such limit.
TEST_F(SettingsStore, FullDiskKeepsTheOldFile) {
  ASSERT_EQ(save(full_settings()), std::nullopt);
  // Taken before the failing save, which runs in a child process: EXPECT_EXIT forks, so the size
  // limit ends with the child, and the child reports through its exit code whether the message was
  // the expected one.
  const std::string before = read_file(file);

  // The size limit makes every write past 100 bytes fail as a full disk would.
  EXPECT_EXIT(std::exit(save_with_tiny_disk() == "Couldn't save settings: File too large" ? 0 : 1),
              ::testing::ExitedWithCode(0), "");

  // The old contents survive because the new text goes to a temporary file first; writing straight
  // into settings.json would have destroyed them before the error showed up.
  EXPECT_EQ(read_file(file), before);
  const auto entries = std::distance(std::filesystem::directory_iterator(file.parent_path()), {});
  EXPECT_EQ(entries, 1) << "the temporary file is removed";
}
#endif

TEST_F(SettingsStore, LeftoverTemporaryFileIsHarmless) {
  ASSERT_EQ(save(full_settings()), std::nullopt);
  // Looks like the remains of a save that was cut off: half a JSON text beside the real file.
  // Loading must not pick it up, and the next save must work in spite of it.
  write_file(file.string() + ".a1b2c3", "{\"SiteUrl\": \"half wri");
  EXPECT_EQ(load(), full_settings());
  ASSERT_EQ(save(Settings{}), std::nullopt);
  EXPECT_EQ(load(), Settings{});
}

}  // namespace
}  // namespace pelmora
