// Filtering, counting and wording of today's flights.
#include "ui/model/flight_picker.hpp"

#include <algorithm>

#include "core/numbers.hpp"
#include "core/printable.hpp"
#include "core/text.hpp"
#include "platform/text_case.hpp"

namespace pelmora {

namespace {

// The spaces between the fields matter: a search piece holds no white space, so it cannot match
// across the end of one field and the start of the next.
std::string haystack(const Assignment& a) {
  std::string text = a.dep + ' ' + a.arr + ' ' + a.dep_name.value_or("") + ' ' + a.arr_name.value_or("") +
                     ' ' + a.aircraft + ' ' + a.registration + ' ' + a.rank;
  return to_lower_full(text);
}

// Counts the matches that start at another airport, whatever the "only from here" box says, so the
// empty list can tell how many it hides.
std::size_t hidden_elsewhere(const std::vector<Assignment>& assignments, std::string_view search) {
  std::size_t n = 0;
  for (const auto& a : assignments) {
    if (!a.here && matches_search(a, search)) ++n;
  }
  return n;
}

}  // namespace

bool matches_search(const Assignment& assignment, std::string_view query) {
  const auto pieces = split_on_white_space(query);
  // A blank query has no pieces and lets every flight through. Callers rely on this for an empty
  // search box.
  if (pieces.empty()) return true;
  const std::string text = haystack(assignment);
  // The pieces may come in any order and from different fields: "a320 eddf" finds a flight from
  // EDDF flown by an A320. One missing piece rejects the row.
  for (const auto& piece : pieces) {
    if (text.find(to_lower_full(piece)) == std::string::npos) return false;
  }
  return true;
}

// Filters first, then gathers the kept rows rank by rank. Rows 0 to 3 with the ranks B, none, A, B
// come out as 1, 0, 3, 2. The results are indexes into the full list, so they hold only while that
// list is unchanged.
std::vector<std::size_t> visible_rows(const std::vector<Assignment>& assignments, bool only_here,
                                      std::string_view search) {
  std::vector<std::size_t> shown;
  for (std::size_t i = 0; i < assignments.size(); ++i) {
    const auto& a = assignments[i];
    if ((!only_here || a.here) && matches_search(a, search)) shown.push_back(i);
  }
  // One block per rank, so that no rank's header comes twice. Rows without a rank
  // get no header and go first, where they cannot be taken for another rank's.
  std::vector<std::string_view> ranks{""};
  // The views point at the rank strings inside the assignments, which outlive this call's use of
  // them. The starting empty entry collects the rows without a rank.
  for (const std::size_t i : shown) {
    if (std::ranges::find(ranks, assignments[i].rank) == ranks.end()) ranks.push_back(assignments[i].rank);
  }
  std::vector<std::size_t> rows;
  rows.reserve(shown.size());
  for (const std::string_view rank : ranks) {
    for (const std::size_t i : shown) {
      if (assignments[i].rank == rank) rows.push_back(i);
    }
  }
  return rows;
}

// The row is an index into the assignments, not a position in the visible list. The military note
// is taken from that row alone and stands for its whole rank.
std::string rank_header_text(const std::vector<Assignment>& assignments,
                             const std::vector<std::size_t>& visible, std::size_t row) {
  const Assignment& a = assignments[row];
  std::size_t count = 0;
  std::size_t here = 0;
  for (const std::size_t i : visible) {
    if (assignments[i].rank != a.rank) continue;
    ++count;
    if (assignments[i].here) ++here;
  }
  std::string text = std::to_string(count) + (count == 1 ? " flight" : " flights");
  // The number is given only when it tells something: 3 of 5 reads "5 flights, 3 here", while none
  // or all of them here adds nothing.
  if (here > 0 && here < count) text += ", " + std::to_string(here) + " here";
  if (a.military) text += " · military";
  return text;
}

// Meant for when visible_rows returned nothing; it does not check that itself.
std::string empty_list_text(const std::vector<Assignment>& assignments, bool only_here,
                            std::string_view search, std::string_view location) {
  if (assignments.empty()) return "No flights to pick.";
  const std::string query = trim(search);
  const std::size_t elsewhere = hidden_elsewhere(assignments, search);
  // A blank query matches everything, so only the airport filter can have emptied a list that has
  // flights. With a query, unticking is suggested only if it would reveal matches; otherwise the
  // search itself is named as the reason.
  if (query.empty() || (only_here && elsewhere > 0)) {
    const std::string at(location);
    return printable("None from " + at + ". Untick \"Only from " + at + "\" to see " +
                     std::to_string(elsewhere) + " more.");
  }
  return printable("Nothing matches \"" + query + "\".");
}

std::string loaded_flights_status(const AssignmentList& list, std::size_t open, std::size_t here) {
  const std::size_t total = list.assignments.size();
  // Nothing open has three causes, told apart in this order: the day's flights are all flown, the
  // known location has none, or no location is set at all.
  if (open == 0) {
    if (total > 0) {
      return printable("All " + std::to_string(total) + " flights for " + list.day +
                       " (UTC) are flown. New ones come at midnight UTC.");
    }
    if (list.location) {
      return printable("No airline aircraft at " + *list.location +
                       " today. Fly a free flight, or ask an admin to add some.");
    }
    return "No flights yet: set your home airport on the website's Profile page.";
  }
  return printable(std::to_string(open) + " of " + std::to_string(total) + " left for " + list.day +
                   " (UTC), " + std::to_string(here) + " from " + list.location.value_or("") + ".");
}

std::string failed_flights_status(std::string_view error) {
  return printable("Couldn't load today's flights: " + std::string(error));
}

std::string route_text(const Assignment& a) {
  return printable(a.dep + " → " + a.arr);
}

std::vector<std::string> row_detail_parts(const Assignment& a) {
  const std::string load =
      (a.cargo_kg >= 1 && a.pax == 0) ? format_thousands(a.cargo_kg) + " kg" : std::to_string(a.pax) + " pax";
  return {printable(a.aircraft + ' ' + a.registration), format_thousands(a.distance_nm) + " nm", load};
}

std::string row_detail_text(const Assignment& a) {
  std::string text;
  for (const std::string& part : row_detail_parts(a)) {
    if (!text.empty()) text += std::string(row_detail_separator);
    text += part;
  }
  return text;
}

std::string row_away_text(const Assignment& a) {
  // A fare of zero or less reads as "free", the same test that selection_line_text uses for its
  // ticket.
  const std::string price = a.fare > 0.0 ? format_thousands(a.fare) + " Cr" : std::string("free");
  return format_thousands(a.away_nm) + " nm · " + price;
}

std::string only_here_caption(std::string_view location) {
  if (location.empty()) return "Only from here";
  return printable("Only from " + std::string(location));
}

std::string selection_line_text(const Assignment& a) {
  std::string text = "Flying " + a.dep + " to " + a.arr + " in " + a.registration;
  // The ticket is mentioned only when the departure is elsewhere, since a flight from here needs
  // no trip first.
  if (!a.here) {
    if (a.fare > 0.0) {
      text += " (ticket to " + a.dep + ' ' + format_thousands(a.fare) + " Cr)";
    } else {
      text += " (free ticket to " + a.dep + ')';
    }
  }
  return printable(text);
}

}  // namespace pelmora
