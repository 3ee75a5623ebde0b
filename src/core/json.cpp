// Compact JSON writing and non-throwing parsing.
#include "core/json.hpp"

#include <cmath>

namespace pelmora {

std::string to_compact_json(const Json& value) {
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
