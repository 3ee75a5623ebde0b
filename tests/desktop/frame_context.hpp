// A toolkit context as the window's shell makes one for whole-frame tests: no ini
// file, the layout probe as its user data, the window's fonts in a built atlas, and
// vertex offsets as the OpenGL 3 renderer has them (a draw list may pass 65536
// vertices).
#pragma once

#include <imgui.h>

#include "ui/fonts.hpp"
#include "ui/layout_probe.hpp"

namespace pelmora::test {

class FrameContext {
 public:
  FrameContext() { open(); }
  ~FrameContext() { ImGui::DestroyContext(); }
  FrameContext(const FrameContext&) = delete;
  FrameContext& operator=(const FrameContext&) = delete;

 protected:
  // A window opened anew: what the toolkit remembers of the last one goes.
  void reopen() {
    ImGui::DestroyContext();
    open();
  }

  ui::UiFonts fonts;
  ui::LayoutProbe laid_out;

 private:
  void open() {
    ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;
    io.UserData = &laid_out;
    io.DeltaTime = 1.0f / 60.0f;
    io.BackendFlags |= ImGuiBackendFlags_RendererHasVtxOffset;
    fonts = ui::load_fonts(*io.Fonts);
    unsigned char* pixels = nullptr;
    int width = 0;
    int height = 0;
    io.Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
  }
};

}  // namespace pelmora::test
