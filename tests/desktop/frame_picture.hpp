// A frame's draw data painted into an image on the processor, so that the frame
// tests can keep a picture of what they drew for a person to look at.
#pragma once

#include <imgui.h>

#include <cstdint>
#include <filesystem>
#include <vector>

namespace pelmora::test {

struct Picture {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgba;
};

// Paints the triangles of `data` with the font atlas of the current context.
Picture paint(const ImDrawData& data);

// False when the picture could not be written, or this build has no PNG writer.
bool save_png(const Picture& picture, const std::filesystem::path& file);

}  // namespace pelmora::test
