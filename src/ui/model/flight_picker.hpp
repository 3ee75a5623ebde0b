// The texts and filters of the "Today's flights" list, as pure functions of the list.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "api/records.hpp"

namespace pelmora {

// Every whitespace-separated piece of the query occurs, lower-cased, in
// "{dep} {arr} {dep_name} {arr_name} {aircraft} {registration} {rank}" lower-cased.
bool matches_search(const Assignment& assignment, std::string_view query);

// Indexes of the rows to show: the rows without a rank, then each rank's rows in
// the order the ranks first come in the list; the list's order within each.
std::vector<std::size_t> visible_rows(const std::vector<Assignment>& assignments, bool only_here,
                                      std::string_view search);

// The dimmed text beside a rank header: "{count} flight{s}[, {h} here][ · military]",
// counted over the visible rows of the rank of `assignments[row]`.
std::string rank_header_text(const std::vector<Assignment>& assignments,
                             const std::vector<std::size_t>& visible, std::size_t row);

// What the list area says when no row is visible.
std::string empty_list_text(const std::vector<Assignment>& assignments, bool only_here,
                            std::string_view search, std::string_view location);

// TodaysFlights::status after a successful load; `open` assignments were kept of the list's.
std::string loaded_flights_status(const AssignmentList& list, std::size_t open, std::size_t here);
std::string failed_flights_status(std::string_view error);

// Row texts.
std::string route_text(const Assignment& a);       // "{dep} → {arr}"
std::string row_detail_text(const Assignment& a);  // "{aircraft} {reg}  ·  {n} nm  ·  {load}"
// The parts of row_detail_text without the separators, for a list too narrow to
// keep them on one line.
std::vector<std::string> row_detail_parts(const Assignment& a);
inline constexpr std::string_view row_detail_separator = "  ·  ";
std::string row_away_text(const Assignment& a);            // "{away} nm · {fare} Cr" or "… · free"
std::string only_here_caption(std::string_view location);  // "Only from {location}"
std::string selection_line_text(const Assignment& a);      // "Flying {dep} to {arr} in {reg}…"
inline constexpr std::string_view free_flight_line =
    "Free flight: click a flight above to fly it, or fill in the flight below.";
inline constexpr std::string_view search_hint = "airport, aircraft or reg";

}  // namespace pelmora
