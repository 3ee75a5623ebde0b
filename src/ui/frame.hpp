// One frame of the window: messages first, then the close request, then drawing,
// then the dialog. Everything between the toolkit's new frame and its render.
#pragma once

#include "ui/app/desktop_app.hpp"
#include "ui/fonts.hpp"

namespace pelmora::ui {

// True when the window is to close now; false also tells a shell whose close was
// requested to cancel it.
bool run_frame(DesktopApp& app, const UiFonts& fonts, bool close_requested);

// The central panel and the dialog, acting on their clicks.
void draw_window(DesktopApp& app, const UiFonts& fonts);

}  // namespace pelmora::ui
