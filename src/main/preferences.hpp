// How the pilot likes the window to behave, kept in the settings.
#pragma once

namespace pelmora {

struct Preferences {
  // Touchdown, filing result and a lasting site outage as desktop notices.
  bool notifications = true;
};

}  // namespace pelmora
