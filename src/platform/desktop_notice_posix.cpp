// Notices through the freedesktop notification service (org.freedesktop.Notifications)
// on the user's session bus, called from a thread of their own so a slow or hung
// notification daemon never holds up the window.
#include <gio/gio.h>

#include <string>
#include <thread>

#include "core/channel.hpp"
#include "platform/desktop_notice.hpp"
#include "platform/session_bus.hpp"
#include "platform/thread_name.hpp"

namespace pelmora {

namespace {

constexpr gint call_timeout_ms = 5000;

// Valid UTF-8 for the bus, and the body's markup characters escaped: servers may
// read the body as markup, and it can carry the site's words.
std::string valid_text(const std::string& text) {
  gchar* valid = g_utf8_make_valid(text.c_str(), static_cast<gssize>(text.size()));
  std::string out(valid);
  g_free(valid);
  return out;
}

std::string body_markup(const std::string& text) {
  const std::string valid = valid_text(text);
  gchar* escaped = g_markup_escape_text(valid.c_str(), static_cast<gssize>(valid.size()));
  std::string out(escaped);
  g_free(escaped);
  return out;
}

void send_notice(GDBusConnection* bus, const DesktopNotice& notice) {
  const std::string title = valid_text(notice.title);
  const std::string body = body_markup(notice.body);
  GVariant* no_actions = g_variant_new_array(G_VARIANT_TYPE_STRING, nullptr, 0);
  GVariant* no_hints = g_variant_new_array(G_VARIANT_TYPE("{sv}"), nullptr, 0);
  GVariant* args = g_variant_new("(susss@as@a{sv}i)", "Pelmora", 0u, "", title.c_str(), body.c_str(),
                                 no_actions, no_hints, -1);
  GVariant* reply = g_dbus_connection_call_sync(
      bus, "org.freedesktop.Notifications", "/org/freedesktop/Notifications", "org.freedesktop.Notifications",
      "Notify", args, G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, call_timeout_ms, nullptr, nullptr);
  // No daemon, or one that refused: the notice is only a courtesy.
  if (reply) g_variant_unref(reply);
}

class BusNotifier final : public DesktopNotifier {
 public:
  BusNotifier() {
    auto [tx, rx] = make_channel<DesktopNotice>();
    notices_ = std::move(tx);
    thread_ = std::thread([rx = std::move(rx)]() mutable { deliver(rx); });
  }
  ~BusNotifier() override {
    notices_.reset();
    thread_.join();
  }
  BusNotifier(const BusNotifier&) = delete;
  BusNotifier& operator=(const BusNotifier&) = delete;

  void show(DesktopNotice notice) override { notices_.send(std::move(notice)); }

 private:
  static void deliver(Receiver<DesktopNotice>& notices) {
    set_current_thread_name("notices");
    GDBusConnection* bus = nullptr;
    bool tried = false;
    while (auto notice = notices.recv()) {
      // Connected at the first notice: most runs never show one.
      if (!tried) {
        tried = true;
        bus = connect_session_bus();
      }
      if (bus) send_notice(bus, *notice);
    }
    if (bus) g_object_unref(bus);
  }

  Sender<DesktopNotice> notices_;
  std::thread thread_;
};

}  // namespace

std::unique_ptr<DesktopNotifier> make_desktop_notifier() {
  return std::make_unique<BusNotifier>();
}

}  // namespace pelmora
