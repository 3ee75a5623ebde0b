// The group "Flight" as state: the plan of the next flight as typed or filled in,
// and the fleet aircraft at its departure airport.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "api/ofp.hpp"
#include "api/records.hpp"

namespace pelmora {

struct FlightFormModel {
  std::string flight_number;
  std::string from;
  std::string to;
  std::string aircraft;
  bool cargo = false;
  std::int32_t load = 0;
  std::int32_t planned_minutes = 0;
  std::vector<FleetAircraft> fleet;
  // Points into `fleet`; may point past it until the next load.
  std::optional<std::size_t> selected_fleet;
  // The ids of the last plan, picked again when their lists have loaded.
  std::optional<std::int32_t> pending_assignment_id;
  std::optional<std::int32_t> pending_fleet_id;
  // "Load from SimBrief": whose latest OFP, the one taken for the next flight, and
  // the line saying what was taken from it (or why none came).
  std::string simbrief_user;
  std::optional<Ofp> ofp;
  std::string ofp_line;
  bool ofp_busy = false;

  // The picked fleet aircraft when the selection points into the list, else nullptr.
  const FleetAircraft* selected_fleet_record() const;
  // A flight from today's list fixes the aircraft; so does a fleet aircraft.
  bool aircraft_locked(bool flight_picked) const;

  void fill_from_plan(const FlightPlan& plan);
  void apply_assignment(const Assignment& picked);
  // Every field from the OFP; a fleet aircraft picked before is let go, as the OFP
  // names its own.
  void apply_ofp(const Ofp& planned);
  // The picked fleet aircraft's type and registration; a load above its seats shrinks.
  void apply_fleet_aircraft();
  // The ids come from `picked` when a flight of today's list is picked.
  FlightPlan plan(const Assignment* picked) const;

 private:
  // The form's fields from the plan's, the ids left as they are.
  void fill_fields(const FlightPlan& plan);
};

}  // namespace pelmora
