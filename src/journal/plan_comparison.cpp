// Planned against flown: the figures and their texts.
#include "journal/plan_comparison.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "api/ofp_plan.hpp"
#include "core/geo.hpp"
#include "core/numbers.hpp"
#include "core/utf8.hpp"

namespace pelmora {

namespace {

// Builds the planned and flown figures of a flight and sets them out as text. A TrackTally sums
// the track, flown_figures joins it with the block times and fuel, and plan_rows pairs the result
// with the OFP into rows of finished strings. plan_table_lines and plan_differences_text work only
// on those rows, so rounding and units are settled before them. This dash marks an unknown figure,
// and plan_differences_text compares against it to skip such rows.
constexpr std::string_view unknown = "–";

// Besides values out of range, exactly 0, 0 is refused as a position; a point with just one of the
// two at zero is accepted.
bool usable(double lat, double lon) {
  return std::isfinite(lat) && std::isfinite(lon) && std::abs(lat) <= 90.0 && std::abs(lon) <= 180.0 &&
         !(lat == 0.0 && lon == 0.0);
}

// Rounds before splitting, so 59.6 minutes become 60 and show as 1:00, never 0:60. Negative times
// show as 0:00, and 125 gives 2:05.
std::string hours_minutes(double minutes) {
  const std::int64_t whole = std::max<std::int64_t>(0, to_i64_clamped(round_half_away(minutes)));
  const std::int64_t m = whole % 60;
  return std::to_string(whole / 60) + (m < 10 ? ":0" : ":") + std::to_string(m);
}

// A plus is added only to positive text: 190 gives +190, while a difference that formats as 0
// stays bare.
std::string signed_thousands(double x) {
  const std::string text = format_thousands(x);
  return text.starts_with('-') || text == "0" ? text : "+" + text;
}

// One line of the comparison before formatting. Both values share a unit, and the two functions
// turn a value and a difference in that unit into text.
struct Figure {
  const char* label;
  std::optional<double> planned;
  std::optional<double> flown;
  std::string (*shown)(double);
  std::string (*difference)(double);
};

std::string kg(double x) {
  return format_thousands(x) + " kg";
}
std::string kg_difference(double x) {
  return signed_thousands(x) + " kg";
}
std::string nm(double x) {
  return format_thousands(x) + " nm";
}
std::string nm_difference(double x) {
  return signed_thousands(x) + " nm";
}
std::string ft(double x) {
  return format_thousands(x) + " ft";
}
std::string ft_difference(double x) {
  return signed_thousands(x) + " ft";
}
std::string minutes_difference(double x) {
  return signed_thousands(x) + " min";
}

// Code points, which the fixed-width font draws one cell each.
std::size_t cells(const std::string& text) {
  // Counts by decoding, not by size(): the dash for an unknown figure is three bytes in UTF-8 but
  // one cell, and counting bytes would pad it two spaces short.
  std::size_t n = 0;
  for (std::size_t i = 0; i < text.size();) {
    utf8::next(text, i);
    ++n;
  }
  return n;
}

std::string padded_left(const std::string& text, std::size_t width) {
  const std::size_t n = cells(text);
  return n >= width ? text : std::string(width - n, ' ') + text;
}

std::string padded_right(const std::string& text, std::size_t width) {
  const std::size_t n = cells(text);
  return n >= width ? text : text + std::string(width - n, ' ');
}

}  // namespace

// An unusable point is dropped whole, altitude included, and last_ stays put, so the next good
// point is measured straight across the gap. The first usable point adds no distance.
void TrackTally::add(double lat, double lon, double alt_ft) {
  if (!usable(lat, lon)) return;
  if (last_) {
    const double step = great_circle_nm(last_->lat, last_->lon, lat, lon);
    if (std::isfinite(step)) distance_nm_ += step;
  }
  last_ = Point{lat, lon};
  // Starts from the first finite altitude rather than from 0, so a track wholly below sea level
  // keeps its negative maximum.
  if (std::isfinite(alt_ft)) highest_ft_ = std::max(highest_ft_.value_or(alt_ft), alt_ft);
}

TrackTally tally_of(const std::vector<Position>& track) {
  TrackTally tally;
  for (const Position& p : track) tally.add(p.lat, p.lon, p.alt_ft);
  return tally;
}

FlownFigures flown_figures(const LogbookFlight& flight) {
  FlownFigures f;
  if (const auto hours = flight.entry.block_hours()) f.block_minutes = *hours * 60.0;
  f.burn_kg = flight.fuel_used_kg;
  // Needs both figures: 5,000 kg at block off with 2,210 kg used leaves 2,790 kg.
  if (flight.fuel_at_block_off_kg && flight.fuel_used_kg)
    f.landing_fuel_kg = *flight.fuel_at_block_off_kg - *flight.fuel_used_kg;
  const TrackTally tally = tally_of(flight.track);
  // Without a usable point the distance stays none, so it isn't shown as 0 nm flown. The cruise
  // figure is simply the track's highest point.
  if (!tally.empty()) {
    f.distance_nm = tally.distance_nm();
    f.cruise_ft = tally.highest_ft();
  }
  return f;
}

std::vector<PlanRow> plan_rows(const Ofp& ofp, const FlownFigures& flown) {
  const Figure figures[] = {
      {"Block time", ofp.block_minutes, flown.block_minutes, hours_minutes, minutes_difference},
      {"Fuel burned", ofp.burn_kg(), flown.burn_kg, kg, kg_difference},
      {"Landing fuel", ofp.landing_fuel_kg, flown.landing_fuel_kg, kg, kg_difference},
      {"Distance", ofp.distance_nm, flown.distance_nm, nm, nm_difference},
      {"Cruise", ofp.cruise_ft, flown.cruise_ft, ft, ft_difference},
  };
  std::vector<PlanRow> rows;
  for (const Figure& f : figures) {
    // A figure the OFP doesn't plan gets no row, whereas an unknown flown figure keeps its row
    // with dashes.
    if (!f.planned || !std::isfinite(*f.planned)) continue;
    const bool known = f.flown && std::isfinite(*f.flown);
    // Both rounded as shown, so the difference is the one the pilot reads off.
    const auto as_shown = [](double x) { return round_half_away(x); };
    // Flown minus planned. A plan of 50.6 minutes and a flight of 48.4 show as 0:51 and 0:48, so
    // the difference is -3 min; unrounded it would be -2.2 and show as -2.
    rows.push_back(PlanRow{
        .label = f.label,
        .planned = f.shown(*f.planned),
        .flown = known ? f.shown(*f.flown) : std::string(unknown),
        .difference = known ? f.difference(as_shown(*f.flown) - as_shown(*f.planned)) : std::string(unknown),
    });
  }
  return rows;
}

std::vector<std::string> plan_table_lines(const std::vector<PlanRow>& rows) {
  if (rows.empty()) return {};
  // Starts at zero because the label column has no heading; the others start at the width of
  // theirs.
  std::size_t label = 0;
  std::size_t planned = cells("Planned");
  std::size_t flown = cells("Flown");
  std::size_t difference = cells("Difference");
  for (const PlanRow& r : rows) {
    label = std::max(label, cells(r.label));
    planned = std::max(planned, cells(r.planned));
    flown = std::max(flown, cells(r.flown));
    difference = std::max(difference, cells(r.difference));
  }
  // Labels are aligned left and figures right, two spaces apart. The widths are captured by
  // reference, so the loop above must finish first.
  const auto line = [&](const std::string& a, const std::string& b, const std::string& c,
                        const std::string& d) {
    return padded_right(a, label) + "  " + padded_left(b, planned) + "  " + padded_left(c, flown) + "  " +
           padded_left(d, difference);
  };
  std::vector<std::string> lines{line("", "Planned", "Flown", "Difference")};
  for (const PlanRow& r : rows) lines.push_back(line(r.label, r.planned, r.flown, r.difference));
  return lines;
}

std::string plan_differences_text(const std::vector<PlanRow>& rows) {
  std::string text;
  for (const PlanRow& r : rows) {
    if (r.difference == unknown) continue;
    std::string label = r.label;
    // Works only on a leading A to Z, which the labels from plan_rows have: 'F' becomes 'f'.
    if (!label.empty()) label[0] = static_cast<char>(label[0] - 'A' + 'a');
    // The text is still empty at the first known difference, so the introduction appears once and
    // the separator before each later one.
    text += (text.empty() ? "Against the plan: " : " · ") + label + " " + r.difference;
  }
  return text;
}

std::string planned_against_heading(const Ofp& ofp) {
  std::string heading = "Planned against flown, SimBrief OFP";
  if (!ofp.id.empty()) heading += " " + ofp.id;
  if (ofp.generated_at) heading += " of " + utc_minute_text(*ofp.generated_at);
  return heading;
}

// Both amounts are rounded before subtracting, as in plan_rows: 2,790.4 kg against 2,722 kg gives
// +68 kg. The note is empty when either figure is missing or the arrival fuel isn't finite.
std::string landing_fuel_note(const Ofp& ofp, double fuel_at_arrival_kg) {
  if (!ofp.landing_fuel_kg || !std::isfinite(fuel_at_arrival_kg)) return {};
  const double planned = round_half_away(*ofp.landing_fuel_kg);
  return "Planned landing fuel " + kg(planned) + " (" +
         kg_difference(round_half_away(fuel_at_arrival_kg) - planned) + ")";
}

}  // namespace pelmora
