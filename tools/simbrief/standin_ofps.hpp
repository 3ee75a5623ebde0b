// The flights the SimBrief stand-in has planned, and their OFPs as SimBrief's fetcher
// writes them (JSON version 2).
#pragma once

#include <string>
#include <vector>

#include "core/json.hpp"

namespace pelmora::simbrief_standin {

struct PlannedAirport {
  std::string icao;
  std::string iata;
  std::string name;
  double lat = 0.0;
  double lon = 0.0;
  int elevation_ft = 0;
  std::string runway;
};

struct PlannedFix {
  std::string ident;
  std::string type;  // "wpt", "vor", "ltlg" (top of climb, top of descent), "apt"
  double lat = 0.0;
  double lon = 0.0;
  int altitude_ft = 0;
  std::string stage;  // "CLB", "CRZ", "DSC"
  std::string via;
};

// A flight as a dispatcher planned it; weights in `units`.
struct PlannedFlight {
  std::string user;        // the Navigraph alias it is fetched by
  std::string pilot_id;    // and the SimBrief pilot ID
  std::string request_id;  // the OFP's number
  std::string time_generated;
  std::string units;  // "kgs" or "lbs"
  std::string airline;
  std::string flight_number;
  PlannedAirport origin;
  PlannedAirport destination;
  PlannedAirport alternate;
  std::string aircraft_icao;
  std::string aircraft_name;
  std::string registration;
  int pax = 0;
  int cargo = 0;  // bags and freight
  int taxi_fuel = 0;
  int trip_fuel = 0;
  int reserve_fuel = 0;
  int alternate_fuel = 0;
  int landing_fuel = 0;
  std::string est_block;  // "HH:MM:SS"
  std::string est_time_enroute;
  int route_distance_nm = 0;
  int air_distance_nm = 0;
  int initial_altitude_ft = 0;
  std::string route;
  std::vector<PlannedFix> navlog;
};

// The demo hop (Heathrow to Northolt, kilograms), a long-haul across 180° (Tokyo
// to Los Angeles, pounds) and a freighter (Frankfurt to New York, kilograms).
std::vector<PlannedFlight> standin_flights();

// The fetcher's JSON version 2 of a planned flight.
Json ofp_v2(const PlannedFlight& flight);

}  // namespace pelmora::simbrief_standin
