// Keeping, reading and cancelling the subscription notes.
#include "sim/xplane/subscription_notes.hpp"

#include <fstream>
#include <limits>
#include <system_error>
#include <utility>
#include <vector>

#include "core/json.hpp"
#include "platform/replace_file.hpp"
#include "sim/xplane/datarefs.hpp"
#include "sim/xplane/rref.hpp"

namespace pelmora::xplane {
namespace {

constexpr std::string_view file_prefix = "xplane-subscription-";
constexpr std::string_view file_suffix = ".json";
// a note is a line; anything much longer is not one of ours
constexpr std::size_t longest_note = 1024;

std::optional<std::uint16_t> port_in_name(const std::string& name) {
  if (!name.starts_with(file_prefix) || !name.ends_with(file_suffix)) return std::nullopt;
  const std::string digits =
      name.substr(file_prefix.size(), name.size() - file_prefix.size() - file_suffix.size());
  if (digits.empty() || digits.size() > 5 || digits.find_first_not_of("0123456789") != std::string::npos)
    return std::nullopt;
  const int port = std::stoi(digits);
  if (port < 1 || port > 65535) return std::nullopt;
  return static_cast<std::uint16_t>(port);
}

std::optional<std::string> read_small_file(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  std::string text(longest_note + 1, '\0');
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  text.resize(static_cast<std::size_t>(in.gcount()));
  if (text.size() > longest_note) return std::nullopt;
  return text;
}

template <typename T>
std::optional<T> whole_number(const Json& object, const char* key, std::int64_t low, std::int64_t high) {
  const auto found = object.find(key);
  if (found == object.end() || !found->is_number_integer()) return std::nullopt;
  const auto value = found->get<std::int64_t>();
  if (value < low || value > high) return std::nullopt;
  return static_cast<T>(value);
}

// X-Plane matches a cancel to its subscription by the port it came from and the
// index, so the requests go out from the noted port with the noted indices.
void cancel(UdpSocket& socket, const SubscriptionNote& note) {
  for (std::size_t slot = 0; slot < dataref_count; ++slot)
    (void)socket.send_to(table_request(slot, cancel_frequency, note.index_base), note.xplane);
}

}  // namespace

std::string note_text(const SubscriptionNote& note) {
  Json address = Json::array();
  for (const std::uint8_t part : note.xplane.address) address.push_back(part);
  return to_compact_json(Json{{"xplane_address", address},
                              {"xplane_port", note.xplane.port},
                              {"local_port", note.local_port},
                              {"index_base", note.index_base}}) +
         "\n";
}

std::optional<SubscriptionNote> read_note(std::string_view text) {
  const auto json = parse_json(text);
  if (!json || !json->is_object()) return std::nullopt;
  const auto address = json->find("xplane_address");
  if (address == json->end() || !address->is_array() || address->size() != 4) return std::nullopt;
  SubscriptionNote note;
  for (std::size_t i = 0; i < 4; ++i) {
    const Json& part = (*address)[i];
    if (!part.is_number_unsigned() || part.get<std::uint64_t>() > 255) return std::nullopt;
    note.xplane.address[i] = static_cast<std::uint8_t>(part.get<std::uint64_t>());
  }
  const auto xplane_port = whole_number<std::uint16_t>(*json, "xplane_port", 1, 65535);
  const auto local_port = whole_number<std::uint16_t>(*json, "local_port", 1, 65535);
  // the table must fit above the base, as it does for every base a link draws
  const auto base = whole_number<std::int32_t>(*json, "index_base", 0,
                                               std::numeric_limits<std::int32_t>::max() - dataref_count);
  if (!xplane_port || !local_port || !base) return std::nullopt;
  note.xplane.port = *xplane_port;
  note.local_port = *local_port;
  note.index_base = *base;
  return note;
}

std::filesystem::path SubscriptionNotes::file_of(std::uint16_t local_port) const {
  return folder_ / (std::string(file_prefix) + std::to_string(local_port) + std::string(file_suffix));
}

// A note that can't be written only means a kill would leave X-Plane sending to a
// dead port, as it did before notes were kept; the flight goes on.
void SubscriptionNotes::keep(const SubscriptionNote& note) const {
  (void)replace_file_contents(file_of(note.local_port), note_text(note));
}

void SubscriptionNotes::forget(std::uint16_t local_port) const {
  std::error_code ignored;
  std::filesystem::remove(file_of(local_port), ignored);
}

int SubscriptionNotes::cancel_left_over() const {
  std::vector<std::pair<std::uint16_t, std::filesystem::path>> found;
  std::error_code error;
  for (std::filesystem::directory_iterator it(folder_, error), end; !error && it != end;
       it.increment(error)) {
    if (const auto port = port_in_name(it->path().filename().string())) found.emplace_back(*port, it->path());
  }
  int cancelled = 0;
  for (const auto& [port, file] : found) {
    const auto text = read_small_file(file);
    const auto note = text ? read_note(*text) : std::nullopt;
    if (!note || note->local_port != port) {
      forget(port);
      continue;
    }
    // a run that still holds its port is alive and cancels its own
    auto socket = UdpSocket::bind({{0, 0, 0, 0}, port});
    if (!socket) continue;
    cancel(*socket, *note);
    forget(port);
    ++cancelled;
  }
  return cancelled;
}

}  // namespace pelmora::xplane
