// The desktop's services on a real session bus: a private dbus-daemon, with a
// notification service and a settings portal of the test's own on it.
#include <gio/gio.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <future>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/desktop_notice.hpp"
#include "platform/system_theme.hpp"
#include "support/child_process.hpp"
#include "support/temp_folder.hpp"

namespace pelmora::test {
namespace {

using namespace std::chrono_literals;
using test_support::ChildProcess;

constexpr const char* notifications_xml = R"(<node>
  <interface name="org.freedesktop.Notifications">
    <method name="Notify">
      <arg type="s" direction="in"/><arg type="u" direction="in"/><arg type="s" direction="in"/>
      <arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="as" direction="in"/>
      <arg type="a{sv}" direction="in"/><arg type="i" direction="in"/>
      <arg type="u" direction="out"/>
    </method>
  </interface>
</node>)";

constexpr const char* portal_xml = R"(<node>
  <interface name="org.freedesktop.portal.Settings">
    <method name="Read">
      <arg type="s" direction="in"/><arg type="s" direction="in"/>
      <arg type="v" direction="out"/>
    </method>
  </interface>
</node>)";

// A service of the test's own: owns `name` on the bus at `address`, serves one
// interface at `path` from a main loop of its own, and answers every call with
// what `answer` gives for its parameters.
class BusService {
 public:
  using Answer = std::function<GVariant*(GVariant* parameters)>;

  BusService(const std::string& address, const char* name, const char* path, const char* xml, Answer answer)
      : answer_(std::move(answer)), context_(g_main_context_new()) {
    loop_ = g_main_loop_new(context_, FALSE);
    std::promise<bool> ready;
    auto started = ready.get_future();
    thread_ = std::thread([&] {
      g_main_context_push_thread_default(context_);
      ready.set_value(serve(address, name, path, xml));
      g_main_loop_run(loop_);
      g_main_context_pop_thread_default(context_);
    });
    up_ = started.get();
  }
  ~BusService() {
    g_main_loop_quit(loop_);
    thread_.join();
    if (bus_) g_object_unref(bus_);
    if (info_) g_dbus_node_info_unref(info_);
    g_main_loop_unref(loop_);
    g_main_context_unref(context_);
  }
  BusService(const BusService&) = delete;
  BusService& operator=(const BusService&) = delete;

  bool up() const { return up_; }

 private:
  bool serve(const std::string& address, const char* name, const char* path, const char* xml) {
    constexpr auto flags = static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                                             G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION);
    bus_ = g_dbus_connection_new_for_address_sync(address.c_str(), flags, nullptr, nullptr, nullptr);
    info_ = g_dbus_node_info_new_for_xml(xml, nullptr);
    if (!bus_ || !info_) return false;
    static const GDBusInterfaceVTable vtable{&BusService::on_call, nullptr, nullptr, {}};
    if (g_dbus_connection_register_object(bus_, path, info_->interfaces[0], &vtable, this, nullptr,
                                          nullptr) == 0)
      return false;
    GVariant* owned =
        g_dbus_connection_call_sync(bus_, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                    "org.freedesktop.DBus", "RequestName", g_variant_new("(su)", name, 0u),
                                    G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr);
    if (!owned) return false;
    g_variant_unref(owned);
    return true;
  }

  static void on_call(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                      GVariant* parameters, GDBusMethodInvocation* invocation, gpointer self) {
    g_dbus_method_invocation_return_value(invocation, static_cast<BusService*>(self)->answer_(parameters));
  }

  Answer answer_;
  GMainContext* context_;
  GMainLoop* loop_ = nullptr;
  GDBusConnection* bus_ = nullptr;
  GDBusNodeInfo* info_ = nullptr;
  std::thread thread_;
  bool up_ = false;
};

// The notification service: keeps what it was asked to show.
class NotificationService {
 public:
  struct Call {
    std::string app, title, body;
  };

  explicit NotificationService(const std::string& address)
      : service_(address, "org.freedesktop.Notifications", "/org/freedesktop/Notifications",
                 notifications_xml, [this](GVariant* parameters) { return on_notify(parameters); }) {}

  bool up() const { return service_.up(); }

  // The calls so far, once there are at least `n` (or the wait is over).
  std::vector<Call> calls(std::size_t n) {
    std::unique_lock lock(mutex_);
    arrived_.wait_for(lock, 10s, [&] { return calls_.size() >= n; });
    return calls_;
  }

 private:
  GVariant* on_notify(GVariant* parameters) {
    const gchar *app = nullptr, *icon = nullptr, *title = nullptr, *body = nullptr;
    guint32 replaces = 0;
    gint32 timeout = 0;
    g_variant_get(parameters, "(&su&s&s&s@as@a{sv}i)", &app, &replaces, &icon, &title, &body, nullptr,
                  nullptr, &timeout);
    {
      std::lock_guard lock(mutex_);
      calls_.push_back({app, title, body});
    }
    arrived_.notify_all();
    return g_variant_new("(u)", 1u);
  }

  std::mutex mutex_;
  std::condition_variable arrived_;
  std::vector<Call> calls_;
  // Last: it answers calls until it is gone, and the calls use the members above.
  BusService service_;
};

// A private session bus for one test.
class PrivateBus {
 public:
  PrivateBus() : daemon_("/usr/bin/dbus-daemon", {"--session", "--nofork", "--print-address=1"}) {
    if (auto line = daemon_.wait_for_line("unix:", 10s)) address_ = *line;
  }
  const std::optional<std::string>& address() const { return address_; }

 private:
  ChildProcess daemon_;
  std::optional<std::string> address_;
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
  PrivateBus bus_daemon;
  const auto& address = bus_daemon.address();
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
  PrivateBus bus_daemon;
  if (!bus_daemon.address()) GTEST_SKIP() << "dbus-daemon gave no address";
  EnvSetting bus("DBUS_SESSION_BUS_ADDRESS", *bus_daemon.address());
  make_desktop_notifier()->show({"Touchdown", "100 fpm"});
}

// The desktop portal's colour scheme, as GNOME and KDE answer it (a variant in a
// variant), and what a missing or odd answer gives.
TEST(SystemTheme, ThePortalsColourScheme) {
  PrivateBus bus_daemon;
  if (!bus_daemon.address()) GTEST_SKIP() << "dbus-daemon gave no address";
  EnvSetting bus("DBUS_SESSION_BUS_ADDRESS", *bus_daemon.address());
  TempFolder config("pelmora-gtk-");
  EnvSetting gtk_config("XDG_CONFIG_HOME", config.path().string());
  EnvSetting gtk_theme("GTK_THEME", std::nullopt);
  EXPECT_EQ(system_prefers_dark(), std::nullopt) << "no portal, no GTK settings";

  struct Case {
    std::string_view name;
    std::function<GVariant*()> value;
    std::optional<bool> dark;
  };
  const Case cases[] = {
      {"prefers dark", [] { return g_variant_new_variant(g_variant_new_uint32(1)); }, true},
      {"prefers light", [] { return g_variant_new_variant(g_variant_new_uint32(2)); }, false},
      {"no preference", [] { return g_variant_new_variant(g_variant_new_uint32(0)); }, std::nullopt},
      {"unwrapped", [] { return g_variant_new_uint32(1); }, true},
      {"a string", [] { return g_variant_new_variant(g_variant_new_string("dark")); }, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BusService portal(*bus_daemon.address(), "org.freedesktop.portal.Desktop",
                      "/org/freedesktop/portal/desktop", portal_xml,
                      [&](GVariant*) { return g_variant_new("(v)", c.value()); });
    ASSERT_TRUE(portal.up());
    EXPECT_EQ(system_prefers_dark(), c.dark);
  }
}

}  // namespace
}  // namespace pelmora::test
