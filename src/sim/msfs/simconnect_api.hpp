// The SimConnect entry points this program calls, declared from what it passes
// to them, and the values it uses with them. Bound by name at run time.
#pragma once

#include <array>
#include <cstdint>

namespace pelmora::simconnect {

// Results are 32-bit status codes: negative means failure.
using Result = std::int32_t;
using Handle = void*;

using OpenFn = Result (*)(Handle* out_handle, const char* client_name, void* window,
                          std::uint32_t user_message, void* event_handle, std::uint32_t config_index);
using AddToDataDefinitionFn = Result (*)(Handle handle, std::uint32_t definition, const char* variable,
                                         const char* unit, std::uint32_t data_type, float epsilon,
                                         std::uint32_t datum);
using RequestDataOnSimObjectFn = Result (*)(Handle handle, std::uint32_t request, std::uint32_t definition,
                                            std::uint32_t object, std::uint32_t period, std::uint32_t flags,
                                            std::uint32_t origin, std::uint32_t interval,
                                            std::uint32_t limit);
using GetNextDispatchFn = Result (*)(Handle handle, const void** out_record, std::uint32_t* out_size);
using SubscribeToSystemEventFn = Result (*)(Handle handle, std::uint32_t event, const char* system_event);
using CloseFn = Result (*)(Handle handle);
// The number the simulator quotes in an exception about the call just made.
using GetLastSentPacketIdFn = Result (*)(Handle handle, std::uint32_t* out_send_id);

// Binding order: the first missing name is the one reported.
inline constexpr std::array<const char*, 7> entry_point_names = {
    "SimConnect_Open",
    "SimConnect_AddToDataDefinition",
    "SimConnect_RequestDataOnSimObject",
    "SimConnect_GetNextDispatch",
    "SimConnect_SubscribeToSystemEvent",
    "SimConnect_Close",
    "SimConnect_GetLastSentPacketID",
};

struct Api {
  OpenFn open = nullptr;
  AddToDataDefinitionFn add_to_data_definition = nullptr;
  RequestDataOnSimObjectFn request_data_on_sim_object = nullptr;
  GetNextDispatchFn get_next_dispatch = nullptr;
  SubscribeToSystemEventFn subscribe_to_system_event = nullptr;
  CloseFn close = nullptr;
  GetLastSentPacketIdFn get_last_sent_packet_id = nullptr;
};

inline constexpr const char* client_name = "Pelmora";
inline constexpr std::uint32_t data_type_string256 = 9;
inline constexpr std::uint32_t data_type_float64 = 4;
inline constexpr std::uint32_t no_datum_number = 0xFFFF'FFFFu;
inline constexpr std::uint32_t user_aircraft = 0;
inline constexpr std::uint32_t period_sim_frame = 3;

// Our own numbering of the definition and request.
inline constexpr std::uint32_t aircraft_definition = 0;
inline constexpr std::uint32_t aircraft_request = 0;

// Our own numbering of the system events, each subscribed by its simulator name.
enum SystemEvent : std::uint32_t {
  crashed_event = 0,
  sim_start_event = 1,
  crash_reset_event = 2,
  pause_event = 3,  // "Pause_EX1": its data holds pause flags, 0 when running
  sim_event = 4,    // "Sim": its data is 1 while a flight runs, 0 in the menus
  sim_stop_event = 5,
};

struct SystemEventName {
  SystemEvent event;
  const char* name;
};

inline constexpr std::array<SystemEventName, 6> system_event_names = {{
    {crashed_event, "Crashed"},
    {sim_start_event, "SimStart"},
    {crash_reset_event, "CrashReset"},
    {pause_event, "Pause_EX1"},
    {sim_event, "Sim"},
    {sim_stop_event, "SimStop"},
}};

}  // namespace pelmora::simconnect
