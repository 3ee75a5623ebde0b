// Window, fonts, icon and the event loop. The loop sleeps in the toolkit's wait until
// input arrives or another thread asks for a repaint, then draws a few frames so
// the immediate-mode layout settles (FramePacer); an idle window draws nothing,
// also when the system wakes it with messages that change nothing (Wine's hover
// timer posts three a second while the pointer rests inside).
#include "main/glfw_shell.hpp"

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>
#include <backends/imgui_impl_glfw.h>
#include <backends/imgui_impl_opengl3.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <GL/gl.h>

#include <algorithm>
#include <cstdint>
#include <iostream>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "main/frame_pacer.hpp"
#include "main/input_queue.hpp"
#include "main/window_icon.hpp"
#include "main/window_place.hpp"
#include "platform/error_box.hpp"
#include "ui/app/desktop_app.hpp"
#include "ui/draw_fingerprint.hpp"
#include "ui/fonts.hpp"
#include "ui/frame.hpp"
#include "ui/theme.hpp"

namespace pelmora {

namespace {

constexpr int window_width = 940;
constexpr int window_height = 760;
constexpr int min_width = 760;
constexpr int min_height = 600;
// The compact view: the phase, the figures and the buttons, above the simulator.
constexpr int compact_width = 420;
constexpr int compact_height = 330;
constexpr int compact_min_width = 320;
constexpr int compact_min_height = 240;

class GlfwContext final : public ToolkitContext {
 public:
  explicit GlfwContext(GLFWwindow* window) : window_(window) {}

  void request_repaint() override {
    std::lock_guard lock(mutex_);
    if (!window_) return;
    repaint_ = true;
    glfwPostEmptyEvent();
  }
  void request_close() override {
    std::lock_guard lock(mutex_);
    if (!window_) return;
    glfwSetWindowShouldClose(window_, GLFW_TRUE);
    repaint_ = true;
    glfwPostEmptyEvent();
  }
  // Whether a repaint was asked for since the last call.
  bool take_repaint_request() {
    std::lock_guard lock(mutex_);
    return std::exchange(repaint_, false);
  }
  void request_focus() override {
    std::lock_guard lock(mutex_);
    if (window_) glfwFocusWindow(window_);
  }
  bool in_front() override {
    std::lock_guard lock(mutex_);
    return window_ && glfwGetWindowAttrib(window_, GLFW_FOCUSED) == GLFW_TRUE;
  }
  // After this no thread reaches GLFW through the handle, so the window and the
  // library can go while jobs still run.
  void detach() {
    std::lock_guard lock(mutex_);
    window_ = nullptr;
  }

 private:
  std::mutex mutex_;
  GLFWwindow* window_;
  bool repaint_ = false;
};

// Input waiting for the next frames, a count of input so the loop knows to keep
// drawing for a moment, and a change of the monitor's scale. ImGui's back end
// installs no callbacks: keys, buttons, text, the wheel and the pointer's moves go
// through the queue; the back end still reads where the pointer is each frame.
struct InputActivity {
  std::uint64_t count = 0;
  bool scale_changed = false;
  // The window's pixels need drawing again whatever the frame holds: shown anew,
  // uncovered, resized.
  bool exposed = true;
  InputQueue queue{ModifierKeys{{GLFW_KEY_LEFT_CONTROL, GLFW_KEY_RIGHT_CONTROL},
                                {GLFW_KEY_LEFT_SHIFT, GLFW_KEY_RIGHT_SHIFT},
                                {GLFW_KEY_LEFT_ALT, GLFW_KEY_RIGHT_ALT}}};
};

InputActivity& activity_of(GLFWwindow* window) {
  return *static_cast<InputActivity*>(glfwGetWindowUserPointer(window));
}

void queue_input(GLFWwindow* window, const InputEvent& event) {
  InputActivity& activity = activity_of(window);
  activity.queue.push(event);
  ++activity.count;
}

void count_input(GLFWwindow* window) {
  ++activity_of(window).count;
}

void expose(GLFWwindow* window) {
  activity_of(window).exposed = true;
  count_input(window);
}

void install_activity_callbacks(GLFWwindow* window, InputActivity& activity) {
  using Kind = InputEvent::Kind;
  glfwSetWindowUserPointer(window, &activity);
  glfwSetCursorPosCallback(window, [](GLFWwindow* w, double x, double y) {
    queue_input(w, InputEvent{.kind = Kind::pointer, .x = static_cast<float>(x), .y = static_cast<float>(y)});
  });
  glfwSetMouseButtonCallback(window, [](GLFWwindow* w, int button, int action, int) {
    // Where the button went: some systems tell of the move to it only afterwards
    // (Wine), and the press must come after the hover there.
    double x = 0.0;
    double y = 0.0;
    glfwGetCursorPos(w, &x, &y);
    queue_input(w, InputEvent{.kind = Kind::pointer, .x = static_cast<float>(x), .y = static_cast<float>(y)});
    queue_input(w, InputEvent{.kind = Kind::mouse_button, .code = button, .down = action == GLFW_PRESS});
  });
  glfwSetScrollCallback(window, [](GLFWwindow* w, double x, double y) {
    queue_input(
        w,
        InputEvent{.kind = Kind::wheel, .wheel_x = static_cast<float>(x), .wheel_y = static_cast<float>(y)});
  });
  glfwSetKeyCallback(window, [](GLFWwindow* w, int key, int, int action, int) {
    if (action == GLFW_REPEAT) action = GLFW_PRESS;
    queue_input(w, InputEvent{.kind = Kind::key, .code = key, .down = action == GLFW_PRESS});
  });
  glfwSetCharCallback(window, [](GLFWwindow* w, unsigned int c) {
    queue_input(w, InputEvent{.kind = Kind::text, .code = static_cast<int>(c)});
  });
  glfwSetCursorEnterCallback(window, [](GLFWwindow* w, int entered) {
    ImGui_ImplGlfw_CursorEnterCallback(w, entered);
    count_input(w);
  });
  glfwSetWindowFocusCallback(window, [](GLFWwindow* w, int focused) {
    ImGui_ImplGlfw_WindowFocusCallback(w, focused);
    if (!focused) activity_of(w).queue.release_all();
    count_input(w);
  });
  glfwSetWindowSizeCallback(window, [](GLFWwindow* w, int, int) { expose(w); });
  glfwSetWindowRefreshCallback(window, [](GLFWwindow* w) { expose(w); });
  glfwSetFramebufferSizeCallback(window, [](GLFWwindow* w, int, int) { expose(w); });
  glfwSetWindowCloseCallback(window, [](GLFWwindow* w) { count_input(w); });
  glfwSetWindowContentScaleCallback(window, [](GLFWwindow* w, float, float) {
    activity_of(w).scale_changed = true;
    count_input(w);
  });
}

std::string glfw_error_text() {
  const char* description = nullptr;
  glfwGetError(&description);
  return description ? description : "the window system is not available";
}

void report_start_failure() {
  const std::string text = glfw_error_text();
  std::cerr << "Error: " << text << '\n';
  show_error_without_console("Pelmora", "Pelmora can't open its window: " + text);
}

// On Windows the window takes the program's icon resource, which holds every size.
void set_icon([[maybe_unused]] GLFWwindow* window) {
#ifndef _WIN32
  const auto icon = decode_rgba_png(window_icon_png());
  if (!icon) return;
  GLFWimage image{icon->width, icon->height, const_cast<unsigned char*>(icon->pixels.data())};
  glfwSetWindowIcon(window, 1, &image);
#endif
}

float content_scale(GLFWwindow* window) {
  float x = 1.0f;
  float y = 1.0f;
  glfwGetWindowContentScale(window, &x, &y);
  return x > 0.0f ? x : 1.0f;
}

// The monitors' work areas, the primary one first (GLFW lists it first), less the
// window's frame: the room for the window's inside.
std::vector<ScreenArea> work_areas(GLFWwindow* window) {
  WindowFrame frame;
  glfwGetWindowFrameSize(window, &frame.left, &frame.top, &frame.right, &frame.bottom);
  int count = 0;
  GLFWmonitor** monitors = glfwGetMonitors(&count);
  std::vector<ScreenArea> areas;
  for (int i = 0; monitors && i < count; ++i) {
    ScreenArea a;
    glfwGetMonitorWorkarea(monitors[i], &a.x, &a.y, &a.width, &a.height);
    if (a.width > 0 && a.height > 0) areas.push_back(inside_frame(a, frame));
  }
  return areas;
}

WindowPlace current_place(GLFWwindow* window) {
  WindowPlace place;
  glfwGetWindowPos(window, &place.x, &place.y);
  glfwGetWindowSize(window, &place.width, &place.height);
  return place;
}

// The least size of the view, but no more than the monitor the window is on shows:
// a window taller than a small screen would hide its foot below the screen's edge.
void set_size_limits(GLFWwindow* window, float scale, bool compact) {
  int width = static_cast<int>((compact ? compact_min_width : min_width) * scale);
  int height = static_cast<int>((compact ? compact_min_height : min_height) * scale);
  const std::vector<ScreenArea> areas = work_areas(window);
  if (const ScreenArea* area = area_of(current_place(window), areas)) {
    width = std::min(width, area->width);
    height = std::min(height, area->height);
  }
  glfwSetWindowSizeLimits(window, width, height, GLFW_DONT_CARE, GLFW_DONT_CARE);
}

void move_window(GLFWwindow* window, const WindowPlace& place) {
  glfwSetWindowSize(window, place.width, place.height);
  glfwSetWindowPos(window, place.x, place.y);
}

// A remembered place, on a monitor that still shows it.
void put_window(GLFWwindow* window, const WindowPlace& remembered, bool compact) {
  const float scale = content_scale(window);
  const int least_width = static_cast<int>((compact ? compact_min_width : min_width) * scale);
  const int least_height = static_cast<int>((compact ? compact_min_height : min_height) * scale);
  move_window(window, place_on_screen(remembered, work_areas(window), least_width, least_height));
  set_size_limits(window, scale, compact);
}

// The view shown, and the full window's place and state while the compact view
// shows, to go back to.
struct WindowMode {
  bool compact = false;
  std::optional<WindowPlace> full;
  bool full_maximized = false;
  std::optional<WindowPlace> compact_place;
};

void show_mode(GLFWwindow* window, WindowMode& mode, bool compact) {
  if (mode.compact == compact) return;
  mode.compact = compact;
  const float scale = content_scale(window);
  if (compact) {
    mode.full_maximized = glfwGetWindowAttrib(window, GLFW_MAXIMIZED) == GLFW_TRUE;
    if (mode.full_maximized) glfwRestoreWindow(window);
    mode.full = current_place(window);
  } else {
    mode.compact_place = current_place(window);
  }
  set_size_limits(window, scale, compact);
  glfwSetWindowAttrib(window, GLFW_FLOATING, compact ? GLFW_TRUE : GLFW_FALSE);
  if (compact) {
    if (mode.compact_place) {
      put_window(window, *mode.compact_place, true);
    } else {
      glfwSetWindowSize(window, static_cast<int>(compact_width * scale),
                        static_cast<int>(compact_height * scale));
    }
  } else {
    if (mode.full) put_window(window, *mode.full, false);
    if (mode.full_maximized) glfwMaximizeWindow(window);
  }
}

// The window as it opened last time: the full window's place, then the compact
// view over it when that was showing.
void restore_window(GLFWwindow* window, WindowMode& mode, const WindowMemory& memory, bool compact) {
  mode.compact_place = memory.compact;
  if (memory.full) {
    put_window(window, *memory.full, false);
  } else {
    // Left alone where it fits, so the window manager places it as it shows.
    const WindowPlace opened = current_place(window);
    const WindowPlace place = first_place(opened, work_areas(window));
    if (place != opened) move_window(window, place);
    set_size_limits(window, content_scale(window), false);
  }
  show_mode(window, mode, compact);
  mode.full_maximized = memory.full_maximized;
}

// What the settings keep of the window, taken as it is now; a window that is
// minimised keeps what it had.
void remember_window(GLFWwindow* window, const WindowMode& mode, WindowMemory& memory) {
  if (glfwGetWindowAttrib(window, GLFW_ICONIFIED) == GLFW_TRUE) return;
  memory.compact_view = mode.compact;
  if (mode.compact) {
    memory.compact = current_place(window);
    memory.full = mode.full;
    memory.full_maximized = mode.full_maximized;
    return;
  }
  memory.compact = mode.compact_place;
  memory.full_maximized = glfwGetWindowAttrib(window, GLFW_MAXIMIZED) == GLFW_TRUE;
  if (!memory.full_maximized) memory.full = current_place(window);
}

// Fonts and the style's sizes at the monitor's scale, so text stays crisp at 150 %.
ui::UiFonts apply_scale(float scale) {
  ImGuiIO& io = ImGui::GetIO();
  io.Fonts->Clear();
  const ui::UiFonts fonts = ui::load_fonts(*io.Fonts, scale);
  ui::apply_style(ui::style_is_dark(), scale);
  return fonts;
}

GLFWwindow* open_window() {
  glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
  glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 0);
  glfwWindowHintString(GLFW_X11_CLASS_NAME, "Pelmora");
  glfwWindowHintString(GLFW_X11_INSTANCE_NAME, "pelmora");
  glfwWindowHint(GLFW_SCALE_TO_MONITOR, GLFW_TRUE);
  // Shown once it has been put where it was last time.
  glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);
  GLFWwindow* window = glfwCreateWindow(window_width, window_height, "Pelmora", nullptr, nullptr);
  if (!window) return nullptr;
  set_size_limits(window, content_scale(window), false);
  set_icon(window);
  glfwMakeContextCurrent(window);
  glfwSwapInterval(1);
  return window;
}

// A popup or window that opened in this frame is hidden for a frame or two while
// it takes its size; without more frames it would show only at the next input.
bool windows_still_appearing() {
  for (const ImGuiWindow* w : GImGui->Windows) {
    if (w->Active && (w->HiddenFramesCannotSkipItems > 0 || w->HiddenFramesCanSkipItems > 0)) return true;
  }
  return false;
}

void render(GLFWwindow* window) {
  int width = 0;
  int height = 0;
  glfwGetFramebufferSize(window, &width, &height);
  glViewport(0, 0, width, height);
  const ImVec4 background = ImGui::GetStyleColorVec4(ImGuiCol_WindowBg);
  glClearColor(background.x, background.y, background.z, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
  glfwSwapBuffers(window);
}

// The atlas's pixels (two copies) and the font files read for them (one for each
// size) are wanted only until the texture is made: some 8 MB the window would keep
// for nothing. A change of scale reads the files again.
void release_font_sources() {
  ImFontAtlas& atlas = *ImGui::GetIO().Fonts;
  atlas.ClearTexData();
  atlas.ClearInputData();
}

void rescale(GLFWwindow* window, ui::UiFonts& fonts, bool compact) {
  const float scale = content_scale(window);
  if (scale == ui::ui_scale()) return;
  fonts = apply_scale(scale);
  ImGui_ImplOpenGL3_DestroyFontsTexture();
  ImGui_ImplOpenGL3_CreateFontsTexture();
  release_font_sources();
  set_size_limits(window, scale, compact);
}

void event_loop(GLFWwindow* window, GlfwContext& context, DesktopApp& app, ui::UiFonts& fonts,
                InputActivity& activity, WindowMode& mode) {
  FramePacer pacer;  // the first frames come without waiting
  std::uint64_t seen = activity.count;
  std::optional<std::uint64_t> on_screen;  // the fingerprint of the frame last drawn
  for (;;) {
    bool changed = false;
    if (pacer.draw_without_waiting()) {
      glfwPollEvents();
    } else {
      glfwWaitEvents();
      changed = context.take_repaint_request();
      if (!changed && activity.count == seen) continue;  // a wake-up that changes nothing
    }
    pacer.frame_begins(changed || activity.count != seen);
    seen = activity.count;
    if (std::exchange(activity.scale_changed, false)) {
      rescale(window, fonts, mode.compact);
      activity.exposed = true;  // the same draw lists over a font texture made anew
    }
    show_mode(window, mode, app.tracking.compact);
    remember_window(window, mode, app.window);
    if (app.preferences.dark() != ui::style_is_dark())
      ui::apply_style(app.preferences.dark(), ui::ui_scale());

    ImGui_ImplOpenGL3_NewFrame();
    ImGui_ImplGlfw_NewFrame();
    const bool took_input = !activity.queue.empty();
    activity.queue.feed(ImGui::GetIO());
    ImGui::NewFrame();
    const bool close_requested = glfwWindowShouldClose(window) != 0;
    const bool closing = ui::run_frame(app, fonts, close_requested);
    if (close_requested && !closing) glfwSetWindowShouldClose(window, GLFW_FALSE);
    ImGui::Render();
    if (closing) return;
    // A sample whose figures round to what is shown, or a frame that only settles
    // the layout, changes no pixel: the software renderer is spared the whole window.
    const std::uint64_t fingerprint = ui::draw_fingerprint(*ImGui::GetDrawData());
    if (std::exchange(activity.exposed, false) || fingerprint != on_screen) {
      render(window);
      on_screen = fingerprint;
    }
    pacer.frame_done(took_input, windows_still_appearing());
  }
}

}  // namespace

int run_desktop_window() {
  if (!glfwInit()) {
    report_start_failure();
    return 1;
  }
  GLFWwindow* window = open_window();
  if (!window) {
    report_start_failure();
    glfwTerminate();
    return 1;
  }
  InputActivity activity;
  install_activity_callbacks(window, activity);

  IMGUI_CHECKVERSION();
  ImGui::CreateContext();
  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = nullptr;  // nothing of the layout is remembered
  // Tab, the arrow keys, Space and Enter reach every widget.
  io.ConfigFlags |= ImGuiConfigFlags_NavEnableKeyboard;
  ImGui::StyleColorsLight();
  ui::UiFonts fonts = apply_scale(content_scale(window));
  ImGui_ImplGlfw_InitForOpenGL(window, false);
  ImGui_ImplOpenGL3_Init("#version 130");
  ImGui_ImplOpenGL3_CreateDeviceObjects();
  release_font_sources();

  auto context = std::make_shared<GlfwContext>(window);
  {
    DesktopApp app(context, real_desktop_services());
    WindowMode mode;
    restore_window(window, mode, app.window, app.tracking.compact);
    glfwShowWindow(window);
    if (!mode.compact && mode.full_maximized) glfwMaximizeWindow(window);
    event_loop(window, *context, app, fonts, activity, mode);
  }
  context->detach();

  ImGui_ImplOpenGL3_Shutdown();
  ImGui_ImplGlfw_Shutdown();
  ImGui::DestroyContext();
  glfwDestroyWindow(window);
  glfwTerminate();
  return 0;
}

}  // namespace pelmora
