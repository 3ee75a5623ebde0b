// The texts of the "Now" box.
#include "ui/app/tracking_texts.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>

#include "core/geo.hpp"
#include "core/numbers.hpp"
#include "core/printable.hpp"
#include "platform/text_case.hpp"
#include "session/block_time.hpp"

namespace pelmora {

namespace {

// Both figure texts use this width, which is what keeps their columns in line.
constexpr std::size_t figure_width = 9;
constexpr std::int32_t seconds_per_minute = 60;

// Right-aligned in the figure column; the texts are ASCII, so bytes are characters.
std::string padded(std::string s) {
  // A text already this wide or wider is returned whole, so a long figure pushes its unit to the
  // right and loses no digits. "450" gets six spaces in front.
  if (s.size() < figure_width) s.insert(0, figure_width - s.size(), ' ');
  return s;
}

std::string padded(double value) {
  return padded(format_thousands(value));
}

// "–" stands for a figure not known yet; one character wide on screen, three bytes.
std::string unknown_figure() {
  // Built by hand because padded() counts bytes: it would take the dash for three characters, add
  // six spaces instead of eight and pull the unit two columns left.
  return std::string(figure_width - 1, ' ') + "–";
}

std::string padded_or_unknown(std::optional<double> value) {
  // A NaN or infinite value counts as unknown too, so it is never rounded or formatted.
  if (!value || !std::isfinite(*value)) return unknown_figure();
  return padded(std::round(*value));
}

// Running until block on, then the time that is filed.
std::string block_time(const FlightProgress& p) {
  // Until block on is known the latest sample's time stands in for it, so the figure grows with
  // each sample.
  const auto seconds = filed_block_seconds(p.block_off, p.block_on ? p.block_on : std::optional(p.sample.t));
  if (!seconds) return unknown_figure();
  return padded(block_time_text(*seconds));
}

std::optional<double> distance_nm(const std::optional<AirportInfo>& airport, const FlightSample& s) {
  // The route is empty until on_route_found stores the lookup, and an airport that wasn't found
  // stays empty for the flight.
  if (!airport) return std::nullopt;
  return great_circle_nm(airport->lat, airport->lon, s.lat, s.lon);
}

std::optional<double> fuel_used_kg(const FlightProgress& p) {
  if (!p.fuel_at_block_off) return std::nullopt;
  // Fuel taken on in flight is no fuel used.
  return std::max(0.0, *p.fuel_at_block_off - p.sample.fuel_kg);
}

std::optional<double> heading_deg(const FlightSample& s) {
  if (!std::isfinite(s.hdg)) return std::nullopt;
  // Rounding comes before the wrap, so 359.7 becomes 360 and then 0 instead of showing as 360.
  // fmod keeps the sign, so -10 needs the 360 added below to read 350.
  const double whole = std::fmod(std::round(s.hdg), 360.0);
  return whole < 0.0 ? whole + 360.0 : whole;
}

std::string rules_warning(const FlightProgress& p) {
  // A rate of exactly 1 is normal speed and gives no warning.
  const bool fast = p.counters.max_sim_rate > 1.0;
  if (!p.counters.slew_used && !fast) return {};
  std::string line = "⚠ ";
  if (p.counters.slew_used) line += "slew used ";
  if (fast) {
    line += "sim rate up to " + shortest_decimal(p.counters.max_sim_rate) + "x, " +
            std::to_string(p.counters.time_skipped_seconds / seconds_per_minute) +
            " min skipped (costs points)";
  }
  return line;
}

}  // namespace

std::string phase_headline(Phase phase) {
  return to_upper_full(phase_name(phase));
}

std::string figures_text(const FlightProgress& p) {
  const FlightSample& s = p.sample;
  std::string text = "Alt  " + padded(s.alt_ft) + " ft\n" +   //
                     "GS   " + padded(s.gs_kts) + " kt\n" +   //
                     "IAS  " + padded(s.ias_kts) + " kt\n" +  //
                     "V/S  " + padded(s.vs_fpm) + " fpm";
  // Each optional line brings its own leading newline, so the text never ends in an empty line.
  if (p.landing) {
    // Only the size of the landing rate is shown: -182 reads as 182 fpm.
    const std::int64_t fpm = std::abs(static_cast<std::int64_t>(p.landing->fpm));
    text += "\nLanding  " + std::to_string(fpm) + " fpm  " + fixed_decimals(p.landing->g, 2) + " G";
  }
  if (const std::string warning = rules_warning(p); !warning.empty()) text += "\n" + warning;
  if (p.away_from) text += "\n⚠ Not at " + printable(*p.away_from);
  return text;
}

std::string trip_figures_text(const FlightProgress& p, const TrackedRoute& route) {
  const FlightSample& s = p.sample;
  // Every label here fills five characters, as in figures_text. "Block" and "Flown" need no space
  // after them, since the padding supplies it.
  return "Block" + block_time(p) + "\n" +                                          //
         "Flown" + padded_or_unknown(distance_nm(route.departure, s)) + " nm\n" +  //
         "To go" + padded_or_unknown(distance_nm(route.arrival, s)) + " nm\n" +    //
         "Hdg  " + padded_or_unknown(heading_deg(s)) + " °T\n" +                   //
         "Burn " + padded_or_unknown(fuel_used_kg(p)) + " kg";
}

std::string filed_result_text(const FinishResult& result) {
  // A failed filing doesn't get here; this is an answer from the site that withholds approval, so
  // no amounts are shown.
  if (!result.approved) return "NOT APPROVED";
  std::string text = "APPROVED · " + format_thousands(result.revenue_cr) + " Cr";
  if (result.bonus_cr > 0.0) text += " (incl. " + format_thousands(result.bonus_cr) + " bonus)";
  return text;
}

}  // namespace pelmora
