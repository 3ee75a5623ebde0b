// Stored form of a FlightPlan.
#include "api/flight_plan_json.hpp"

#include <cstdint>
#include <limits>

namespace pelmora {

namespace {

template <typename J>
bool read_text(const J& obj, const char* key, std::string& out) {
  auto it = obj.find(key);
  if (it == obj.end()) return true;
  if (!it->is_string()) return false;
  out = it->template get<std::string>();
  return true;
}

template <typename J>
bool read_flag(const J& obj, const char* key, bool& out) {
  auto it = obj.find(key);
  if (it == obj.end()) return true;
  if (!it->is_boolean()) return false;
  out = it->template get<bool>();
  return true;
}

template <typename J>
std::optional<std::int32_t> as_i32(const J& value) {
  if (value.is_number_unsigned()) {
    const auto v = value.template get<std::uint64_t>();
    if (v > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max())) return std::nullopt;
    return static_cast<std::int32_t>(v);
  }
  if (value.is_number_integer()) {
    const auto v = value.template get<std::int64_t>();
    if (v < std::numeric_limits<std::int32_t>::min() || v > std::numeric_limits<std::int32_t>::max())
      return std::nullopt;
    return static_cast<std::int32_t>(v);
  }
  return std::nullopt;
}

template <typename J>
bool read_int(const J& obj, const char* key, std::int32_t& out) {
  auto it = obj.find(key);
  if (it == obj.end()) return true;
  auto v = as_i32(*it);
  if (!v) return false;
  out = *v;
  return true;
}

template <typename J>
bool read_optional_int(const J& obj, const char* key, std::optional<std::int32_t>& out) {
  auto it = obj.find(key);
  if (it == obj.end() || it->is_null()) return true;
  auto v = as_i32(*it);
  if (!v) return false;
  out = *v;
  return true;
}

template <typename J>
std::optional<FlightPlan> read_plan(const J& value) {
  if (!value.is_object()) return std::nullopt;
  FlightPlan p;
  const bool ok = read_text(value, "FlightNumber", p.FlightNumber) &&
                  read_text(value, "Departure", p.Departure) && read_text(value, "Arrival", p.Arrival) &&
                  read_text(value, "Aircraft", p.Aircraft) && read_flag(value, "Cargo", p.Cargo) &&
                  read_int(value, "Pax", p.Pax) && read_int(value, "CargoKg", p.CargoKg) &&
                  read_optional_int(value, "PlannedMinutes", p.PlannedMinutes) &&
                  read_optional_int(value, "AssignmentId", p.AssignmentId) &&
                  read_optional_int(value, "FleetId", p.FleetId);
  if (!ok) return std::nullopt;
  return p;
}

nlohmann::ordered_json optional_int(const std::optional<std::int32_t>& v) {
  if (!v) return nullptr;
  return *v;
}

}  // namespace

nlohmann::ordered_json flight_plan_to_json(const FlightPlan& p) {
  nlohmann::ordered_json j = nlohmann::ordered_json::object();
  j["FlightNumber"] = p.FlightNumber;
  j["Departure"] = p.Departure;
  j["Arrival"] = p.Arrival;
  j["Aircraft"] = p.Aircraft;
  j["Cargo"] = p.Cargo;
  j["Pax"] = p.Pax;
  j["CargoKg"] = p.CargoKg;
  j["PlannedMinutes"] = optional_int(p.PlannedMinutes);
  j["AssignmentId"] = optional_int(p.AssignmentId);
  j["FleetId"] = optional_int(p.FleetId);
  return j;
}

std::optional<FlightPlan> flight_plan_from_json(const nlohmann::ordered_json& value) {
  return read_plan(value);
}
std::optional<FlightPlan> flight_plan_from_json(const Json& value) {
  return read_plan(value);
}

}  // namespace pelmora
