// Today's flights as state: the picked row.
#include "main/todays_flights.hpp"

namespace pelmora {

const Assignment* TodaysFlights::selected_record() const {
  if (!selected || *selected >= assignments.size()) return nullptr;
  return &assignments[*selected];
}

}  // namespace pelmora
