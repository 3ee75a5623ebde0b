// Writing a track as GPX and KML.
#include "journal/track_export.hpp"

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "core/numbers.hpp"
#include "core/utf8.hpp"
#include "platform/write_into_file.hpp"
#include "session/block_time.hpp"

namespace pelmora {

namespace {

constexpr double metres_per_foot = 0.3048;

// Whether XML 1.0 has a place for the character: not the C0 controls but tab and
// line breaks, not the surrogates, not U+FFFE and U+FFFF.
bool xml_char(char32_t c) {
  if (c < 0x20) return c == '\t' || c == '\n' || c == '\r';
  if (c >= 0xD800 && c <= 0xDFFF) return false;
  return c != 0xFFFE && c != 0xFFFF && c <= 0x10FFFF;
}

// Text for an element or an attribute. What the site sent may be any bytes: an
// invalid UTF-8 sequence or a character XML forbids becomes U+FFFD, so every
// reader takes the file; DEL, which XML allows but no name should carry, too.
std::string xml_text(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    char32_t c = utf8::next(text, i);
    if (c == utf8::invalid || !xml_char(c) || c == 0x7f) c = utf8::replacement;
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&apos;"; break;
      default: utf8::append(out, c);
    }
  }
  return out;
}

bool has_position(const Position& p) {
  return std::isfinite(p.lat) && std::isfinite(p.lon) && std::abs(p.lat) <= 90.0 && std::abs(p.lon) <= 180.0;
}

std::string degrees(double x) {
  return fixed_decimals(x, 7);
}

std::string metres(std::int32_t alt_ft) {
  return fixed_decimals(alt_ft * metres_per_foot, 1);
}

// "PLM7 EGLL–EDDM", or the route alone without a flight number.
std::string title(const LogbookEntry& e) {
  std::string route = e.departure + "–" + e.arrival;
  return e.flight_number.empty() ? route : e.flight_number + " " + route;
}

// What the logbook says of the flight beside its track: the landing and the block
// time as filed.
std::string description(const LogbookFlight& flight) {
  const auto landing = flight.entry.landing(flight.evidence);
  std::string text = landing ? landing_summary(*landing) : "";
  if (const auto seconds = filed_block_seconds(flight.entry.block_off, flight.entry.block_on))
    text += (text.empty() ? "Block " : ", block ") + block_time_text(*seconds);
  return text;
}

std::string element(std::string_view indent, std::string_view tag, const std::string& text) {
  if (text.empty()) return "";
  return std::string(indent) + "<" + std::string(tag) + ">" + xml_text(text) + "</" + std::string(tag) +
         ">\n";
}

struct Waypoint {
  const RouteAirport* airport;
  const char* role;
};

std::vector<Waypoint> waypoints(const RouteAirports& airports) {
  std::vector<Waypoint> out;
  if (airports.departure) out.push_back({&*airports.departure, "Departure"});
  if (airports.arrival) out.push_back({&*airports.arrival, "Arrival"});
  return out;
}

}  // namespace

std::string utc_iso8601(std::int64_t epoch_seconds) {
  using namespace std::chrono;
  const sys_seconds at{seconds(epoch_seconds)};
  const auto day = floor<days>(at);
  const year_month_day date{day};
  const hh_mm_ss time{at - day};
  char text[40];
  std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02dZ", static_cast<int>(date.year()),
                static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                static_cast<int>(time.hours().count()), static_cast<int>(time.minutes().count()),
                static_cast<int>(time.seconds().count()));
  return text;
}

std::optional<TrackFormat> track_format_named(std::string_view name) {
  if (name == "gpx") return TrackFormat::Gpx;
  if (name == "kml") return TrackFormat::Kml;
  return std::nullopt;
}

std::string track_gpx(const LogbookFlight& flight) {
  const std::string name = xml_text(title(flight.entry));
  std::string out =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<gpx version=\"1.1\" creator=\"Pelmora\" xmlns=\"http://www.topografix.com/GPX/1/1\">\n"
      "  <metadata>\n    <name>" +
      name + "</name>\n" + element("    ", "desc", description(flight)) + "  </metadata>\n";
  for (const Waypoint& w : waypoints(flight.airports)) {
    if (!std::isfinite(w.airport->lat) || !std::isfinite(w.airport->lon)) continue;
    out += "  <wpt lat=\"" + degrees(w.airport->lat) + "\" lon=\"" + degrees(w.airport->lon) +
           "\">\n    <name>" + xml_text(w.airport->icao) + "</name>\n    <desc>" + w.role +
           "</desc>\n  </wpt>\n";
  }
  out += "  <trk>\n    <name>" + name + "</name>\n    <trkseg>\n";
  for (const Position& p : flight.track) {
    if (!has_position(p)) continue;
    out += "      <trkpt lat=\"" + degrees(p.lat) + "\" lon=\"" + degrees(p.lon) + "\"><ele>" +
           metres(p.alt_ft) + "</ele><time>" + utc_iso8601(p.t) + "</time></trkpt>\n";
  }
  out += "    </trkseg>\n  </trk>\n</gpx>\n";
  return out;
}

// The line carries the shape for any viewer; the gx:Track beside it carries each
// point's time, which a LineString can't.
std::string track_kml(const LogbookFlight& flight) {
  const std::string name = xml_text(title(flight.entry));
  std::string out =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<kml xmlns=\"http://www.opengis.net/kml/2.2\" xmlns:gx=\"http://www.google.com/kml/ext/2.2\">\n"
      "<Document>\n  <name>" +
      name + "</name>\n" + element("  ", "description", description(flight));
  for (const Waypoint& w : waypoints(flight.airports)) {
    if (!std::isfinite(w.airport->lat) || !std::isfinite(w.airport->lon)) continue;
    out += "  <Placemark>\n    <name>" + xml_text(w.airport->icao) + "</name>\n    <description>" + w.role +
           "</description>\n    <Point><coordinates>" + degrees(w.airport->lon) + "," +
           degrees(w.airport->lat) + "</coordinates></Point>\n  </Placemark>\n";
  }
  std::string coordinates;
  std::string when;
  std::string coords;
  for (const Position& p : flight.track) {
    if (!has_position(p)) continue;
    coordinates += "        " + degrees(p.lon) + "," + degrees(p.lat) + "," + metres(p.alt_ft) + "\n";
    when += "      <when>" + utc_iso8601(p.t) + "</when>\n";
    coords +=
        "      <gx:coord>" + degrees(p.lon) + " " + degrees(p.lat) + " " + metres(p.alt_ft) + "</gx:coord>\n";
  }
  out += "  <Placemark>\n    <name>" + name +
         "</name>\n    <LineString>\n      <altitudeMode>absolute</altitudeMode>\n      <coordinates>\n" +
         coordinates + "      </coordinates>\n    </LineString>\n  </Placemark>\n";
  out += "  <Placemark>\n    <name>" + name +
         "</name>\n    <gx:Track>\n      <altitudeMode>absolute</altitudeMode>\n" + when + coords +
         "    </gx:Track>\n  </Placemark>\n";
  out += "</Document>\n</kml>\n";
  return out;
}

std::string track_document(const LogbookFlight& flight, TrackFormat format) {
  return format == TrackFormat::Gpx ? track_gpx(flight) : track_kml(flight);
}

std::optional<std::string> export_track(const LogbookFlight& flight, TrackFormat format,
                                        const std::filesystem::path& file) {
  return write_into_file(file, track_document(flight, format));
}

}  // namespace pelmora
