#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/session_bus.hpp"

namespace pelmora {

namespace {

std::optional<std::string> session_bus_address() {
  if (const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS"); address && *address) return address;
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime) {
    const std::filesystem::path socket = std::filesystem::path(runtime) / "bus";
    std::error_code error;
    if (std::filesystem::exists(socket, error)) return "unix:path=" + socket.string();
  }
  return std::nullopt;
}

}  // namespace

GDBusConnection* connect_session_bus() {
  const auto address = session_bus_address();
  if (!address) return nullptr;
  constexpr auto flags = static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                                           G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION);
  return g_dbus_connection_new_for_address_sync(address->c_str(), flags, nullptr, nullptr, nullptr);
}

}  // namespace pelmora
