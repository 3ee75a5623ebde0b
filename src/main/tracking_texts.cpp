// The texts of the "Now" box.
#include "main/tracking_texts.hpp"

#include <cmath>
#include <cstdint>

#include "core/numbers.hpp"
#include "core/printable.hpp"
#include "platform/text_case.hpp"

namespace pelmora {

namespace {

constexpr std::size_t figure_width = 9;
constexpr std::int32_t seconds_per_minute = 60;

// Right-aligned in the figure column; the texts are ASCII, so bytes are characters.
std::string padded(double value) {
  std::string s = format_thousands(value);
  if (s.size() < figure_width) s.insert(0, figure_width - s.size(), ' ');
  return s;
}

std::string rules_warning(const FlightProgress& p) {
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
  if (p.landing) {
    const std::int64_t fpm = std::abs(static_cast<std::int64_t>(p.landing->fpm));
    text += "\nLanding  " + std::to_string(fpm) + " fpm  " + fixed_decimals(p.landing->g, 2) + " G";
  }
  if (const std::string warning = rules_warning(p); !warning.empty()) text += "\n" + warning;
  if (p.away_from) text += "\n⚠ Not at " + printable(*p.away_from);
  return text;
}

std::string filed_result_text(const FinishResult& result) {
  if (!result.approved) return "NOT APPROVED";
  std::string text = "APPROVED · " + format_thousands(result.revenue_cr) + " Cr";
  if (result.bonus_cr > 0.0) text += " (incl. " + format_thousands(result.bonus_cr) + " bonus)";
  return text;
}

}  // namespace pelmora
