// Compact JSON writing and non-throwing parsing.
#include "core/json.hpp"

#include <cmath>
#include <utility>
#include <vector>

namespace pelmora {

bool nested_within(const Json& value, std::size_t max_depth) {
  // An explicit stack: the value may be deeper than the thread's stack allows.
  std::vector<std::pair<const Json*, std::size_t>> pending{{&value, 1}};
  while (!pending.empty()) {
    const auto [json, depth] = pending.back();
    pending.pop_back();
    if (!json->is_structured()) continue;
    if (depth > max_depth) return false;
    for (const Json& child : *json) pending.emplace_back(&child, depth + 1);
  }
  return true;
}

std::string to_compact_json(const Json& value) {
  // The writer recurses once per level; nothing the program builds or accepts
  // comes near this depth, so anything deeper is not written at all.
  if (!nested_within(value, max_written_depth)) return "null";
  return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

Json json_number(double x) {
  if (!std::isfinite(x)) return nullptr;
  return x;
}

Json json_number(std::optional<double> x) {
  if (!x) return nullptr;
  return json_number(*x);
}

std::optional<Json> parse_json(std::string_view text) {
  Json value = Json::parse(text, nullptr, false);
  if (value.is_discarded()) return std::nullopt;
  return value;
}

}  // namespace pelmora
