// The stand-in's own tables: simulation variables and units as Microsoft documents
// them, and the records it builds from them.
#include "sim_msfs/standin_simvars.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cctype>
#include <charconv>
#include <cmath>

namespace pelmora::testing::standin {
namespace {

// Units come under headings; a variable can be asked for in any unit under the
// heading of its documented one ("Simulation Variable Units",
// https://docs.flightsimulator.com/html/Programming_Tools/SimVars/Simulation_Variable_Units.htm,
// and for MSFS 2024
// https://docs.flightsimulator.com/msfs2024/flighting/programming-apis/simvars/simulation-variable-units/).
enum class Heading { angle, length, speed, weight, plain, acceleration_g, text };

struct Unit {
  const char* name;  // lower case; the simulator ignores case
  Heading heading;
  double in_base;  // one of this unit in the heading's first unit
};

constexpr double pi = 3.14159265358979323846;

constexpr std::array<Unit, 26> units = {{
    {"radians", Heading::angle, 1.0},
    {"radian", Heading::angle, 1.0},
    {"degrees", Heading::angle, pi / 180.0},
    {"degree", Heading::angle, pi / 180.0},
    {"feet", Heading::length, 1.0},
    {"foot", Heading::length, 1.0},
    {"ft", Heading::length, 1.0},
    {"meters", Heading::length, 1.0 / 0.3048},
    {"meter", Heading::length, 1.0 / 0.3048},
    {"m", Heading::length, 1.0 / 0.3048},
    {"feet per second", Heading::speed, 1.0},
    {"feet/second", Heading::speed, 1.0},
    {"feet per minute", Heading::speed, 1.0 / 60.0},
    {"feet/minute", Heading::speed, 1.0 / 60.0},
    {"knots", Heading::speed, 1852.0 / 0.3048 / 3600.0},
    {"knot", Heading::speed, 1852.0 / 0.3048 / 3600.0},
    {"meters per second", Heading::speed, 1.0 / 0.3048},
    {"pounds", Heading::weight, 1.0},
    {"pound", Heading::weight, 1.0},
    {"lbs", Heading::weight, 1.0},
    {"kilograms", Heading::weight, 1.0 / 0.45359237},
    {"kilogram", Heading::weight, 1.0 / 0.45359237},
    {"kg", Heading::weight, 1.0 / 0.45359237},
    {"bool", Heading::plain, 1.0},
    {"number", Heading::plain, 1.0},
    {"gforce", Heading::acceleration_g, 1.0},
}};

struct SimVar {
  const char* name;
  const char* unit;  // as documented; null for a string
  bool indexed;
  bool settable;
};

// Aircraft Misc Variables:
//   https://docs.flightsimulator.com/html/Programming_Tools/SimVars/Aircraft_SimVars/Aircraft_Misc_Variables.htm
//   https://docs.flightsimulator.com/msfs2024/html/6_Programming_APIs/SimVars/Aircraft_SimVars/Aircraft_Misc_Variables.htm
// Miscellaneous Variables (SIM ON GROUND, SIMULATION RATE):
//   https://docs.flightsimulator.com/html/Programming_Tools/SimVars/Miscellaneous_Variables.htm
// Aircraft Fuel Variables:
//   https://docs.flightsimulator.com/html/Programming_Tools/SimVars/Aircraft_SimVars/Aircraft_Fuel_Variables.htm
// Aircraft Brake / Landing Gear Variables:
//   https://docs.flightsimulator.com/html/Programming_Tools/SimVars/Aircraft_SimVars/Aircraft_Brake_Landing_Gear_Variables.htm
// Aircraft Engine Variables (engine index 1 to 16 in MSFS 2024):
//   https://docs.flightsimulator.com/html/Programming_Tools/SimVars/Aircraft_SimVars/Aircraft_Engine_Variables.htm
//   https://docs.flightsimulator.com/msfs2024/flighting/programming-apis/simvars/aircraft-simvars/aircraft-engine-variables/
// The rest through the SimVar index:
//   https://docs.flightsimulator.com/html/Programming_Tools/SimVars/Simulation_Variables.htm
constexpr std::array<SimVar, 22> simvars = {{
    {"TITLE", nullptr, false, false},
    {"IS SLEW ACTIVE", "bool", false, true},
    {"PLANE LATITUDE", "radians", false, true},
    {"PLANE LONGITUDE", "radians", false, true},
    {"PLANE ALTITUDE", "feet", false, true},
    {"PLANE HEADING DEGREES TRUE", "radians", false, true},
    {"PLANE PITCH DEGREES", "radians", false, true},
    {"GROUND VELOCITY", "knots", false, false},
    {"VERTICAL SPEED", "feet per second", false, true},
    {"G FORCE", "gforce", false, true},
    {"PLANE TOUCHDOWN NORMAL VELOCITY", "feet per second", false, false},
    {"AIRSPEED INDICATED", "knots", false, true},
    {"OVERSPEED WARNING", "bool", false, false},
    {"STALL WARNING", "bool", false, false},
    {"SIM ON GROUND", "bool", false, false},
    {"SIMULATION RATE", "number", false, false},
    {"FUEL TOTAL QUANTITY WEIGHT", "pounds", false, false},
    {"BRAKE PARKING POSITION", "bool", false, true},
    {"NUMBER OF ENGINES", "number", false, false},
    {"GENERAL ENG COMBUSTION", "bool", true, true},
    {"ENG COMBUSTION", "bool", true, false},
    {"TOTAL WEIGHT", "pounds", false, false},
}};

constexpr int highest_engine_index = 16;

std::string upper(std::string_view text) {
  std::string out(text);
  for (auto& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

std::string lower(std::string_view text) {
  std::string out(text);
  for (auto& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

const Unit* unit_named(std::string_view name) {
  const auto wanted = lower(name);
  for (const auto& unit : units)
    if (wanted == unit.name) return &unit;
  return nullptr;
}

// "GENERAL ENG COMBUSTION:2" → its row; nothing for an unknown name or a bad index.
const SimVar* simvar_named(std::string_view variable) {
  const auto name = upper(variable);
  const auto colon = name.find(':');
  const std::string base = name.substr(0, colon);
  for (const auto& simvar : simvars) {
    if (base != simvar.name) continue;
    if (!simvar.indexed) return colon == std::string::npos ? &simvar : nullptr;
    if (colon == std::string::npos) return nullptr;
    int index = 0;
    const auto digits = std::string_view(name).substr(colon + 1);
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), index);
    if (error != std::errc() || end != digits.data() + digits.size()) return nullptr;
    return index >= 1 && index <= highest_engine_index ? &simvar : nullptr;
  }
  return nullptr;
}

void put_u32(std::vector<std::byte>& bytes, std::size_t offset, std::uint32_t value) {
  for (std::size_t i = 0; i < 4; ++i) bytes[offset + i] = static_cast<std::byte>((value >> (8 * i)) & 0xFF);
}

void put_f64(std::vector<std::byte>& bytes, std::size_t offset, double value) {
  const auto bits = std::bit_cast<std::uint64_t>(value);
  for (std::size_t i = 0; i < 8; ++i) bytes[offset + i] = static_cast<std::byte>((bits >> (8 * i)) & 0xFF);
}

// SIMCONNECT_RECV: dwSize, dwVersion, dwID
// (https://docs.flightsimulator.com/html/Programming_Tools/SimConnect/API_Reference/Structures_And_Enumerations/SIMCONNECT_RECV.htm),
// with dwID from SIMCONNECT_RECV_ID.
std::vector<std::byte> header(std::uint32_t id, std::size_t size) {
  std::vector<std::byte> bytes(size);
  put_u32(bytes, 0, static_cast<std::uint32_t>(size));
  put_u32(bytes, 4, 5);
  put_u32(bytes, 8, id);
  return bytes;
}

constexpr std::uint32_t recv_id_exception = 1;
constexpr std::uint32_t recv_id_event = 4;
constexpr std::uint32_t recv_id_simobject_data = 8;
constexpr std::uint32_t unknown_group = 0xFFFF'FFFFu;
constexpr std::uint32_t user_object = 1;

}  // namespace

void Aircraft::set(std::string_view variable, double value_in_documented_unit) {
  values[upper(variable)] = value_in_documented_unit;
}

double Aircraft::get(std::string_view variable) const {
  const auto found = values.find(upper(variable));
  return found == values.end() ? 0.0 : found->second;
}

// The documentation does not say which exception an incompatible unit draws;
// the stand-in answers it as an unknown name in the units parameter.
std::optional<Refusal> Definition::add(std::string_view variable, const char* unit, std::uint32_t data_type) {
  const SimVar* simvar = simvar_named(variable);
  if (simvar == nullptr) return Refusal{exception_name_unrecognized, 3};
  if (simvar->unit == nullptr) {
    if (data_type != datatype_string256) return Refusal{exception_invalid_data_type, 5};
    entries_.push_back({upper(variable), data_type, 1.0});
    return std::nullopt;
  }
  if (data_type != datatype_float64) return Refusal{exception_invalid_data_type, 5};
  const Unit* asked = unit == nullptr ? nullptr : unit_named(unit);
  const Unit* documented = unit_named(simvar->unit);
  if (asked == nullptr || documented == nullptr || asked->heading != documented->heading)
    return Refusal{exception_name_unrecognized, 4};
  entries_.push_back({upper(variable), data_type, documented->in_base / asked->in_base});
  return std::nullopt;
}

std::vector<std::byte> Definition::block(const Aircraft& aircraft) const {
  std::vector<std::byte> bytes;
  for (const auto& entry : entries_) {
    const std::size_t at = bytes.size();
    if (entry.data_type == datatype_string256) {
      bytes.resize(at + 256);
      for (std::size_t i = 0; i < aircraft.title.size() && i < 256; ++i)
        bytes[at + i] = static_cast<std::byte>(aircraft.title[i]);
    } else {
      bytes.resize(at + 8);
      put_f64(bytes, at, aircraft.get(entry.variable) * entry.per_documented_unit);
    }
  }
  return bytes;
}

// SIMCONNECT_RECV_SIMOBJECT_DATA: dwRequestID, dwObjectID, dwDefineID, dwFlags,
// dwentrynumber, dwoutof, dwDefineCount, then the data
// (https://docs.flightsimulator.com/html/Programming_Tools/SimConnect/API_Reference/Structures_And_Enumerations/SIMCONNECT_RECV_SIMOBJECT_DATA.htm).
std::vector<std::byte> object_data_record(std::uint32_t request, std::uint32_t definition_id,
                                          const std::vector<std::byte>& block) {
  auto bytes = header(recv_id_simobject_data, 40 + block.size());
  put_u32(bytes, 12, request);
  put_u32(bytes, 16, user_object);
  put_u32(bytes, 20, definition_id);
  put_u32(bytes, 28, 1);
  put_u32(bytes, 32, 1);
  std::copy(block.begin(), block.end(), bytes.begin() + 40);
  return bytes;
}

// SIMCONNECT_RECV_EXCEPTION: dwException, dwSendID, dwIndex
// (https://docs.flightsimulator.com/html/Programming_Tools/SimConnect/API_Reference/Structures_And_Enumerations/SIMCONNECT_RECV_EXCEPTION.htm).
std::vector<std::byte> exception_record(std::uint32_t exception, std::uint32_t send_id, std::uint32_t index) {
  auto bytes = header(recv_id_exception, 24);
  put_u32(bytes, 12, exception);
  put_u32(bytes, 16, send_id);
  put_u32(bytes, 20, index);
  return bytes;
}

// SIMCONNECT_RECV_EVENT: uGroupID (UNKNOWN_GROUP for a system event), uEventID, dwData
// (https://docs.flightsimulator.com/html/Programming_Tools/SimConnect/API_Reference/Structures_And_Enumerations/SIMCONNECT_RECV_EVENT.htm).
std::vector<std::byte> event_record(std::uint32_t client_event, std::uint32_t data) {
  auto bytes = header(recv_id_event, 24);
  put_u32(bytes, 12, unknown_group);
  put_u32(bytes, 16, client_event);
  put_u32(bytes, 20, data);
  return bytes;
}

// From the table of SimConnect_SubscribeToSystemEvent
// (https://docs.flightsimulator.com/html/Programming_Tools/SimConnect/API_Reference/Events_And_Data/SimConnect_SubscribeToSystemEvent.htm):
// "Pause_EX1" carries pause flags (0 none, 1 full pause, 4 active pause, 8 sim
// pause), "Sim" 1 while a flight runs and 0 otherwise.
bool is_system_event(std::string_view name) {
  static constexpr std::array<const char*, 10> names = {"1sec",      "Crashed", "CrashReset", "Pause",
                                                        "Pause_EX1", "Sim",     "SimStart",   "SimStop",
                                                        "Paused",    "Unpaused"};
  const auto wanted = lower(name);
  return std::any_of(names.begin(), names.end(), [&](const char* n) { return lower(n) == wanted; });
}

}  // namespace pelmora::testing::standin
