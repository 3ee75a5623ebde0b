// The simulator side of the stand-in SimConnect.dll: the simulation variables it
// knows, written from Microsoft's simulation-variable documentation (never from
// the program's own definition), the units it converts between, and the data
// blocks it builds from what a client registered, in registration order. A name
// or unit it does not know is refused as the simulator refuses it: with an
// exception record answering that call, and the variable missing from the block.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pelmora::testing::standin {

// SIMCONNECT_EXCEPTION numbers, in the order of the enumeration at
// https://docs.flightsimulator.com/html/Programming_Tools/SimConnect/API_Reference/Structures_And_Enumerations/SIMCONNECT_EXCEPTION.htm
inline constexpr std::uint32_t exception_name_unrecognized = 7;
inline constexpr std::uint32_t exception_invalid_data_type = 18;

// SIMCONNECT_DATATYPE values the stand-in can fill.
inline constexpr std::uint32_t datatype_float64 = 4;
inline constexpr std::uint32_t datatype_string256 = 9;

// The aircraft as the simulator holds it: each variable in the unit its
// documentation lists (PLANE LATITUDE in radians, VERTICAL SPEED in feet per
// second, …), by its upper-case name, an indexed one with ":N".
struct Aircraft {
  std::string title = "Cessna 172 Skyhawk";
  std::map<std::string, double> values;

  void set(std::string_view variable, double value_in_documented_unit);
  double get(std::string_view variable) const;  // 0 when never set
};

// Why a variable was refused: the exception number and which parameter of
// SimConnect_AddToDataDefinition (counted from 1, hSimConnect first) it faults.
struct Refusal {
  std::uint32_t exception = 0;
  std::uint32_t index = 0;
};

// What one client defined for one definition id, as the simulator keeps it.
class Definition {
 public:
  // Nothing when the simulator accepts the variable in that unit and type.
  std::optional<Refusal> add(std::string_view variable, const char* unit, std::uint32_t data_type);
  // The accepted variables, in registration order, in the units asked for.
  std::vector<std::byte> block(const Aircraft& aircraft) const;
  std::size_t accepted() const { return entries_.size(); }

 private:
  struct Entry {
    std::string variable;  // upper case, with its index
    std::uint32_t data_type = 0;
    double per_documented_unit = 1.0;  // value asked for = documented value × this
  };
  std::vector<Entry> entries_;
};

// SIMCONNECT_RECV_SIMOBJECT_DATA for `request` with the block of `definition`.
std::vector<std::byte> object_data_record(std::uint32_t request, std::uint32_t definition_id,
                                          const std::vector<std::byte>& block);
// SIMCONNECT_RECV_EXCEPTION answering the call numbered `send_id`.
std::vector<std::byte> exception_record(std::uint32_t exception, std::uint32_t send_id, std::uint32_t index);
// SIMCONNECT_RECV_EVENT for a client event id with its data.
std::vector<std::byte> event_record(std::uint32_t client_event, std::uint32_t data);

// The system events the stand-in can send, as SimConnect_SubscribeToSystemEvent names them.
bool is_system_event(std::string_view name);

}  // namespace pelmora::testing::standin
