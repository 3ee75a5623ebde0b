// The stand-in's OFPs, written as SimBrief's fetcher sends them with "&json=v2":
// every figure a string (zero-padded where SimBrief pads it), times as ISO 8601 and
// durations as "HH:MM:SS", the navlog and the alternates as arrays, weights in the
// plan's "units". The shapes follow Navigraph's description of the fetcher
// (forum.navigraph.com/t/fetching-a-users-latest-ofp-data/5297) and the public
// readers named in docs/simbrief.md; the flights themselves are made up.
#include "standin_ofps.hpp"

#include <cstdio>

namespace pelmora::simbrief_standin {

namespace {

// Keeps three made-up flights as plain records and turns a record of that kind into the JSON of a
// SimBrief flight plan. standin_flights() supplies the records; ofp_v2() converts one, calling
// airport_json() for its three airports and fix_json() for the fixes of its navlog. Fuel and
// weight totals are not stored but worked out in ofp_v2() from the few figures a record carries,
// so those figures have to agree with each other. fixed6() and padded() write the numbers whose
// text needs a set form. No state is kept between calls.
std::string fixed6(double x) {
  char text[32];
  std::snprintf(text, sizeof text, "%.6f", x);
  return text;
}

// Fills with leading zeros up to `width`, which is a minimum: a longer number is written in full,
// not cut. padded(20, 4) gives "0020" and padded(330, 3) gives "330".
std::string padded(int x, int width) {
  char text[32];
  // The `*` reads the field width from the arguments, so `width` has to come before the value.
  std::snprintf(text, sizeof text, "%0*d", width, x);
  return text;
}

// Serves origin, destination and alternate alike, so all three have the same keys. The transition
// altitude and level and the weather after the station code are the same text for each airport,
// while the FAA code and the NOTAM list stay empty. The elevation is written without padding,
// unlike the transition figures: Northolt gives "124".
Json airport_json(const PlannedAirport& a) {
  return Json{{"icao_code", a.icao},
              {"iata_code", a.iata},
              {"faa_code", ""},
              {"elevation", std::to_string(a.elevation_ft)},
              {"pos_lat", fixed6(a.lat)},
              {"pos_long", fixed6(a.lon)},
              {"name", a.name},
              {"plan_rwy", a.runway},
              {"trans_alt", "05000"},
              {"trans_level", "06000"},
              {"metar", a.icao + " 031950Z 24008KT CAVOK 14/07 Q1021"},
              {"notam", Json::array()}};
}

// The distance comes from the caller because a PlannedFix knows nothing of the route around it.
// The two wind levels are the same at each fix, whatever its altitude.
Json fix_json(const PlannedFix& f, int distance_nm) {
  return Json{
      {"ident", f.ident},
      {"name", f.type == "ltlg" ? (f.ident == "TOC" ? "TOP OF CLIMB" : "TOP OF DESCENT") : f.ident},
      {"type", f.type},
      {"pos_lat", fixed6(f.lat)},
      {"pos_long", fixed6(f.lon)},
      {"stage", f.stage},
      {"via_airway", f.via},
      {"is_sid_star", "0"},
      {"distance", std::to_string(distance_nm)},
      {"altitude_feet", std::to_string(f.altitude_ft)},
      {"wind_data", Json::array({Json{{"altitude", "0"}, {"wind_dir", "240"}, {"wind_spd", "8"}},
                                 Json{{"altitude", "10000"}, {"wind_dir", "255"}, {"wind_spd", "22"}}})},
      {"fir_crossing", Json::array()}};
}

}  // namespace

// The designated initialisers have to keep the order in which PlannedFlight declares its fields,
// or the code does not compile. Airports and fixes are filled by position instead, so a new field
// in the middle of PlannedAirport or PlannedFix shifts the values after it. Each navlog leaves out
// the origin and ends with the destination as an "apt" fix that repeats the airport's position and
// elevation; change both together.
std::vector<PlannedFlight> standin_flights() {
  // The one flight here with fuel to spare: 4690 at landing, less 9 contingency, 900 for the
  // alternate and 1160 reserve, leaves 2621 as extra.
  PlannedFlight demo{
      .user = "nwv_demo",
      .pilot_id = "4512773",
      .request_id = "171093551",
      .time_generated = "2026-05-01T07:42:19Z",
      .units = "kgs",
      .airline = "NWV",
      .flight_number = "109",
      .origin = {"EGLL", "LHR", "HEATHROW", 51.4775, -0.461389, 83, "27R"},
      .destination = {"EGWU", "NHT", "NORTHOLT", 51.553, -0.418167, 124, "07"},
      .alternate = {"EGKK", "LGW", "GATWICK", 51.148056, -0.190278, 202, "26L"},
      .aircraft_icao = "A320",
      .aircraft_name = "AIRBUS A320",
      .registration = "G-NWVA",
      .pax = 90,
      .cargo = 1350,
      .taxi_fuel = 200,
      .trip_fuel = 310,
      .reserve_fuel = 1160,
      .alternate_fuel = 900,
      .landing_fuel = 4690,
      .est_block = "00:14:00",
      .est_time_enroute = "00:06:00",
      .route_distance_nm = 9,
      .air_distance_nm = 10,
      .initial_altitude_ft = 2000,
      .route = "DCT WU601 DCT WU602 DCT",
      // Out to the west, then round to the final of Northolt's runway 07.
      .navlog = {{"TOC", "ltlg", 51.4830, -0.5000, 2000, "CLB", "DCT"},
                 {"WU601", "wpt", 51.5100, -0.4950, 2000, "CRZ", "DCT"},
                 {"TOD", "ltlg", 51.5330, -0.4800, 2000, "CRZ", "DCT"},
                 {"WU602", "wpt", 51.5430, -0.4680, 1500, "DSC", "DCT"},
                 {"EGWU", "apt", 51.553, -0.418167, 124, "DSC", "DCT"}},
  };
  // The longitudes change sign between 47N180E at 179.6 and 47N172W at -172.0, a step of 8.4
  // degrees east rather than 351.6 west. The landing fuel is exactly contingency, alternate and
  // reserve, 6150 + 9800 + 11200 = 27150, so the extra comes out as 0; raising the trip fuel alone
  // would make it negative.
  PlannedFlight pacific{
      .user = "nwv_pacific",
      .pilot_id = "4512774",
      .request_id = "171094002",
      .time_generated = "2026-05-01T03:05:51Z",
      .units = "lbs",
      .airline = "NWV",
      .flight_number = "6",
      .origin = {"RJTT", "HND", "TOKYO INTL HANEDA", 35.552258, 139.779694, 35, "34R"},
      .destination = {"KLAX", "LAX", "LOS ANGELES INTL", 33.942536, -118.408075, 125, "24R"},
      .alternate = {"KONT", "ONT", "ONTARIO INTL", 34.056, -117.601194, 944, "26R"},
      .aircraft_icao = "B77W",
      .aircraft_name = "BOEING 777-300ER",
      .registration = "N778NW",
      .pax = 332,
      .cargo = 26400,
      .taxi_fuel = 1500,
      .trip_fuel = 205000,
      .reserve_fuel = 11200,
      .alternate_fuel = 9800,
      .landing_fuel = 27150,
      .est_block = "10:20:00",
      .est_time_enroute = "09:55:00",
      .route_distance_nm = 4890,
      .air_distance_nm = 4512,
      .initial_altitude_ft = 33000,
      .route = "DCT SMOLT DCT R591 PIKAS DCT 47N180E DCT ... DCT SLI DCT",
      .navlog = {{"TOC", "ltlg", 36.4, 142.1, 33000, "CLB", "DCT"},
                 {"PIKAS", "wpt", 40.0, 150.0, 33000, "CRZ", "R591"},
                 {"43N160E", "ltlg", 43.5, 160.0, 35000, "CRZ", "DCT"},
                 {"46N170E", "ltlg", 46.0, 170.0, 35000, "CRZ", "DCT"},
                 {"47N180E", "ltlg", 47.2, 179.6, 37000, "CRZ", "DCT"},
                 {"47N172W", "ltlg", 47.0, -172.0, 37000, "CRZ", "DCT"},
                 {"45N162W", "ltlg", 45.5, -162.0, 37000, "CRZ", "DCT"},
                 {"42N150W", "ltlg", 42.5, -150.0, 39000, "CRZ", "DCT"},
                 {"38N136W", "ltlg", 38.5, -136.0, 39000, "CRZ", "DCT"},
                 {"TOD", "ltlg", 35.2, -124.5, 39000, "CRZ", "DCT"},
                 {"SLI", "vor", 33.783, -118.053, 9000, "DSC", "DCT"},
                 {"KLAX", "apt", 33.942536, -118.408075, 125, "DSC", "DCT"}},
  };
  // With no passengers this flight takes the other branches in ofp_v2(): max_passengers is "0" and
  // the whole cargo is reported as freight_added. Its landing fuel is again the bare sum, 2355 +
  // 5600 + 4900 = 12855, which leaves no extra.
  PlannedFlight freighter{
      .user = "nwv_cargo",
      .pilot_id = "4512775",
      .request_id = "171094310",
      .time_generated = "2026-05-01T05:30:00Z",
      .units = "kgs",
      .airline = "NWV",
      .flight_number = "106",
      .origin = {"EDDF", "FRA", "FRANKFURT/MAIN", 50.033333, 8.570556, 364, "25C"},
      .destination = {"KJFK", "JFK", "JOHN F KENNEDY INTL", 40.639751, -73.778925, 13, "22L"},
      .alternate = {"KEWR", "EWR", "NEWARK LIBERTY INTL", 40.6925, -74.168667, 18, "22L"},
      .aircraft_icao = "B744",
      .aircraft_name = "BOEING 747-400F",
      .registration = "D-ANWF",
      .pax = 0,
      .cargo = 90000,
      .taxi_fuel = 800,
      .trip_fuel = 78500,
      .reserve_fuel = 4900,
      .alternate_fuel = 5600,
      .landing_fuel = 12855,
      .est_block = "08:55:00",
      .est_time_enroute = "08:30:00",
      .route_distance_nm = 3360,
      .air_distance_nm = 3520,
      .initial_altitude_ft = 32000,
      .route = "SOBRA Y180 DCT 54N020W 53N030W 51N040W 48N050W DCT",
      .navlog = {{"TOC", "ltlg", 50.8, 5.2, 32000, "CLB", "DCT"},
                 {"SOBRA", "wpt", 52.5, -2.0, 32000, "CRZ", "Y180"},
                 {"MALOT", "wpt", 53.5, -15.0, 32000, "CRZ", "DCT"},
                 {"54N020W", "ltlg", 54.0, -20.0, 34000, "CRZ", "NATB"},
                 {"53N030W", "ltlg", 53.0, -30.0, 34000, "CRZ", "NATB"},
                 {"51N040W", "ltlg", 51.0, -40.0, 34000, "CRZ", "NATB"},
                 {"48N050W", "ltlg", 48.0, -50.0, 36000, "CRZ", "NATB"},
                 {"TOD", "ltlg", 41.6, -70.2, 36000, "CRZ", "DCT"},
                 {"KJFK", "apt", 40.639751, -73.778925, 13, "DSC", "DCT"}},
  };
  // The braces copy the three records into the vector, so the caller owns its own set and may
  // change it freely.
  return {demo, pacific, freighter};
}

// Only reads the flight and checks nothing: `units` other than "lbs" count as kilograms, and
// figures that do not add up are written as they come out.
Json ofp_v2(const PlannedFlight& f) {
  // Starting from an explicit array makes a flight without fixes give an empty list. The fixes go
  // in as flown, in the order of the record.
  Json navlog = Json::array();
  // Each fix gets the same distance, an eighth of the route in whole miles: 9 / 8 gives 1 for the
  // demo hop and 4890 / 8 gives 611 for the Pacific flight.
  for (const PlannedFix& fix : f.navlog) navlog.push_back(fix_json(fix, f.route_distance_nm / 8));
  // Three per cent of the trip fuel, multiplied before dividing so that whole numbers do not lose
  // it: 310 * 3 / 100 is 9, while 3 / 100 on its own would be 0.
  const int contingency = f.trip_fuel * 3 / 100;
  // Fuel is worked backwards from the landing: the demo hop has 4690 + 310 = 5000 at take-off, and
  // 5200 on the ramp with 200 for the taxi.
  const int takeoff = f.landing_fuel + f.trip_fuel;
  const int ramp = takeoff + f.taxi_fuel;
  // What remains at take-off once trip, contingency, alternate and reserve are covered.
  // min_takeoff below is the take-off fuel less this, so it equals the sum of those four: 5000 -
  // 2621 = 2379 for the demo hop.
  const int extra = takeoff - f.trip_fuel - contingency - f.alternate_fuel - f.reserve_fuel;
  // Weight per passenger in the plan's own units. Nothing is converted anywhere, so this figure
  // has to match the units of the cargo it is added to.
  const int pax_weight = f.units == "lbs" ? 190 : 84;
  // `cargo` already includes the bags, so bag_weight in the output must not be added on top. The
  // demo hop gives 90 * 84 + 1350 = 8910.
  const int payload = f.pax * pax_weight + f.cargo;
  // The alternate starts as an ordinary airport and then gains the fuel and time to reach it, two
  // keys that origin and destination do not have.
  Json alternate = airport_json(f.alternate);
  alternate["burn"] = std::to_string(f.alternate_fuel);
  alternate["ete"] = "00:24:00";
  // The navlog is moved into the result, so it must not be used after this. Altitudes are written
  // in hundreds of feet with two widths: 2000 ft becomes "EGLL/0020" in stepclimb_string but "020"
  // in initial_alt. Some values repeat under several keys and have to stay equal, such as the
  // pilot ID in fetch, params and crew. Figures with no field in PlannedFlight, such as the cruise
  // speed and the taxi times, are the same for each flight.
  return Json{
      {"fetch", {{"userid", f.pilot_id}, {"static_id", ""}, {"status", "Success"}, {"time", "0.0021"}}},
      {"params",
       {{"request_id", f.request_id},
        {"sequence_id", "b1f3c0a7d2e4"},
        {"static_id", ""},
        {"user_id", f.pilot_id},
        {"time_generated", f.time_generated},
        {"xml_file", "https://www.simbrief.com/ofp/flightplans/xml/" + f.origin.icao + f.destination.icao +
                         "_XML_" + f.request_id + ".xml"},
        {"ofp_layout", "LIDO"},
        {"airac", "2605"},
        {"units", f.units}}},
      {"general",
       {{"release", "1"},
        {"icao_airline", f.airline},
        {"flight_number", f.flight_number},
        {"is_etops", "0"},
        {"dx_rmk", Json::array({"PLANNED OPTIMUM FLIGHT LEVEL"})},
        {"sys_rmk", Json::array()},
        {"cruise_profile", "CI 30"},
        {"costindex", "30"},
        {"initial_altitude", std::to_string(f.initial_altitude_ft)},
        {"stepclimb_string", f.origin.icao + "/" + padded(f.initial_altitude_ft / 100, 4)},
        {"avg_wind_comp", "-12"},
        {"gc_distance", std::to_string(f.air_distance_nm - 5)},
        {"route_distance", std::to_string(f.route_distance_nm)},
        {"air_distance", std::to_string(f.air_distance_nm)},
        {"total_burn", std::to_string(f.trip_fuel)},
        {"cruise_tas", "465"},
        {"cruise_mach", ".82"},
        {"passengers", std::to_string(f.pax)},
        {"route", f.route},
        {"route_ifps", f.route},
        {"sid_ident", ""},
        {"star_ident", ""}}},
      {"origin", airport_json(f.origin)},
      {"destination", airport_json(f.destination)},
      {"alternate", Json::array({alternate})},
      {"alternate_navlog", Json::array({Json::array()})},
      {"takeoff_altn", Json::array()},
      {"enroute_altn", Json::array()},
      {"navlog", std::move(navlog)},
      {"etops", Json::array()},
      {"atc",
       {{"callsign", f.airline + f.flight_number},
        {"flight_type", "S"},
        {"flight_rules", "I"},
        {"initial_alt", padded(f.initial_altitude_ft / 100, 3)},
        {"initial_alt_unit", "F"}}},
      {"aircraft",
       {{"icaocode", f.aircraft_icao},
        {"iatacode", ""},
        {"base_type", f.aircraft_icao},
        {"icao_code", f.aircraft_icao},
        {"name", f.aircraft_name},
        {"reg", f.registration},
        {"fin", ""},
        {"selcal", ""},
        {"max_passengers", f.pax > 0 ? std::to_string(f.pax + 20) : "0"}}},
      {"fuel",
       {{"taxi", std::to_string(f.taxi_fuel)},
        {"enroute_burn", std::to_string(f.trip_fuel)},
        {"contingency", std::to_string(contingency)},
        {"alternate_burn", std::to_string(f.alternate_fuel)},
        {"reserve", std::to_string(f.reserve_fuel)},
        {"etops", "0"},
        {"extra", std::to_string(extra)},
        {"min_takeoff", std::to_string(takeoff - extra)},
        {"plan_takeoff", std::to_string(takeoff)},
        {"plan_ramp", std::to_string(ramp)},
        {"plan_landing", std::to_string(f.landing_fuel)},
        {"avg_fuel_flow", "7310"},
        {"max_tanks", "145000"}}},
      {"times",
       {{"est_time_enroute", f.est_time_enroute},
        {"sched_time_enroute", f.est_time_enroute},
        {"sched_out", f.time_generated},
        {"est_block", f.est_block},
        {"sched_block", f.est_block},
        {"orig_timezone", "+00:00:00"},
        {"dest_timezone", "+00:00:00"},
        {"taxi_out", "00:12:00"},
        {"taxi_in", "00:06:00"},
        {"reserve_time", "00:30:00"}}},
      {"weights",
       {{"oew", "42600"},
        {"pax_count", std::to_string(f.pax)},
        {"bag_count", std::to_string(f.pax)},
        {"pax_count_actual", std::to_string(f.pax)},
        {"bag_count_actual", std::to_string(f.pax)},
        {"pax_weight", std::to_string(pax_weight)},
        {"bag_weight", f.units == "lbs" ? "50" : "15"},
        {"freight_added", std::to_string(f.pax == 0 ? f.cargo : 0)},
        {"cargo", std::to_string(f.cargo)},
        {"payload", std::to_string(payload)}}},
      {"crew", {{"pilot_id", f.pilot_id}, {"cpt", "DEMO PILOT"}}},
      {"files", {{"directory", "https://www.simbrief.com/ofp/flightplans/"}}},
  };
}

}  // namespace pelmora::simbrief_standin
