// Short notices shown by the desktop outside the window: the touchdown, the filing
// result, a site that stays silent. A pilot flying full-screen sees them.
#pragma once

#include <memory>
#include <string>

namespace pelmora {

struct DesktopNotice {
  std::string title;
  std::string body;
};

class DesktopNotifier {
 public:
  virtual ~DesktopNotifier() = default;
  // Returns at once; the notice is shown from a thread of the notifier's own, and
  // one the desktop can't show is dropped.
  virtual void show(DesktopNotice notice) = 0;
};

// Linux: the freedesktop notification service on the session bus (none is started
// where no bus runs). Windows: a balloon of a notification-area icon.
std::unique_ptr<DesktopNotifier> make_desktop_notifier();

}  // namespace pelmora
