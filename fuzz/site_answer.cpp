// Feeds site answers to every record decoder: the first byte picks the record, the
// rest is the answer body as the site sent it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "api/record_decoding.hpp"
#include "api/report_address.hpp"
#include "core/json.hpp"
#include "core/text.hpp"

using namespace pelmora;

namespace {

// What the site client does with an error status: the "error" text of a JSON body.
void read_error_body(std::string_view text) {
  if (auto body = parse_json(text); body && body->is_object()) {
    auto it = body->find("error");
    if (it != body->end() && it->is_string()) (void)it->get<std::string>();
  }
}

// An answer kept as it came must write out as JSON that reads back the same.
void check_kept_answer(std::string_view text) {
  auto answer = decode_answer<JsonAnswer>(text);
  if (!answer) return;
  (void)flight_id_from(*answer);
  const std::string written = to_compact_json(answer->value);
  if (!is_valid_utf8(text)) return;  // the client refuses such answers before decoding
  // compared as text: comparing the values would recurse as deep as the answer nests
  auto again = parse_json(written);
  if (!again || to_compact_json(*again) != written) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
  switch (data[0] % 10) {
    case 0: (void)decode_answer<PilotInfo>(text); break;
    case 1: (void)decode_answer<AirportInfo>(text); break;
    case 2: (void)decode_answer<AssignmentList>(text); break;
    case 3: (void)decode_answer<FleetList>(text); break;
    case 4: (void)decode_answer<TravelResult>(text); break;
    case 5:
      if (auto finish = decode_answer<FinishResult>(text))
        (void)report_address("https://air.example/va/", finish->report_url);
      break;
    case 6: check_kept_answer(text); break;
    case 7: (void)decode_answer<NoRecord>(text); break;
    case 8: read_error_body(text); break;
    default:
      if (auto answer = decode_answer<JsonAnswer>(text)) (void)flight_id_from(*answer);
      break;
  }
  return 0;
}
