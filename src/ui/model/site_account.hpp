// The group "Airline website" as state: where the site is, the key, and the line
// that says who signed in.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "api/site_address.hpp"
#include "ui/model/rgb.hpp"

namespace pelmora {

inline constexpr Rgb pilot_ok_colour{46, 139, 87};
inline constexpr Rgb pilot_failed_colour{178, 34, 34};

struct SiteAccount {
  std::string site_address;
  std::string api_key;
  std::string pilot_line = "Not checked yet";
  // Green after a pilot check, red after a failed one; plain before either.
  std::optional<Rgb> pilot_line_colour;
  // The signed-in pilot, whose flights the journal keeps under this id.
  std::optional<std::int32_t> pilot_id;
  // Where the site says the pilot is; empty when it doesn't say.
  std::string airport;
  // A pilot check is on its way.
  bool pilot_busy = false;
  // No keyring took the key at the last save, so it isn't kept for the next start
  // unless the pilot keeps it in a file.
  bool key_unprotected = false;
  bool key_in_file = false;

  // The site address sends the key over plain http to another computer; the
  // window warns under the address field.
  bool key_sent_unencrypted() const { return sends_key_unencrypted(site_address); }
};

}  // namespace pelmora
