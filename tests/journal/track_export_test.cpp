// Exported tracks as other programs read them: GPSBabel finds every point with its
// time and height, xmllint finds the XML well-formed, whatever the texts hold.
#include "journal/track_export.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "support/temp_folder.hpp"
#include "support/track_readers.hpp"

namespace pelmora {
namespace {

using test_support::gpsbabel_read;
using test_support::ReadRecord;

Position point(std::int64_t t, double lat, double lon, std::int32_t alt_ft) {
  Position p;
  p.t = t;
  p.lat = lat;
  p.lon = lon;
  p.alt_ft = alt_ft;
  p.phase = "climb";
  return p;
}

// A short flight whose texts need escaping, with one point the link had no
// position for, and both airports known.
LogbookFlight sample_flight() {
  LogbookFlight f;
  f.entry.flight_id = 77;
  f.entry.flight_number = "A&B <7> \"x\" 'y'\x01";
  f.entry.departure = "EGLL";
  f.entry.arrival = "EG<W>U";
  f.entry.landing_fpm = -212;
  f.entry.landing_g = 1.24;
  f.entry.landing_pitch = 5.2;
  f.track = {
      point(1'765'000'000, 51.4700000, -0.4614000, 83),
      point(1'765'000'030, 51.4811234, -0.4419876, 1500),
      point(1'765'000'040, std::numeric_limits<double>::quiet_NaN(), -0.43, 2000),
      point(1'765'000'060, 51.5123456, -0.4012345, -120),
      point(1'765'003'599, 51.8750000, -0.3680000, 37000),
  };
  f.airports.departure = RouteAirport{"EGLL", 51.4775, -0.461389};
  f.airports.arrival = RouteAirport{"EG<W>U", 51.874722, -0.368333};
  return f;
}

struct Expected {
  double lat, lon, ele_m;
  std::string date, time;
};

// The points with a position, as GPSBabel prints them.
std::vector<Expected> expected_points() {
  return {
      {51.47, -0.4614, 83 * 0.3048, "2025/12/06", "05:46:40"},
      {51.4811234, -0.4419876, 1500 * 0.3048, "2025/12/06", "05:47:10"},
      {51.5123456, -0.4012345, -120 * 0.3048, "2025/12/06", "05:47:40"},
      {51.875, -0.368, 37000 * 0.3048, "2025/12/06", "06:46:39"},
  };
}

TEST(TrackExport, BothFormatsReadBackWithEveryPointsTimeAndHeight) {
  struct Case {
    std::string_view name;
    TrackFormat format;
    std::string_view reader;
  };
  const Case cases[] = {{"GPX", TrackFormat::Gpx, "gpx"}, {"KML", TrackFormat::Kml, "kml"}};
  ASSERT_TRUE(test_support::program_on_path("gpsbabel")) << "gpsbabel is needed (scripts/install-deps.sh)";
  ASSERT_TRUE(test_support::program_on_path("xmllint")) << "xmllint is needed (scripts/install-deps.sh)";
  TempFolder folder("pelmora-export-");
  const LogbookFlight flight = sample_flight();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto file = folder.path() / ("flight." + std::string(c.reader));
    ASSERT_EQ(export_track(flight, c.format, file), std::nullopt);

    const auto lint = test_support::run_tool("xmllint", {"--noout", file.string()});
    EXPECT_EQ(lint.status, 0);
    EXPECT_TRUE(lint.err.empty()) << testing::PrintToString(lint.err);

    // The landing as the logbook and the report have it.
    EXPECT_NE(track_document(flight, c.format).find("Landing 212 fpm, 1.24 G, pitch 5.2°"),
              std::string::npos);

    const auto tracks = gpsbabel_read(file, c.reader, "-t");
    ASSERT_TRUE(tracks);
    // A KML line carries no times; the timed points are the track.
    std::vector<ReadRecord> timed;
    for (const ReadRecord& r : *tracks)
      if (!r.time.empty()) timed.push_back(r);
    const auto expected = expected_points();
    ASSERT_EQ(timed.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
      SCOPED_TRACE("point " + std::to_string(i));
      EXPECT_NEAR(timed[i].lat, expected[i].lat, 1e-6);
      EXPECT_NEAR(timed[i].lon, expected[i].lon, 1e-6);
      ASSERT_TRUE(timed[i].ele_m);
      EXPECT_NEAR(*timed[i].ele_m, expected[i].ele_m, 0.06);
      EXPECT_EQ(timed[i].date, expected[i].date);
      EXPECT_EQ(timed[i].time, expected[i].time);
    }

    const auto waypoints = gpsbabel_read(file, c.reader, "-w");
    ASSERT_TRUE(waypoints);
    ASSERT_EQ(waypoints->size(), 2u);
    EXPECT_EQ((*waypoints)[0].name, "EGLL");
    EXPECT_NEAR((*waypoints)[0].lat, 51.4775, 1e-6);
    EXPECT_EQ((*waypoints)[1].name, "EG<W>U");
    EXPECT_NEAR((*waypoints)[1].lon, -0.368333, 1e-6);
  }
}

// Whatever bytes the site sent as names, the file is XML that every reader takes,
// with each thing XML can't carry shown as U+FFFD.
TEST(TrackExport, HostileNamesStayWellFormed) {
  struct Case {
    std::string_view name;
    std::string text;
    std::string shown;
  };
  const std::string fffd = "\xEF\xBF\xBD";
  const Case cases[] = {
      {"bytes that are no UTF-8", "EG\xFF\xFEW", "EG" + fffd + fffd + "W"},
      {"a sequence cut short", "EGW\xE2\x82", "EGW" + fffd},
      {"the non-characters U+FFFE and U+FFFF", "EG\xEF\xBF\xBE\xEF\xBF\xBFW", "EG" + fffd + fffd + "W"},
      {"an encoded surrogate", "EG\xED\xA0\x80W", "EG" + fffd + fffd + fffd + "W"},
      {"an overlong slash", "EG\xC0\xAFW", "EG" + fffd + fffd + "W"},
      {"controls and a zero byte", std::string("EG\x01\x1B\0W", 6), "EG" + fffd + fffd + fffd + "W"},
      {"letters from elsewhere stay", "Zürich–Genève 東京", "Zürich–Genève 東京"},
  };
  ASSERT_TRUE(test_support::program_on_path("gpsbabel")) << "gpsbabel is needed (scripts/install-deps.sh)";
  TempFolder folder("pelmora-export-");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LogbookFlight flight = sample_flight();
    flight.entry.flight_number = c.text;
    flight.airports.arrival->icao = c.text;
    for (const auto& [format, reader] :
         {std::pair{TrackFormat::Gpx, "gpx"}, std::pair{TrackFormat::Kml, "kml"}}) {
      SCOPED_TRACE(reader);
      const auto file = folder.path() / ("hostile." + std::string(reader));
      ASSERT_EQ(export_track(flight, format, file), std::nullopt);
      const auto lint = test_support::run_tool("xmllint", {"--noout", file.string()});
      EXPECT_EQ(lint.status, 0);
      EXPECT_TRUE(lint.err.empty()) << testing::PrintToString(lint.err);
      const auto waypoints = gpsbabel_read(file, reader, "-w");
      ASSERT_TRUE(waypoints);
      ASSERT_EQ(waypoints->size(), 2u);
      EXPECT_EQ((*waypoints)[1].name, c.shown);
      const auto tracks = gpsbabel_read(file, reader, "-t");
      ASSERT_TRUE(tracks);
      EXPECT_FALSE(tracks->empty());
    }
  }
}

// A flight planned on SimBrief carries its route as planned (across 180°, with a
// fix whose name needs escaping), its alternate, and the plan held against the flight.
TEST(TrackExport, ThePlannedRouteAndTheComparisonGoAlong) {
  ASSERT_TRUE(test_support::program_on_path("gpsbabel")) << "gpsbabel is needed (scripts/install-deps.sh)";
  LogbookFlight flight = sample_flight();
  Ofp ofp;
  ofp.id = "171094002";
  ofp.origin = {"RJTT", OfpPlace{35.552258, 139.779694}};
  ofp.destination = {"KLAX", OfpPlace{33.942536, -118.408075}};
  ofp.alternate = OfpAirport{"KONT", OfpPlace{34.056, -117.601194}};
  ofp.block_minutes = 60.0;
  ofp.cruise_ft = 35000.0;
  ofp.route = {{"47N180E", {47.2, 179.6}}, {"<47N172W>", {47.0, -172.0}}, {"KLAX", {33.942536, -118.408075}}};
  flight.ofp = ofp;
  flight.entry.block_off = 1'765'000'000;
  flight.entry.block_on = 1'765'003'599;
  TempFolder folder("pelmora-export-");
  for (const auto& [format, reader] :
       {std::pair{TrackFormat::Gpx, "gpx"}, std::pair{TrackFormat::Kml, "kml"}}) {
    SCOPED_TRACE(reader);
    const auto file = folder.path() / ("planned." + std::string(reader));
    ASSERT_EQ(export_track(flight, format, file), std::nullopt);
    const auto lint = test_support::run_tool("xmllint", {"--noout", file.string()});
    EXPECT_EQ(lint.status, 0);
    EXPECT_TRUE(lint.err.empty()) << testing::PrintToString(lint.err);
    const std::string text = track_document(flight, format);
    EXPECT_NE(text.find("Planned against flown, SimBrief OFP 171094002:"), std::string::npos);
    EXPECT_NE(text.find("Block time       1:00       1:00       0 min"), std::string::npos) << text;
    EXPECT_NE(text.find("Cruise      35,000 ft  37,000 ft   +2,000 ft"), std::string::npos);
    const auto waypoints = gpsbabel_read(file, reader, "-w");
    ASSERT_TRUE(waypoints);
    ASSERT_EQ(waypoints->size(), 3u);
    EXPECT_EQ((*waypoints)[2].name, "KONT");
  }
  const auto route = gpsbabel_read(folder.path() / "planned.gpx", "gpx", "-r");
  ASSERT_TRUE(route);
  ASSERT_EQ(route->size(), 4u) << "the departure, then the navlog's fixes";
  EXPECT_EQ((*route)[0].name, "RJTT");
  EXPECT_NEAR((*route)[1].lon, 179.6, 1e-6);
  EXPECT_EQ((*route)[2].name, "<47N172W>");
  EXPECT_NEAR((*route)[2].lon, -172.0, 1e-6);
  EXPECT_EQ((*route)[3].name, "KLAX");
}

TEST(TrackExport, UnknownAirportsAreLeftOut) {
  LogbookFlight flight = sample_flight();
  flight.airports = {};
  for (TrackFormat format : {TrackFormat::Gpx, TrackFormat::Kml}) {
    const std::string text = track_document(flight, format);
    EXPECT_EQ(text.find("<wpt"), std::string::npos);
    EXPECT_EQ(text.find("<Point>"), std::string::npos);
  }
}

TEST(TrackExport, AFailedWriteLeavesTheOldFile) {
  TempFolder folder("pelmora-export-");
  const auto file = folder.path() / "flight.gpx";
  write_file(file, "earlier");
  // A folder where the file should go can't be replaced.
  const auto blocked = folder.path() / "taken";
  std::filesystem::create_directories(blocked / "inside");
  EXPECT_NE(export_track(sample_flight(), TrackFormat::Gpx, blocked), std::nullopt);
  EXPECT_NE(export_track(sample_flight(), TrackFormat::Gpx, folder.path() / "missing" / "f.gpx"),
            std::nullopt);
  EXPECT_EQ(read_file(file), "earlier");
  ASSERT_EQ(export_track(sample_flight(), TrackFormat::Gpx, file), std::nullopt);
  EXPECT_TRUE(read_file(file).starts_with("<?xml"));
}

TEST(TrackExport, TimesAreUtcWithZ) {
  struct Case {
    std::int64_t t;
    std::string_view text;
  };
  const Case cases[] = {
      {0, "1970-01-01T00:00:00Z"},
      {951'782'400, "2000-02-29T00:00:00Z"},
      {1'765'003'599, "2025-12-06T06:46:39Z"},
      {-1, "1969-12-31T23:59:59Z"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.t);
    EXPECT_EQ(utc_iso8601(c.t), c.text);
  }
}

TEST(TrackExport, FormatNames) {
  EXPECT_EQ(track_format_named("gpx"), TrackFormat::Gpx);
  EXPECT_EQ(track_format_named("kml"), TrackFormat::Kml);
  for (std::string_view other : {"", "GPX", "kmz", "csv"}) EXPECT_EQ(track_format_named(other), std::nullopt);
}

}  // namespace
}  // namespace pelmora
