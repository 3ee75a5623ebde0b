// Plan check.
#include "worker/plan_check.hpp"

#include "core/text.hpp"

namespace pelmora {

std::optional<std::string> check_plan(const FlightPlan& plan) {
  if (count_code_points(plan.Departure) < 3 || count_code_points(plan.Arrival) < 3 || plan.Aircraft.empty())
    return "Fill in From, To and Aircraft first.";
  if (plan.Cargo && plan.CargoKg < 1)
    return "Enter how much cargo you're carrying. Pay is based on your load, so an empty flight earns "
           "nothing.";
  if (!plan.Cargo && plan.Pax < 1)
    return "Enter how many passengers you're carrying. Pay is based on your load, so an empty flight "
           "earns nothing.";
  return std::nullopt;
}

}  // namespace pelmora
