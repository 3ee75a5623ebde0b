// The user's D-Bus session bus on Linux, for the desktop's services (notices, the
// colour scheme).
#pragma once

#include <gio/gio.h>

namespace pelmora {

// A new connection to the session bus the desktop announced (its address, or the
// bus socket in the runtime folder); nullptr where none runs. GLib's own lookup
// would start a bus through X11 where none runs, which no notice is worth.
// Release with g_object_unref.
GDBusConnection* connect_session_bus();

}  // namespace pelmora
