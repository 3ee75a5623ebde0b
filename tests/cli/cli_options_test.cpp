#include "cli_options.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <string_view>

#include "sim/sim_table.hpp"

namespace pelmora {
namespace {

std::optional<CliOptions> read(std::vector<std::string> args) {
  return read_cli_options(args);
}

const std::vector<std::string> required = {
    "--site", "https://va.example", "--key", "k", "--dep", "egll", "--arr", "lfpg"};

std::vector<std::string> with(std::vector<std::string> extra) {
  auto args = required;
  args.insert(args.end(), extra.begin(), extra.end());
  return args;
}

TEST(CliOptions, DefaultsAndUpperCasing) {
  auto o = read(required);
  ASSERT_TRUE(o);
  EXPECT_EQ(o->site, "https://va.example");
  EXPECT_EQ(o->key, "k");
  EXPECT_EQ(o->plan.Departure, "EGLL");
  EXPECT_EQ(o->plan.Arrival, "LFPG");
  EXPECT_EQ(o->plan.Aircraft, "Unknown aircraft");
  EXPECT_FALSE(o->plan.Cargo);
  EXPECT_EQ(o->plan.Pax, 0);
  EXPECT_EQ(o->plan.PlannedMinutes, std::nullopt);
  EXPECT_EQ(o->plan.FlightNumber, "");
  EXPECT_EQ(o->sim_key, "xplane");
  EXPECT_EQ(o->xplane_host, "") << "this computer, or an X-Plane found by its beacon";
  EXPECT_EQ(o->xplane_port, 49000);
  EXPECT_EQ(read({"--site", "s", "--key", "k", "--dep",
                  "stra\xC3\x9F"
                  "e",
                  "--arr", "x"})
                ->plan.Departure,
            "STRASSE");
}

TEST(CliOptions, RequiredOptions) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    bool ok;
  };
  const Case cases[] = {
      {"all four", required, true},
      {"empty values count as given", {"--site", "--key", "--dep", "--arr"}, true},
      {"site missing", {"--key", "k", "--dep", "a", "--arr", "b"}, false},
      {"nothing", {}, false},
      {"a value is not a name", {"--site", "--key", "--dep", "--arr", "x", "site"}, true},
      {"key file instead of key", {"--site", "s", "--key-file", "k.txt", "--dep", "a", "--arr", "b"}, true},
      {"neither key nor key file", {"--site", "s", "--dep", "a", "--arr", "b"}, false},
      {"resume needs no plan", {"--site", "s", "--key", "k", "--resume"}, true},
      {"resume with a value", {"--site", "s", "--key-file", "k.txt", "--resume", "yes"}, true},
      {"resume still needs the site", {"--key", "k", "--resume"}, false},
      {"resume still needs a key", {"--site", "s", "--resume", "--sim", "msfs"}, false},
      {"simbrief needs no route", {"--site", "s", "--key", "k", "--simbrief", "nwv_demo"}, true},
      {"simbrief still needs a key", {"--site", "s", "--simbrief", "nwv_demo"}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(read(c.args).has_value(), c.ok);
  }
}

// What is typed wins over the OFP; the rest of the plan comes from it.
TEST(CliOptions, SimbriefFillsWhatIsNotTyped) {
  const std::vector<std::string> base = {"--site", "s", "--key", "k", "--simbrief", "4512773"};
  struct Case {
    const char* name;
    std::vector<std::string> extra;
    OfpFields taken;
  };
  const Case cases[] = {
      {"nothing typed", {}, {}},
      {"a route", {"--dep", "egll", "--arr", "egkk"}, {.departure = false, .arrival = false}},
      {"the arrival", {"--arr", "egkk"}, {.arrival = false}},
      {"a flight number and an aircraft",
       {"--flight", "X1", "--aircraft", "C172"},
       {.flight_number = false, .aircraft = false}},
      {"cargo", {"--cargo", "500"}, {.load = false}},
      {"passengers and minutes", {"--pax", "4", "--minutes", "80"}, {.load = false, .minutes = false}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto args = base;
    args.insert(args.end(), c.extra.begin(), c.extra.end());
    const auto o = read(args);
    ASSERT_TRUE(o);
    EXPECT_EQ(o->simbrief_user, "4512773");
    EXPECT_EQ(o->simbrief_url, default_simbrief_url);
    const OfpFields& f = o->from_ofp;
    EXPECT_EQ((std::vector<bool>{f.flight_number, f.departure, f.arrival, f.aircraft, f.load, f.minutes}),
              (std::vector<bool>{c.taken.flight_number, c.taken.departure, c.taken.arrival, c.taken.aircraft,
                                 c.taken.load, c.taken.minutes}));
  }
  auto pointed = base;
  pointed.insert(pointed.end(), {"--simbrief-url", "http://127.0.0.1:9/api/xml.fetcher.php"});
  EXPECT_EQ(read(pointed)->simbrief_url, "http://127.0.0.1:9/api/xml.fetcher.php");
  EXPECT_EQ(read(with({}))->simbrief_user, std::nullopt);
  EXPECT_EQ(read({"--site", "s", "--key", "k", "--resume", "--simbrief", "x"})->simbrief_user, std::nullopt)
      << "a resumed flight has its plan already";
}

TEST(CliOptions, KeyOrKeyFile) {
  auto from_file = read({"--site", "s", "--key-file", "key.txt", "--dep", "a", "--arr", "b"});
  ASSERT_TRUE(from_file);
  EXPECT_EQ(from_file->key_file, "key.txt");
  EXPECT_EQ(from_file->key, "");
  EXPECT_FALSE(from_file->key_twice);

  auto plain = read(required);
  EXPECT_EQ(plain->key_file, std::nullopt);
  EXPECT_FALSE(plain->key_twice);

  auto both = read(with({"--key-file", "key.txt"}));
  ASSERT_TRUE(both);
  EXPECT_TRUE(both->key_twice);
  EXPECT_TRUE(read({"--site", "s", "--key", "--key-file", "--dep", "a", "--arr", "b"})->key_twice);
}

TEST(CliOptions, ValueReadingRules) {
  struct Case {
    const char* name;
    std::vector<std::string> extra;
    std::function<void(const CliOptions&)> check;
  };
  const Case cases[] = {
      {"aircraft followed by an option is empty",
       {"--aircraft", "--pax", "3"},
       [](const CliOptions& o) {
         EXPECT_EQ(o.plan.Aircraft, "");
         EXPECT_EQ(o.plan.Pax, 3);
       }},
      {"a one-character value is always a value",
       {"--flight", "-"},
       [](const CliOptions& o) { EXPECT_EQ(o.plan.FlightNumber, "-"); }},
      {"a negative number is a value",
       {"--pax", "-5"},
       [](const CliOptions& o) { EXPECT_EQ(o.plan.Pax, -5); }},
      {"repeated options keep the last",
       {"--pax", "3", "--pax", "7"},
       [](const CliOptions& o) { EXPECT_EQ(o.plan.Pax, 7); }},
      {"unknown arguments are ignored",
       {"stray", "--colour", "red", "--pax", "9"},
       [](const CliOptions& o) { EXPECT_EQ(o.plan.Pax, 9); }},
      {"cargo directly before pax is a cargo flight of 0 kg",
       {"--cargo", "--pax", "10"},
       [](const CliOptions& o) {
         EXPECT_TRUE(o.plan.Cargo);
         EXPECT_EQ(o.plan.CargoKg, 0);
         EXPECT_EQ(o.plan.Pax, 10);
       }},
      {"cargo with kilograms",
       {"--cargo", "+5000"},
       [](const CliOptions& o) {
         EXPECT_TRUE(o.plan.Cargo);
         EXPECT_EQ(o.plan.CargoKg, 5000);
       }},
      {"pax not an integer counts as 0",
       {"--pax", "12a"},
       [](const CliOptions& o) { EXPECT_EQ(o.plan.Pax, 0); }},
      {"minutes", {"--minutes", "95"}, [](const CliOptions& o) { EXPECT_EQ(o.plan.PlannedMinutes, 95); }},
      {"minutes not an integer gives none",
       {"--minutes", " 95"},
       [](const CliOptions& o) { EXPECT_EQ(o.plan.PlannedMinutes, std::nullopt); }},
      {"port out of range",
       {"--xplane-port", "70000"},
       [](const CliOptions& o) { EXPECT_EQ(o.xplane_port, 49000); }},
      {"port in letters",
       {"--xplane-port", "abc"},
       [](const CliOptions& o) { EXPECT_EQ(o.xplane_port, 49000); }},
      {"port with plus",
       {"--xplane-port", "+49001"},
       [](const CliOptions& o) { EXPECT_EQ(o.xplane_port, 49001); }},
      {"sim in capitals stays as typed",
       {"--sim", "AUTO"},
       [](const CliOptions& o) { EXPECT_EQ(o.sim_key, "AUTO"); }},
      {"sim without a value", {"--sim"}, [](const CliOptions& o) { EXPECT_EQ(o.sim_key, ""); }},
      {"host",
       {"--xplane-host", "simpc.local"},
       [](const CliOptions& o) { EXPECT_EQ(o.xplane_host, "simpc.local"); }},
      {"the bridge",
       {"--sim", "msfs-bridge", "--bridge-host", "192.0.2.5", "--bridge-port", "49100", "--bridge-code",
        "K7QM-3XPD"},
       [](const CliOptions& o) {
         EXPECT_EQ(o.sim_key, "msfs-bridge");
         EXPECT_EQ(o.bridge_host, "192.0.2.5");
         EXPECT_EQ(o.bridge_port, 49100);
         EXPECT_EQ(o.bridge_code, "K7QM-3XPD");
       }},
      {"the bridge on its own port and this computer by default",
       {"--sim", "msfs-bridge"},
       [](const CliOptions& o) {
         EXPECT_EQ(o.bridge_host, "127.0.0.1");
         EXPECT_EQ(o.bridge_port, 49005);
         EXPECT_EQ(o.bridge_code, "") << "no code on this computer";
       }},
      {"bridge port out of range",
       {"--bridge-port", "65536"},
       [](const CliOptions& o) { EXPECT_EQ(o.bridge_port, 49005); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto o = read(with(c.extra));
    ASSERT_TRUE(o);
    c.check(*o);
  }
}

TEST(CliOptions, ResumeKeepsTheLinkSettingsAndMakesNoPlan) {
  auto o = read({"--site", "s", "--key", "k", "--resume", "--sim", "msfs", "--xplane-port", "49010"});
  ASSERT_TRUE(o);
  EXPECT_TRUE(o->resume);
  EXPECT_EQ(o->sim_key, "msfs");
  EXPECT_EQ(o->xplane_port, 49010);
  EXPECT_EQ(o->plan.Departure, "");
  EXPECT_EQ(o->plan.Arrival, "");
  EXPECT_FALSE(read(required)->resume);
}

TEST(CliOptions, HelpAndVersionAreFoundAnywhereOnTheLine) {
  struct Case {
    std::string_view name;
    std::vector<std::string> args;
    CliInfo info;
  };
  const Case cases[] = {
      {"nothing", {}, CliInfo::none},
      {"a flight", required, CliInfo::none},
      {"help alone", {"--help"}, CliInfo::help},
      {"version alone", {"--version"}, CliInfo::version},
      {"after a flight's options", with({"--version"}), CliInfo::version},
      {"where a value would be", {"--site", "--help", "--key", "k"}, CliInfo::help},
      {"help wins", {"--version", "--help"}, CliInfo::help},
      {"a value that only looks alike", {"--aircraft", "version", "--flight", "help"}, CliInfo::none},
      {"one dash", {"-version", "-help"}, CliInfo::none},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(requested_info(c.args), c.info);
  }
}

TEST(CliOptions, ExportNeedsAFlightAFormatAndAFileButNoSite) {
  struct Case {
    std::string_view name;
    std::vector<std::string> args;
    std::optional<std::int32_t> flight_id;  // nullopt: the usage
    TrackFormat format = TrackFormat::Gpx;
  };
  const Case cases[] = {
      {"gpx", {"--export", "1201", "--format", "gpx", "--out", "f.gpx"}, 1201, TrackFormat::Gpx},
      {"kml, in another order", {"--out", "f.kml", "--format", "kml", "--export", "7"}, 7, TrackFormat::Kml},
      {"site options are not needed but do no harm",
       {"--site", "s", "--key", "k", "--export", "3", "--format", "kml", "--out", "x"},
       3,
       TrackFormat::Kml},
      {"no flight number", {"--export", "--format", "gpx", "--out", "f.gpx"}, std::nullopt},
      {"a flight number of text", {"--export", "one", "--format", "gpx", "--out", "f.gpx"}, std::nullopt},
      {"flight zero", {"--export", "0", "--format", "gpx", "--out", "f.gpx"}, std::nullopt},
      {"a negative flight", {"--export", "-4", "--format", "gpx", "--out", "f.gpx"}, std::nullopt},
      {"an unknown format", {"--export", "5", "--format", "kmz", "--out", "f.kmz"}, std::nullopt},
      {"upper-case format", {"--export", "5", "--format", "GPX", "--out", "f.gpx"}, std::nullopt},
      {"no format", {"--export", "5", "--out", "f.gpx"}, std::nullopt},
      {"no file", {"--export", "5", "--format", "gpx"}, std::nullopt},
      {"an empty file name", {"--export", "5", "--format", "gpx", "--out"}, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto o = read(c.args);
    ASSERT_EQ(o.has_value(), c.flight_id.has_value());
    if (!o) continue;
    ASSERT_TRUE(o->export_track);
    EXPECT_EQ(o->export_track->flight_id, *c.flight_id);
    EXPECT_EQ(o->export_track->format, c.format);
  }
  EXPECT_FALSE(read(required)->export_track);
}

// The last line tells how to keep the key out of the process list.
TEST(CliOptions, UsageEndsWithTheExportLineAndTheKeyFile) {
  EXPECT_TRUE(
      cli_usage.ends_with("\n       pelmora-cli --export FLIGHT_ID --format gpx|kml --out FILE\n"
                          "--key-file FILE instead of --key API_KEY reads the key from the file's first "
                          "line, out of the process list."));
}

// A simulator of the table is offered on both usage lines, or by the line of
// --help that follows them when it came after the usage was settled.
TEST(CliOptions, UsageOffersEverySimulatorKey) {
  constexpr std::string_view opening = "[--sim ";
  std::string keys;
  std::vector<std::string_view> later;
  for (const SimDescriptor& sim : sim_table()) {
    const std::string with = keys.empty() ? std::string(sim.key) : keys + '|' + std::string(sim.key);
    if (later.empty() && cli_usage.find(std::string(opening) + with) != std::string_view::npos) {
      keys = with;
    } else {
      later.push_back(sim.key);
    }
  }
  int lines = 0;
  for (auto start = cli_usage.find(opening); start != std::string_view::npos;
       start = cli_usage.find(opening, start + 1)) {
    const auto words_start = start + opening.size();
    EXPECT_EQ(cli_usage.substr(words_start, cli_usage.find(']', words_start) - words_start), keys);
    ++lines;
  }
  EXPECT_EQ(lines, 2);
  for (const std::string_view key : later) {
    SCOPED_TRACE(key);
    EXPECT_NE(cli_more_simulators.find("--sim " + std::string(key) + " "), std::string_view::npos);
  }
}

TEST(CliOptions, IntegerRules) {
  struct Case {
    const char* text;
    std::optional<std::int32_t> i32;
    std::optional<std::uint16_t> u16;
  };
  const Case cases[] = {
      {"0", 0, 0},
      {"+7", 7, 7},
      {"-7", -7, std::nullopt},
      {"-0", 0, std::nullopt},
      {"65535", 65535, 65535},
      {"65536", 65536, std::nullopt},
      {"2147483647", 2147483647, std::nullopt},
      {"2147483648", std::nullopt, std::nullopt},
      {"-2147483648", std::numeric_limits<std::int32_t>::min(), std::nullopt},
      {"-2147483649", std::nullopt, std::nullopt},
      {"99999999999999999999999", std::nullopt, std::nullopt},
      {"+", std::nullopt, std::nullopt},
      {"", std::nullopt, std::nullopt},
      {" 5", std::nullopt, std::nullopt},
      {"5 ", std::nullopt, std::nullopt},
      {"0x10", std::nullopt, std::nullopt},
      {"1e3", std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(parse_i32(c.text), c.i32);
    EXPECT_EQ(parse_u16(c.text), c.u16);
  }
}

}  // namespace
}  // namespace pelmora
