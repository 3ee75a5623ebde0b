// Window, fonts, icon and the event loop. The loop sleeps in the toolkit's wait until
// input arrives or another thread asks for a repaint, then draws a few frames so
// the immediate-mode layout settles; an idle window draws nothing, also when the
// system wakes it with messages that change nothing (Wine's hover timer posts
// three a second while the pointer rests inside).
#include "main/glfw_shell.hpp"

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>
#include <backends/imgui_impl_glfw.h>
#include <backends/imgui_impl_opengl3.h>
#include <imgui.h>

#include <GL/gl.h>

#include <cstdint>
#include <iostream>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "main/desktop_app.hpp"
#include "main/window_icon.hpp"
#include "platform/error_box.hpp"
#include "ui/fonts.hpp"
#include "ui/frame.hpp"

namespace pelmora {

namespace {

constexpr int window_width = 940;
constexpr int window_height = 760;
constexpr int min_width = 760;
constexpr int min_height = 600;
// Frames drawn after the one that handled an event: ImGui settles hover, sizes of
// auto-sized windows and popups one or two frames late.
constexpr int settle_frames = 2;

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

// Counts input so the loop knows to keep drawing for a moment, and notes a change
// of the monitor's scale. ImGui's back end chains to these callbacks where it
// installs its own.
struct InputActivity {
  std::uint64_t count = 0;
  bool scale_changed = false;
  std::vector<int> pressed_keys;  // since the last frame
};

void count_input(GLFWwindow* window) {
  ++static_cast<InputActivity*>(glfwGetWindowUserPointer(window))->count;
}

void install_activity_callbacks(GLFWwindow* window, InputActivity& activity) {
  glfwSetWindowUserPointer(window, &activity);
  glfwSetCursorPosCallback(window, [](GLFWwindow* w, double, double) { count_input(w); });
  glfwSetMouseButtonCallback(window, [](GLFWwindow* w, int, int, int) { count_input(w); });
  glfwSetScrollCallback(window, [](GLFWwindow* w, double, double) { count_input(w); });
  glfwSetKeyCallback(window, [](GLFWwindow* w, int key, int, int action, int) {
    if (action == GLFW_PRESS)
      static_cast<InputActivity*>(glfwGetWindowUserPointer(w))->pressed_keys.push_back(key);
    count_input(w);
  });
  glfwSetCharCallback(window, [](GLFWwindow* w, unsigned int) { count_input(w); });
  glfwSetCursorEnterCallback(window, [](GLFWwindow* w, int) { count_input(w); });
  glfwSetWindowFocusCallback(window, [](GLFWwindow* w, int) { count_input(w); });
  glfwSetWindowSizeCallback(window, [](GLFWwindow* w, int, int) { count_input(w); });
  glfwSetWindowRefreshCallback(window, [](GLFWwindow* w) { count_input(w); });
  glfwSetFramebufferSizeCallback(window, [](GLFWwindow* w, int, int) { count_input(w); });
  glfwSetWindowCloseCallback(window, [](GLFWwindow* w) { count_input(w); });
  glfwSetWindowContentScaleCallback(window, [](GLFWwindow* w, float, float) {
    static_cast<InputActivity*>(glfwGetWindowUserPointer(w))->scale_changed = true;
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

void set_size_limits(GLFWwindow* window, float scale) {
  glfwSetWindowSizeLimits(window, static_cast<int>(min_width * scale), static_cast<int>(min_height * scale),
                          GLFW_DONT_CARE, GLFW_DONT_CARE);
}

// Fonts and the style's sizes at the monitor's scale, so text stays crisp at 150 %.
ui::UiFonts apply_scale(float scale) {
  ImGuiIO& io = ImGui::GetIO();
  io.Fonts->Clear();
  const ui::UiFonts fonts = ui::load_fonts(*io.Fonts, scale);
  ImGuiStyle style;
  ImGui::StyleColorsLight(&style);
  style.ScaleAllSizes(scale);
  ImGui::GetStyle() = style;
  return fonts;
}

GLFWwindow* open_window() {
  glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
  glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 0);
  glfwWindowHintString(GLFW_X11_CLASS_NAME, "Pelmora");
  glfwWindowHintString(GLFW_X11_INSTANCE_NAME, "pelmora");
  glfwWindowHint(GLFW_SCALE_TO_MONITOR, GLFW_TRUE);
  GLFWwindow* window = glfwCreateWindow(window_width, window_height, "Pelmora", nullptr, nullptr);
  if (!window) return nullptr;
  set_size_limits(window, content_scale(window));
  set_icon(window);
  glfwMakeContextCurrent(window);
  glfwSwapInterval(1);
  return window;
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

void update_modifiers(ImGuiIO& io) {
  io.KeyCtrl = io.KeysDown[GLFW_KEY_LEFT_CONTROL] || io.KeysDown[GLFW_KEY_RIGHT_CONTROL];
  io.KeyShift = io.KeysDown[GLFW_KEY_LEFT_SHIFT] || io.KeysDown[GLFW_KEY_RIGHT_SHIFT];
  io.KeyAlt = io.KeysDown[GLFW_KEY_LEFT_ALT] || io.KeysDown[GLFW_KEY_RIGHT_ALT];
}

bool is_key(int key) {
  return key >= 0 && key < IM_ARRAYSIZE(ImGuiIO::KeysDown);
}

// ImGui 1.86 reads keys once per frame, so a key pressed and released between two
// frames (a quick Ctrl+A) would go unseen: keys pressed since the last frame are
// held down for the next one.
void hold_pressed_keys(const InputActivity& activity) {
  ImGuiIO& io = ImGui::GetIO();
  for (const int key : activity.pressed_keys) {
    if (is_key(key)) io.KeysDown[key] = true;
  }
  update_modifiers(io);
}

void release_held_keys(GLFWwindow* window, InputActivity& activity) {
  ImGuiIO& io = ImGui::GetIO();
  for (const int key : activity.pressed_keys) {
    if (is_key(key) && glfwGetKey(window, key) == GLFW_RELEASE) io.KeysDown[key] = false;
  }
  update_modifiers(io);
  activity.pressed_keys.clear();
}

void rescale(GLFWwindow* window, ui::UiFonts& fonts) {
  const float scale = content_scale(window);
  if (scale == ui::ui_scale()) return;
  fonts = apply_scale(scale);
  ImGui_ImplOpenGL3_DestroyFontsTexture();
  ImGui_ImplOpenGL3_CreateFontsTexture();
  set_size_limits(window, scale);
}

void event_loop(GLFWwindow* window, GlfwContext& context, DesktopApp& app, ui::UiFonts& fonts,
                InputActivity& activity) {
  int frames_left = settle_frames;  // the first frames come without waiting
  std::uint64_t seen = activity.count;
  for (;;) {
    if (frames_left > 0) {
      glfwPollEvents();
      --frames_left;
    } else {
      glfwWaitEvents();
      const bool asked = context.take_repaint_request();
      if (!asked && activity.count == seen) continue;  // a wake-up that changes nothing
      frames_left = settle_frames;
    }
    if (activity.count != seen) frames_left = settle_frames;
    seen = activity.count;
    if (std::exchange(activity.scale_changed, false)) rescale(window, fonts);

    ImGui_ImplOpenGL3_NewFrame();
    ImGui_ImplGlfw_NewFrame();
    hold_pressed_keys(activity);
    ImGui::NewFrame();
    release_held_keys(window, activity);
    const bool close_requested = glfwWindowShouldClose(window) != 0;
    const bool closing = ui::run_frame(app, fonts, close_requested);
    if (close_requested && !closing) glfwSetWindowShouldClose(window, GLFW_FALSE);
    ImGui::Render();
    if (closing) return;
    render(window);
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
  ui::UiFonts fonts = apply_scale(content_scale(window));
  ImGui_ImplGlfw_InitForOpenGL(window, true);
  ImGui_ImplOpenGL3_Init("#version 130");

  auto context = std::make_shared<GlfwContext>(window);
  {
    DesktopApp app(context, real_desktop_services());
    event_loop(window, *context, app, fonts, activity);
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
