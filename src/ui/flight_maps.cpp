#include "ui/flight_maps.hpp"

#include <string>

#include "api/ofp_plan.hpp"
#include "ui/map_view.hpp"

namespace pelmora::ui {

namespace {

std::optional<MapAirport> airport_of(const std::optional<AirportInfo>& info) {
  if (!info) return std::nullopt;
  return MapAirport{info->icao, GeoPoint{info->lat, info->lon}};
}

std::optional<MapAirport> airport_of(const std::optional<RouteAirport>& airport) {
  if (!airport) return std::nullopt;
  return MapAirport{airport->icao, GeoPoint{airport->lat, airport->lon}};
}

// Where the site gave no departure, the track's first point stands in for it.
void departure_from_track(MapScene& scene, const MapTrack& track, const std::string& code) {
  if (!scene.departure && !track.points.empty()) scene.departure = MapAirport{code, track.points.front()};
}

// A new flight starts with an empty track, its route and the place it starts from:
// the view starts over with it, not at the zoom and place the pilot left the last
// one (which may have left from the same stand).
std::string live_flight_key(const TrackingModel& tracking, const MapTrack& track) {
  if (track.empty()) return "";
  const auto code = [](const std::optional<AirportInfo>& a) { return a ? a->icao : std::string("?"); };
  return "flying " + code(tracking.route.departure) + "-" + code(tracking.route.arrival) + " from " +
         std::to_string(track.points.front().lat) + "," + std::to_string(track.points.front().lon);
}

// The planned route and alternate of the flight's OFP; nothing without one.
void add_plan(MapScene& scene, const std::optional<Ofp>& ofp) {
  if (!ofp) return;
  for (const OfpFix& fix : planned_route(*ofp)) scene.planned.push_back(GeoPoint{fix.at.lat, fix.at.lon});
  if (ofp->alternate && ofp->alternate->at)
    scene.alternate =
        MapAirport{ofp->alternate->icao, GeoPoint{ofp->alternate->at->lat, ofp->alternate->at->lon}};
}

}  // namespace

bool live_map_has_something(const TrackingModel& tracking) {
  return !tracking.map_track.track().empty() || tracking.map_track.track().aircraft ||
         tracking.route.departure || tracking.route.arrival || tracking.ofp;
}

void draw_live_map(const char* id, const TrackingModel& tracking, ImVec2 size, const UiFonts& fonts) {
  const MapTrack& track = tracking.map_track.track();
  MapScene scene{.track = &track,
                 .departure = airport_of(tracking.route.departure),
                 .arrival = airport_of(tracking.route.arrival),
                 .flight_key = live_flight_key(tracking, track),
                 .live = true};
  departure_from_track(scene, track, "");
  add_plan(scene, tracking.ofp);
  draw_map_view(id, scene, size, fonts);
}

void draw_logbook_map(const LogbookModel& logbook, ImVec2 size, const UiFonts& fonts) {
  if (!logbook.flight) return;
  const LogbookFlight& flight = *logbook.flight;
  MapScene scene{.track = &logbook.map_track,
                 .departure = airport_of(flight.airports.departure),
                 .arrival = airport_of(flight.airports.arrival),
                 .flight_key = std::to_string(flight.entry.local_id),
                 .live = false};
  departure_from_track(scene, logbook.map_track, flight.entry.departure);
  // A logged flight ended where its track does: that stands in for an arrival the site didn't place.
  if (!scene.arrival && !logbook.map_track.points.empty())
    scene.arrival = MapAirport{flight.entry.arrival, logbook.map_track.points.back()};
  add_plan(scene, flight.ofp);
  draw_map_view("##logbook map", scene, size, fonts);
}

}  // namespace pelmora::ui
