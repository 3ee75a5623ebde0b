// Failures on demand.
#include "fault_plan.hpp"

#include <algorithm>

namespace pelmora::airline_site {

void FaultPlan::add(FailRule rule, Clock::time_point now) {
  Active active{.rule = std::move(rule), .left = std::nullopt, .until = std::nullopt};
  active.left = active.rule.count;
  if (active.rule.duration) active.until = now + *active.rule.duration;
  if (!active.left && !active.until && !active.rule.until_released) active.left = 1;
  rules_.push_back(std::move(active));
}

std::optional<FailRule> FaultPlan::take(std::string_view path, Clock::time_point now,
                                        const Released& released) {
  std::erase_if(rules_, [&](const Active& a) {
    return (a.left && *a.left <= 0) || (a.until && now >= *a.until) ||
           (a.rule.until_released && released && released(*a.rule.until_released));
  });
  for (auto& active : rules_) {
    if (path.find(active.rule.path) == std::string_view::npos) continue;
    if (active.left) --*active.left;
    return active.rule;
  }
  return std::nullopt;
}

}  // namespace pelmora::airline_site
