// A flight held against its OFP: block time, fuel burned, fuel at landing, distance
// and cruise altitude, each as planned and as flown with the difference, in the
// same texts on the card, in the logbook and in the exported files.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "api/ofp.hpp"
#include "api/position.hpp"
#include "journal/logbook.hpp"

namespace pelmora {

// The flight's figures in the OFP's terms; what isn't known yet is none.
struct FlownFigures {
  std::optional<double> block_minutes;
  std::optional<double> burn_kg;
  std::optional<double> landing_fuel_kg;
  std::optional<double> distance_nm;
  std::optional<double> cruise_ft;
  bool operator==(const FlownFigures&) const = default;
};

// The track's length and highest point, added up point by point as it is flown.
class TrackTally {
 public:
  void add(double lat, double lon, double alt_ft);
  void clear() { *this = TrackTally(); }
  double distance_nm() const { return distance_nm_; }
  std::optional<double> highest_ft() const { return highest_ft_; }
  bool empty() const { return !last_; }

 private:
  struct Point {
    double lat, lon;
  };
  std::optional<Point> last_;
  double distance_nm_ = 0.0;
  std::optional<double> highest_ft_;
};

TrackTally tally_of(const std::vector<Position>& track);

// A filed flight's figures from its logbook line, its fuel and its track.
FlownFigures flown_figures(const LogbookFlight& flight);

struct PlanRow {
  std::string label;
  std::string planned;
  std::string flown;
  std::string difference;
  bool operator==(const PlanRow&) const = default;
};

// One row per figure the OFP plans; "–" where the flown figure isn't known.
std::vector<PlanRow> plan_rows(const Ofp& ofp, const FlownFigures& flown);

// The rows under a heading line, in columns for a fixed-width font:
// "Block time        0:51      0:48    -3 min".
std::vector<std::string> plan_table_lines(const std::vector<PlanRow>& rows);

// The differences alone, for where the table has no room: "Against the plan: block
// time -11 min · fuel burned -210 kg · landing fuel +190 kg"; empty when none is known.
std::string plan_differences_text(const std::vector<PlanRow>& rows);

// "Planned against flown, SimBrief OFP 171093551 of 2026-05-01 07:42 UTC".
std::string planned_against_heading(const Ofp& ofp);

// "Planned landing fuel 2,722 kg (+68 kg)": the fuel expected at arrival against the plan.
std::string landing_fuel_note(const Ofp& ofp, double fuel_at_arrival_kg);

}  // namespace pelmora
