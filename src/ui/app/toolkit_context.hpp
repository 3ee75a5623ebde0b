// The window as the application state sees it: a handle that any thread may use to
// ask for a repaint, and the two requests the UI thread makes of the window.
#pragma once

namespace pelmora {

class ToolkitContext {
 public:
  virtual ~ToolkitContext() = default;
  // Safe from any thread, also after the window is gone (then it does nothing).
  virtual void request_repaint() = 0;
  // UI thread only.
  virtual void request_close() = 0;
  virtual void request_focus() = 0;
  // Whether the window has the keyboard: a pilot looking at it needs no notice.
  virtual bool in_front() = 0;
};

}  // namespace pelmora
