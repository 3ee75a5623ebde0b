// Feeds SimBrief's answers to the OFP's reader, and the journal's stored form of an
// OFP to its decoder: the first byte picks which, the rest is the text. An OFP read
// must come back equal from the journal, and everything shown of it must be made.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "api/ofp_plan.hpp"
#include "api/ofp_reading.hpp"
#include "journal/ofp_json.hpp"
#include "journal/plan_comparison.hpp"

using namespace pelmora;

namespace {

void read_answer(std::string_view text) {
  auto ofp = read_ofp(text);
  if (!ofp) return;
  const auto kept = decode_ofp(encode_ofp(*ofp));
  if (!kept || *kept != *ofp) std::abort();
  const FlightPlan plan = plan_with_ofp(FlightPlan{}, *ofp, OfpFields{});
  (void)ofp_taken_line(*ofp, plan, OfpFields{});
  (void)matching_assignment({Assignment{}}, flight_key_of(*ofp));
  (void)planned_route(*ofp);
  (void)plan_table_lines(plan_rows(*ofp, FlownFigures{.block_minutes = 60.0,
                                                      .burn_kg = 1000.0,
                                                      .landing_fuel_kg = 2000.0,
                                                      .distance_nm = 300.0,
                                                      .cruise_ft = 35000.0}));
  (void)planned_against_heading(*ofp);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
  switch (data[0] % 4) {
    case 0: read_answer(text); break;
    case 1: (void)ofp_fetch_status(text); break;
    case 2:
      if (auto ofp = decode_ofp(text)) (void)plan_rows(*ofp, FlownFigures{});
      break;
    default:
      (void)ofp_epoch_seconds(text);
      (void)ofp_duration_s(text);
      break;
  }
  return 0;
}
