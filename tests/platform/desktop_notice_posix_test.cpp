// Desktop notices on a real session bus: a private dbus-daemon, and a notification
// service of the test's own on it that keeps what it was asked to show.
#include <gio/gio.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/desktop_notice.hpp"
#include "support/child_process.hpp"
#include "support/temp_folder.hpp"

namespace pelmora::test {
namespace {

using namespace std::chrono_literals;
using test_support::ChildProcess;

constexpr const char* service_xml = R"(<node>
  <interface name="org.freedesktop.Notifications">
    <method name="Notify">
      <arg type="s" direction="in"/><arg type="u" direction="in"/><arg type="s" direction="in"/>
      <arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="as" direction="in"/>
      <arg type="a{sv}" direction="in"/><arg type="i" direction="in"/>
      <arg type="u" direction="out"/>
    </method>
  </interface>
</node>)";

// The notification service: owns org.freedesktop.Notifications on the bus at
// `address` and answers Notify from a main loop of its own.
class NotificationService {
 public:
  struct Call {
    std::string app, title, body;
  };

  explicit NotificationService(const std::string& address) : context_(g_main_context_new()) {
    loop_ = g_main_loop_new(context_, FALSE);
    std::promise<bool> ready;
    auto started = ready.get_future();
    thread_ = std::thread([this, address, &ready] {
      g_main_context_push_thread_default(context_);
      ready.set_value(serve(address));
      g_main_loop_run(loop_);
      g_main_context_pop_thread_default(context_);
    });
    up_ = started.get();
  }
  ~NotificationService() {
    g_main_loop_quit(loop_);
    thread_.join();
    if (bus_) g_object_unref(bus_);
    if (info_) g_dbus_node_info_unref(info_);
    g_main_loop_unref(loop_);
    g_main_context_unref(context_);
  }

  bool up() const { return up_; }

  // The calls so far, once there are at least `n` (or the wait is over).
  std::vector<Call> calls(std::size_t n) {
    std::unique_lock lock(mutex_);
    arrived_.wait_for(lock, 10s, [&] { return calls_.size() >= n; });
    return calls_;
  }

 private:
  bool serve(const std::string& address) {
    constexpr auto flags = static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                                             G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION);
    bus_ = g_dbus_connection_new_for_address_sync(address.c_str(), flags, nullptr, nullptr, nullptr);
    info_ = g_dbus_node_info_new_for_xml(service_xml, nullptr);
    if (!bus_ || !info_) return false;
    static const GDBusInterfaceVTable vtable{&NotificationService::on_call, nullptr, nullptr, {}};
    if (g_dbus_connection_register_object(bus_, "/org/freedesktop/Notifications", info_->interfaces[0],
                                          &vtable, this, nullptr, nullptr) == 0)
      return false;
    GVariant* owned = g_dbus_connection_call_sync(
        bus_, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
        g_variant_new("(su)", "org.freedesktop.Notifications", 0u), G_VARIANT_TYPE("(u)"),
        G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr);
    if (!owned) return false;
    g_variant_unref(owned);
    return true;
  }

  static void on_call(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                      GVariant* parameters, GDBusMethodInvocation* invocation, gpointer self) {
    const gchar *app = nullptr, *icon = nullptr, *title = nullptr, *body = nullptr;
    guint32 replaces = 0;
    gint32 timeout = 0;
    g_variant_get(parameters, "(&su&s&s&s@as@a{sv}i)", &app, &replaces, &icon, &title, &body, nullptr,
                  nullptr, &timeout);
    auto* service = static_cast<NotificationService*>(self);
    {
      std::lock_guard lock(service->mutex_);
      service->calls_.push_back({app, title, body});
    }
    service->arrived_.notify_all();
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(u)", 1u));
  }

  GMainContext* context_;
  GMainLoop* loop_ = nullptr;
  GDBusConnection* bus_ = nullptr;
  GDBusNodeInfo* info_ = nullptr;
  std::thread thread_;
  bool up_ = false;
  std::mutex mutex_;
  std::condition_variable arrived_;
  std::vector<Call> calls_;
};

// Sets an environment variable for the test's length, or unsets it.
class EnvSetting {
 public:
  EnvSetting(const char* name, std::optional<std::string> value) : name_(name) {
    if (const char* old = getenv(name)) old_ = old;
    if (value) {
      setenv(name, value->c_str(), 1);
    } else {
      unsetenv(name);
    }
  }
  ~EnvSetting() {
    if (old_) {
      setenv(name_, old_->c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

TEST(DesktopNotice, ReachesTheNotificationServiceAsText) {
  ChildProcess daemon("/usr/bin/dbus-daemon", {"--session", "--nofork", "--print-address=1"});
  ASSERT_TRUE(daemon.started());
  const auto address = daemon.wait_for_line("unix:", 10s);
  if (!address) GTEST_SKIP() << "dbus-daemon gave no address";
  NotificationService service(*address);
  ASSERT_TRUE(service.up());
  EnvSetting bus("DBUS_SESSION_BUS_ADDRESS", *address);

  {
    auto notifier = make_desktop_notifier();
    notifier->show({"Touchdown", "142 fpm · 1.23 G"});
    // The site's words may carry markup and broken UTF-8: shown as plain, valid text.
    notifier->show({"Flight report filed", "NOT APPROVED <b>late</b> & \xff"});
  }
  const auto calls = service.calls(2);
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].app, "Pelmora");
  EXPECT_EQ(calls[0].title, "Touchdown");
  EXPECT_EQ(calls[0].body, "142 fpm · 1.23 G");
  EXPECT_EQ(calls[1].body, "NOT APPROVED &lt;b&gt;late&lt;/b&gt; &amp; \uFFFD");
}

// No session bus, or a bus without a notification service: the notices are
// dropped, and the notifier still ends when the window does.
TEST(DesktopNotice, WithoutAServiceNothingHappens) {
  TempFolder runtime("pelmora-runtime-");
  {
    EnvSetting bus("DBUS_SESSION_BUS_ADDRESS", std::nullopt);
    EnvSetting folder("XDG_RUNTIME_DIR", runtime.path().string());
    make_desktop_notifier()->show({"Touchdown", "100 fpm"});
  }
  ChildProcess daemon("/usr/bin/dbus-daemon", {"--session", "--nofork", "--print-address=1"});
  const auto address = daemon.wait_for_line("unix:", 10s);
  if (!address) GTEST_SKIP() << "dbus-daemon gave no address";
  EnvSetting bus("DBUS_SESSION_BUS_ADDRESS", *address);
  make_desktop_notifier()->show({"Touchdown", "100 fpm"});
}

}  // namespace
}  // namespace pelmora::test
