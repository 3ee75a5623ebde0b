// Writing a track as GPX and KML.
#include "journal/track_export.hpp"

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "api/ofp_plan.hpp"
#include "core/numbers.hpp"
#include "core/utc_time.hpp"
#include "core/utf8.hpp"
#include "journal/plan_comparison.hpp"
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
// time as filed, and the flight held against its OFP.
std::string description(const LogbookFlight& flight) {
  const auto landing = flight.entry.landing(flight.evidence);
  std::string text = landing ? landing_summary(*landing) : "";
  if (const auto seconds = filed_block_seconds(flight.entry.block_off, flight.entry.block_on))
    text += (text.empty() ? "Block " : ", block ") + block_time_text(*seconds);
  if (!flight.ofp) return text;
  const auto lines = plan_table_lines(plan_rows(*flight.ofp, flown_figures(flight)));
  if (lines.empty()) return text;
  if (!text.empty()) text += "\n";
  text += planned_against_heading(*flight.ofp) + ":";
  for (const std::string& line : lines) text += "\n" + line;
  return text;
}

bool finite_place(const OfpPlace& at) {
  return std::isfinite(at.lat) && std::isfinite(at.lon) && std::abs(at.lat) <= 90.0 &&
         std::abs(at.lon) <= 180.0;
}

// The route as planned, for GPX readers that draw routes apart from tracks.
std::string planned_route_gpx(const LogbookFlight& flight, const std::string& name) {
  if (!flight.ofp) return "";
  std::string points;
  for (const OfpFix& fix : planned_route(*flight.ofp)) {
    if (!finite_place(fix.at)) continue;
    points += "    <rtept lat=\"" + degrees(fix.at.lat) + "\" lon=\"" + degrees(fix.at.lon) + "\">" +
              (fix.ident.empty() ? "" : "<name>" + xml_text(fix.ident) + "</name>") + "</rtept>\n";
  }
  if (points.empty()) return "";
  return "  <rte>\n    <name>" + name + " (planned)</name>\n    <desc>SimBrief OFP" +
         (flight.ofp->id.empty() ? "" : " " + xml_text(flight.ofp->id)) + "</desc>\n" + points + "  </rte>\n";
}

std::string planned_route_kml(const LogbookFlight& flight, const std::string& name) {
  if (!flight.ofp) return "";
  std::string coordinates;
  for (const OfpFix& fix : planned_route(*flight.ofp)) {
    if (finite_place(fix.at))
      coordinates += "        " + degrees(fix.at.lon) + "," + degrees(fix.at.lat) + "\n";
  }
  std::string out;
  if (!coordinates.empty()) {
    out += "  <Placemark>\n    <name>" + name +
           " (planned)</name>\n    <LineString>\n      <tessellate>1</tessellate>\n      <coordinates>\n" +
           coordinates + "      </coordinates>\n    </LineString>\n  </Placemark>\n";
  }
  const auto& alternate = flight.ofp->alternate;
  if (alternate && alternate->at && finite_place(*alternate->at)) {
    out += "  <Placemark>\n    <name>" + xml_text(alternate->icao) +
           "</name>\n    <description>Alternate</description>\n    <Point><coordinates>" +
           degrees(alternate->at->lon) + "," + degrees(alternate->at->lat) +
           "</coordinates></Point>\n  </Placemark>\n";
  }
  return out;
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
  const UtcTime u = utc_time(epoch_seconds);
  char text[40];
  std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02dZ", u.year, u.month, u.day, u.hour, u.minute,
                u.second);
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
  if (flight.ofp && flight.ofp->alternate && flight.ofp->alternate->at &&
      finite_place(*flight.ofp->alternate->at)) {
    const OfpAirport& alternate = *flight.ofp->alternate;
    out += "  <wpt lat=\"" + degrees(alternate.at->lat) + "\" lon=\"" + degrees(alternate.at->lon) +
           "\">\n    <name>" + xml_text(alternate.icao) + "</name>\n    <desc>Alternate</desc>\n  </wpt>\n";
  }
  out += planned_route_gpx(flight, name);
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
  out += planned_route_kml(flight, name);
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
