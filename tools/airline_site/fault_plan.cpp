// Failures on demand.
#include "fault_plan.hpp"

#include <algorithm>

namespace pelmora::airline_site {

void FaultPlan::add(FailRule rule, Clock::time_point now) {
  Active active{.rule = std::move(rule), .left = std::nullopt, .until = std::nullopt};
  active.left = active.rule.count;
  if (active.rule.duration) active.until = now + *active.rule.duration;
  if (!active.left && !active.until) active.left = 1;
  rules_.push_back(std::move(active));
}

std::optional<FailRule> FaultPlan::take(std::string_view path, Clock::time_point now) {
  std::erase_if(rules_,
                [&](const Active& a) { return (a.left && *a.left <= 0) || (a.until && now >= *a.until); });
  for (auto& active : rules_) {
    if (path.find(active.rule.path) == std::string_view::npos) continue;
    if (active.left) --*active.left;
    return active.rule;
  }
  return std::nullopt;
}

}  // namespace pelmora::airline_site
