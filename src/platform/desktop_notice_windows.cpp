// Notices as balloons of a notification-area icon, which Windows turns into toasts.
// The icon and its hidden message window belong to a thread of their own, made at
// the first notice and removed when the program ends.
#include <windows.h>
// after windows.h, which it needs
#include <shellapi.h>

#include <algorithm>
#include <string>
#include <thread>

#include "core/channel.hpp"
#include "platform/desktop_notice.hpp"
#include "platform/thread_name.hpp"
#include "platform/win32_text.hpp"

namespace pelmora {

namespace {

constexpr UINT icon_id = 1;
constexpr wchar_t window_class[] = L"PelmoraNotices";

template <std::size_t N>
void copy_text(wchar_t (&field)[N], const std::string& text) {
  const std::wstring wide = win32::widen(text);
  const std::size_t n = std::min(wide.size(), N - 1);
  std::copy_n(wide.begin(), n, field);
  field[n] = L'\0';
}

HWND make_message_window() {
  WNDCLASSEXW window{};
  window.cbSize = sizeof window;
  window.lpfnWndProc = DefWindowProcW;
  window.hInstance = GetModuleHandleW(nullptr);
  window.lpszClassName = window_class;
  RegisterClassExW(&window);
  return CreateWindowExW(0, window_class, L"Pelmora", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                         GetModuleHandleW(nullptr), nullptr);
}

HICON program_icon() {
  if (HICON icon = LoadIconW(GetModuleHandleW(nullptr), L"GLFW_ICON")) return icon;
  return LoadIconW(nullptr, IDI_APPLICATION);
}

NOTIFYICONDATAW icon_data(HWND window) {
  NOTIFYICONDATAW data{};
  data.cbSize = sizeof data;
  data.hWnd = window;
  data.uID = icon_id;
  return data;
}

bool add_icon(HWND window) {
  NOTIFYICONDATAW data = icon_data(window);
  data.uFlags = NIF_ICON | NIF_TIP;
  data.hIcon = program_icon();
  copy_text(data.szTip, "Pelmora");
  return Shell_NotifyIconW(NIM_ADD, &data) != FALSE;
}

void show_balloon(HWND window, const DesktopNotice& notice) {
  NOTIFYICONDATAW data = icon_data(window);
  data.uFlags = NIF_INFO;
  data.dwInfoFlags = NIIF_INFO;
  copy_text(data.szInfoTitle, notice.title);
  copy_text(data.szInfo, notice.body);
  Shell_NotifyIconW(NIM_MODIFY, &data);
}

void pump_messages() {
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
}

class TrayNotifier final : public DesktopNotifier {
 public:
  TrayNotifier() {
    auto [tx, rx] = make_channel<DesktopNotice>();
    notices_ = std::move(tx);
    thread_ = std::thread([rx = std::move(rx)]() mutable { deliver(rx); });
  }
  ~TrayNotifier() override {
    notices_.reset();
    thread_.join();
  }
  TrayNotifier(const TrayNotifier&) = delete;
  TrayNotifier& operator=(const TrayNotifier&) = delete;

  void show(DesktopNotice notice) override { notices_.send(std::move(notice)); }

 private:
  static void deliver(Receiver<DesktopNotice>& notices) {
    set_current_thread_name("notices");
    HWND window = nullptr;
    bool icon = false;
    while (auto notice = notices.recv()) {
      if (!window) {
        window = make_message_window();
        icon = window && add_icon(window);
      }
      if (icon) show_balloon(window, *notice);
      pump_messages();
    }
    if (icon) {
      NOTIFYICONDATAW data = icon_data(window);
      Shell_NotifyIconW(NIM_DELETE, &data);
    }
    if (window) DestroyWindow(window);
  }

  Sender<DesktopNotice> notices_;
  std::thread thread_;
};

}  // namespace

std::unique_ptr<DesktopNotifier> make_desktop_notifier() {
  return std::make_unique<TrayNotifier>();
}

}  // namespace pelmora
