// The demo world of the stand-in site.
#include "site_data.hpp"

#include <chrono>
#include <cmath>
#include <cstdio>

#include "core/numbers.hpp"
#include "core/text.hpp"
#include "platform/text_case.hpp"

namespace pelmora::airline_site {

const Airport* SiteData::find_airport(std::string_view icao) const {
  for (const auto& airport : airports) {
    if (airport.icao == icao) return &airport;
  }
  return nullptr;
}

FleetEntry* SiteData::find_fleet(std::int32_t id) {
  for (auto& entry : fleet) {
    if (entry.id == id) return &entry;
  }
  return nullptr;
}

const FleetEntry* SiteData::find_fleet(std::int32_t id) const {
  return const_cast<SiteData*>(this)->find_fleet(id);
}

AssignmentEntry* SiteData::find_assignment(std::int32_t id) {
  for (auto& entry : assignments) {
    if (entry.id == id) return &entry;
  }
  return nullptr;
}

SiteData make_demo_data(std::string day) {
  SiteData data;
  data.day = std::move(day);
  data.pilot = {.id = 1,
                .username = "demo",
                .display_name = "Demo Pilot",
                .airline = "Northwind Virtual",
                .balance_cr = 25000.0,
                .current_icao = "EGLL"};
  data.airports = {
      {"EGLL", "London Heathrow", 51.4700, -0.4543},
      {"EGKK", "London Gatwick", 51.1537, -0.1821},
      {"LFPG", "Paris Charles de Gaulle", 49.0097, 2.5479},
      {"EHAM", "Amsterdam Schiphol", 52.3086, 4.7639},
      {"EDDF", "Frankfurt am Main", 50.0379, 8.5622},
      {"LEMD", "Madrid Barajas", 40.4983, -3.5676},
      {"KJFK", "New York John F. Kennedy", 40.6413, -73.7781},
      {"EGVN", "RAF Brize Norton", 51.7500, -1.5836},
      {"EGWU", "RAF Northolt", 51.5530, -0.4182},
  };
  data.fleet = {
      {1, "G-NWVA", "Airbus A320", "A320", 180, 3000, false, "EGLL"},
      {2, "G-NWVB", "Boeing 737-800", "B738", 189, 3500, false, "EGLL"},
      {3, "G-NWVC", "Boeing 777-300ER", "B77W", 396, 20000, false, "EGLL"},
      {4, "G-OWNR", "Cessna 172 Skyhawk", "C172", 3, 50, true, "EGLL"},
      {5, "G-NWVD", "Airbus A319", "A319", 144, 2500, false, "EGKK"},
      {6, "F-HNWA", "Airbus A321", "A321", 220, 4000, false, "LFPG"},
      {7, "PH-NWA", "Embraer E190", "E190", 100, 1500, false, "EHAM"},
      {8, "D-ANWA", "Airbus A320", "A320", 180, 3000, false, "EDDF"},
      {9, "D-ANWF", "Boeing 747-400F", "B744", 0, 110000, false, "EDDF"},
      {10, "EC-NWA", "Airbus A320", "A320", 180, 3000, false, "LEMD"},
      {11, "N401NW", "Boeing 767-300ER", "B763", 218, 15000, false, "KJFK"},
      {12, "ZZ336", "Airbus A330 Voyager", "A332", 291, 20000, false, "EGVN"},
  };
  data.assignments = {
      {101, 1, "EGLL", "LFPG", "First Officer", false, 150, 0, "open"},
      {102, 2, "EGLL", "EGKK", "Cadet", false, 120, 0, "open"},
      {103, 3, "EGLL", "EDDF", "Captain", false, 0, 15000, "open"},
      {104, 3, "EGLL", "EHAM", "First Officer", false, 300, 0, "flown"},
      {105, 6, "LFPG", "LEMD", "First Officer", false, 190, 0, "open"},
      {106, 9, "EDDF", "KJFK", "Senior Captain", false, 0, 90000, "open"},
      {107, 5, "EGKK", "EHAM", "Cadet", false, 110, 0, "open"},
      {108, 12, "EGVN", "LEMD", "Captain", true, 200, 5000, "open"},
      {109, 1, "EGLL", "EGWU", "Cadet", false, 90, 0, "open"},
  };
  return data;
}

std::string utc_day_today() {
  const auto today = std::chrono::floor<std::chrono::days>(std::chrono::system_clock::now());
  const std::chrono::year_month_day ymd{today};
  char text[16];
  std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(ymd.year()),
                static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()));
  return text;
}

double ticket_fare_cr(double distance_nm) {
  constexpr double base_cr = 60.0;
  constexpr double cr_per_nm = 0.25;
  if (!(distance_nm > 0.0)) return 0.0;
  return round_half_away(base_cr + cr_per_nm * distance_nm);
}

std::string normalize_icao(std::string_view text) {
  return to_upper_full(trim(text));
}

}  // namespace pelmora::airline_site
