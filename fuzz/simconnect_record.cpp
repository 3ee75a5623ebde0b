// Feeds SimConnect records, as the library hands them over, through the record
// reader and the aircraft data block into a flight session and its report. An
// exception refuses the definition row its send id names, as the link does, so
// blocks of every layout are read. The input is a list of
// [time step][length, 2 bytes][record].
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <variant>
#include <vector>

#include "core/json.hpp"
#include "core/text.hpp"
#include "fuzz_input.hpp"
#include "session/flight_session.hpp"
#include "sim/msfs/little_endian.hpp"
#include "sim/msfs/msfs_data_block.hpp"
#include "sim/msfs/simconnect_api.hpp"
#include "sim/msfs/simconnect_records.hpp"
#include "written_for_site.hpp"

using namespace pelmora;
namespace sc = pelmora::simconnect;

namespace {

// the largest record a dispatch hands over here is a few hundred bytes; room for lies
constexpr std::size_t largest_record = 4096;

bool inside(std::span<const std::byte> part, std::span<const std::byte> whole) {
  return part.data() >= whole.data() && part.data() + part.size() <= whole.data() + whole.size();
}

void check_title(const std::string& title) {
  if (!is_valid_utf8(title) || title.find('\0') != std::string::npos || title != trim(title)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::FuzzInput input(data, size);
  FlightSession session;
  session.set_wall_clock([] { return 1.7e9; });
  bool crashed = false;
  AircraftLayout layout;
  double t = 1.7e9;
  while (!input.empty()) {
    t += fuzz::next_step_seconds(input.byte());
    const auto piece = input.chunk(largest_record);
    // a buffer of exactly the delivered size, so a read past it is caught
    const std::vector<std::byte> delivered(piece.begin(), piece.end());
    const auto record = sc::parse_record(delivered);
    if (!record) continue;
    if (const auto* event = std::get_if<sc::EventRecord>(&*record)) {
      if (event->event == sc::crashed_event) crashed = true;
      if (event->event == sc::crash_reset_event) crashed = false;
      continue;
    }
    if (const auto* exception = std::get_if<sc::ExceptionRecord>(&*record)) {
      if (exception->send_id && *exception->send_id < sc::definition_size)
        layout.refuse(sc::aircraft_definition_entries[*exception->send_id].datum);
      continue;
    }
    if (std::holds_alternative<sc::QuitRecord>(*record)) crashed = false;
    const auto* object = std::get_if<sc::ObjectDataRecord>(&*record);
    if (!object) continue;
    if (!inside(object->data_block, delivered)) std::abort();
    const auto end =
        static_cast<std::size_t>(object->data_block.data() + object->data_block.size() - delivered.data());
    if (end > sc::read_u32_le(delivered, 0)) std::abort();  // the block lies within the stated size too
    const auto block = decode_msfs_data_block(object->data_block, layout);
    if (!block) continue;
    check_title(block->title);
    session.update(msfs_flight_sample(*block, t, crashed));
    session.drain_events();
    session.queue_new_positions();
  }
  fuzz::check_written_for_site(session);
  return 0;
}
