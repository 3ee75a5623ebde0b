// Subscriptions X-Plane may still be serving for a Pelmora that ended without
// cancelling them (killed, or the computer lost its power): X-Plane keeps sending
// to the dead port and, after enough of them, takes no new ones. So each running
// link notes its subscription in a small file of the state folder, named after its
// local port, and takes the note away when it cancels. A later start finds the
// notes whose port is free again (their run is gone, as a live one holds its port)
// and cancels them from that very port, the one X-Plane knows them by.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/udp.hpp"

namespace pelmora::xplane {

struct SubscriptionNote {
  Ipv4Endpoint xplane;  // where the requests went
  std::uint16_t local_port = 0;
  std::int32_t index_base = 0;
  bool operator==(const SubscriptionNote&) const = default;
};

// The note as its file holds it, and back; nullopt for a text that is no note.
std::string note_text(const SubscriptionNote& note);
std::optional<SubscriptionNote> read_note(std::string_view text);

class SubscriptionNotes {
 public:
  // Notes in `folder`, which must exist (the state folder).
  explicit SubscriptionNotes(std::filesystem::path folder) : folder_(std::move(folder)) {}

  // Writes or rewrites the note of the subscription from `note.local_port`.
  void keep(const SubscriptionNote& note) const;
  void forget(std::uint16_t local_port) const;

  // Cancels the subscription of every note whose port can be taken, from that
  // port, and removes the note (a note that can't be read goes too). Returns how
  // many were cancelled.
  int cancel_left_over() const;

 private:
  std::filesystem::path file_of(std::uint16_t local_port) const;

  std::filesystem::path folder_;
};

}  // namespace pelmora::xplane
