// What the stand-in airline website knows: the pilot, airports, fleet and today's
// assignments, with the demo data it starts from.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pelmora::airline_site {

struct Airport {
  std::string icao;
  std::string name;
  double lat = 0.0;
  double lon = 0.0;
};

struct Pilot {
  std::int32_t id = 0;
  std::string username;
  std::string display_name;
  std::string airline;
  double balance_cr = 0.0;
  std::string current_icao;
};

struct FleetEntry {
  std::int32_t id = 0;
  std::string registration;
  std::string type;
  std::string icao;  // type code
  std::int32_t seats = 0;
  std::int32_t cargo_kg = 0;
  bool own = false;
  std::string at;  // airport where it is parked
};

struct AssignmentEntry {
  std::int32_t id = 0;
  std::int32_t fleet_id = 0;
  std::string dep;
  std::string arr;
  std::string rank;
  bool military = false;
  std::int32_t pax = 0;
  std::int32_t cargo_kg = 0;
  std::string status = "open";  // "open" or "flown"
};

struct SiteData {
  std::string day;  // UTC date the assignments are for, "YYYY-MM-DD"
  Pilot pilot;
  std::vector<Airport> airports;
  std::vector<FleetEntry> fleet;
  std::vector<AssignmentEntry> assignments;

  const Airport* find_airport(std::string_view icao) const;
  FleetEntry* find_fleet(std::int32_t id);
  const FleetEntry* find_fleet(std::int32_t id) const;
  AssignmentEntry* find_assignment(std::int32_t id);
};

// The demo world: the pilot at EGLL with an open EGLL to LFPG assignment, and a mix
// of open and flown, passenger and cargo, civil and military assignments here and away.
SiteData make_demo_data(std::string day);

// Today's date in UTC as "YYYY-MM-DD".
std::string utc_day_today();

// Price of a ticket between two airports this far apart; 0 for no distance.
double ticket_fare_cr(double distance_nm);

// Trimmed and upper-cased (ASCII) airport code as the site stores it.
std::string normalize_icao(std::string_view text);

}  // namespace pelmora::airline_site
