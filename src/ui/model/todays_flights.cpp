// Today's flights as state: the picked row.
#include "ui/model/todays_flights.hpp"

namespace pelmora {

const Assignment* TodaysFlights::selected_record() const {
  if (!selected || *selected >= assignments.size()) return nullptr;
  return &assignments[*selected];
}

}  // namespace pelmora
