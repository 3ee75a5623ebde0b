// The group "Today's flights (25% bonus)" as state: the open assignments of the
// last load, the filter over them and the one picked.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "api/records.hpp"

namespace pelmora {

struct TodaysFlights {
  std::vector<Assignment> assignments;
  // Points into `assignments`; may point past it until the next load.
  std::optional<std::size_t> selected;
  std::string status = "Press Refresh to load today's flights.";
  // Where the pilot is, as the last load said; empty when it did not.
  std::string location;
  std::string search;
  bool only_here = false;
  // A load is on its way.
  bool busy = false;
  // A load picked a row by itself: the list scrolls to it once.
  bool scroll_to_selection = false;

  // The picked assignment when the selection points into the list, else nullptr.
  const Assignment* selected_record() const;
};

}  // namespace pelmora
