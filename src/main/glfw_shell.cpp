// Window, fonts, icon and the event loop. The loop sleeps in the toolkit's wait until
// input arrives or another thread posts an empty event, then draws a few frames so
// the immediate-mode layout settles; an idle window draws nothing.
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

#include "main/desktop_app.hpp"
#include "main/window_icon.hpp"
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
    if (window_) glfwPostEmptyEvent();
  }
  void request_close() override {
    std::lock_guard lock(mutex_);
    if (!window_) return;
    glfwSetWindowShouldClose(window_, GLFW_TRUE);
    glfwPostEmptyEvent();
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
};

// Counts input so the loop knows to keep drawing for a moment. ImGui's back end
// chains to these callbacks where it installs its own.
struct InputActivity {
  std::uint64_t count = 0;
};

void count_input(GLFWwindow* window) {
  ++static_cast<InputActivity*>(glfwGetWindowUserPointer(window))->count;
}

void install_activity_callbacks(GLFWwindow* window, InputActivity& activity) {
  glfwSetWindowUserPointer(window, &activity);
  glfwSetCursorPosCallback(window, [](GLFWwindow* w, double, double) { count_input(w); });
  glfwSetMouseButtonCallback(window, [](GLFWwindow* w, int, int, int) { count_input(w); });
  glfwSetScrollCallback(window, [](GLFWwindow* w, double, double) { count_input(w); });
  glfwSetKeyCallback(window, [](GLFWwindow* w, int, int, int, int) { count_input(w); });
  glfwSetCharCallback(window, [](GLFWwindow* w, unsigned int) { count_input(w); });
  glfwSetCursorEnterCallback(window, [](GLFWwindow* w, int) { count_input(w); });
  glfwSetWindowFocusCallback(window, [](GLFWwindow* w, int) { count_input(w); });
  glfwSetWindowSizeCallback(window, [](GLFWwindow* w, int, int) { count_input(w); });
  glfwSetWindowRefreshCallback(window, [](GLFWwindow* w) { count_input(w); });
}

std::string glfw_error_text() {
  const char* description = nullptr;
  glfwGetError(&description);
  return description ? description : "the window system is not available";
}

void set_icon(GLFWwindow* window) {
  const auto icon = decode_rgba_png(window_icon_png());
  if (!icon) return;
  GLFWimage image{icon->width, icon->height, const_cast<unsigned char*>(icon->pixels.data())};
  glfwSetWindowIcon(window, 1, &image);
}

GLFWwindow* open_window() {
  glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
  glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 0);
  glfwWindowHintString(GLFW_X11_CLASS_NAME, "Pelmora");
  glfwWindowHintString(GLFW_X11_INSTANCE_NAME, "pelmora");
  GLFWwindow* window = glfwCreateWindow(window_width, window_height, "Pelmora", nullptr, nullptr);
  if (!window) return nullptr;
  glfwSetWindowSizeLimits(window, min_width, min_height, GLFW_DONT_CARE, GLFW_DONT_CARE);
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

void event_loop(GLFWwindow* window, DesktopApp& app, const ui::UiFonts& fonts,
                const InputActivity& activity) {
  int frames_left = settle_frames;  // the first frames come without waiting
  std::uint64_t seen = activity.count;
  for (;;) {
    if (frames_left > 0) {
      glfwPollEvents();
      --frames_left;
    } else {
      glfwWaitEvents();
      frames_left = settle_frames;
    }
    if (activity.count != seen) frames_left = settle_frames;
    seen = activity.count;

    ImGui_ImplOpenGL3_NewFrame();
    ImGui_ImplGlfw_NewFrame();
    ImGui::NewFrame();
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
    std::cerr << "Error: " << glfw_error_text() << '\n';
    return 1;
  }
  GLFWwindow* window = open_window();
  if (!window) {
    std::cerr << "Error: " << glfw_error_text() << '\n';
    glfwTerminate();
    return 1;
  }
  InputActivity activity;
  install_activity_callbacks(window, activity);

  IMGUI_CHECKVERSION();
  ImGui::CreateContext();
  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = nullptr;  // nothing of the layout is remembered
  ImGui::StyleColorsLight();
  const ui::UiFonts fonts = ui::load_fonts(*io.Fonts);
  ImGui_ImplGlfw_InitForOpenGL(window, true);
  ImGui_ImplOpenGL3_Init("#version 130");

  auto context = std::make_shared<GlfwContext>(window);
  {
    DesktopApp app(context, real_desktop_services());
    event_loop(window, app, fonts, activity);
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
