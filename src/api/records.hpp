// The records the airline website answers with, and the plan of one flight.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace pelmora {

struct PilotInfo {
  std::int32_t id = 0;
  std::string username;
  std::string display_name;
  double balance_cr = 0.0;
  std::optional<std::string> current_icao;
  std::optional<std::string> airline;
  bool operator==(const PilotInfo&) const = default;
};

struct AirportInfo {
  std::string icao;
  std::string name;
  double lat = 0.0;
  double lon = 0.0;
  bool operator==(const AirportInfo&) const = default;
};

struct Assignment {
  std::int32_t id = 0;
  std::int32_t fleet_id = 0;
  std::string registration;
  std::string aircraft;
  std::string dep;
  std::string arr;
  std::optional<std::string> dep_name;
  std::optional<std::string> arr_name;
  std::string rank;
  bool military = false;
  double distance_nm = 0.0;
  std::int32_t pax = 0;
  std::int32_t cargo_kg = 0;
  std::string status = "open";
  bool here = true;
  double away_nm = 0.0;
  double fare = 0.0;
  // Sent by sites that number their flights; empty otherwise.
  std::string flight_number;
  bool operator==(const Assignment&) const = default;
};

struct AssignmentList {
  std::string day;
  std::optional<std::string> location;
  std::vector<Assignment> assignments;
  bool operator==(const AssignmentList&) const = default;
};

struct FleetAircraft {
  std::int32_t id = 0;
  std::string registration;
  std::string type;
  std::string icao;
  std::int32_t seats = 0;
  std::int32_t cargo_kg = 0;
  bool own = false;
  bool operator==(const FleetAircraft&) const = default;
};

struct FleetList {
  std::string at;
  std::vector<FleetAircraft> aircraft;
  bool operator==(const FleetList&) const = default;
};

struct TravelResult {
  std::string location;
  double balance_cr = 0.0;
  double fare = 0.0;
  bool operator==(const TravelResult&) const = default;
};

struct FinishResult {
  std::int32_t flight_id = 0;
  bool approved = false;
  std::vector<std::string> reasons;
  std::int32_t score = 0;
  double revenue_cr = 0.0;
  double distance_nm = 0.0;
  double bonus_cr = 0.0;
  std::string report_url;
  bool operator==(const FinishResult&) const = default;
};

// Field names follow the stored form, which the settings file also uses.
struct FlightPlan {
  std::string FlightNumber;
  std::string Departure;
  std::string Arrival;
  std::string Aircraft;
  bool Cargo = false;
  std::int32_t Pax = 0;
  std::int32_t CargoKg = 0;
  std::optional<std::int32_t> PlannedMinutes;
  std::optional<std::int32_t> AssignmentId;
  std::optional<std::int32_t> FleetId;
  bool operator==(const FlightPlan&) const = default;
};

}  // namespace pelmora
