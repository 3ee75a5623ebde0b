// A frame's draw data painted into an image on the processor, so that the frame
// tests can keep a picture of what they drew for a person to look at.
#pragma once

#include <imgui.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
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

// None when the file can't be read as a PNG, or this build has no PNG reader.
std::optional<Picture> load_png(const std::filesystem::path& file);

// The pixels of `a` that no pixel of `b` at the same place or next to it explains,
// and the other way round: a channel may differ by `tolerance` and an edge may lie
// a pixel over, as a last bit of a sine does that, but a changed word never fits.
// Each such pixel is marked red in `marks` (`a` greyed elsewhere).
struct PictureDifference {
  std::size_t unexplained = 0;
  Picture marks;
};
PictureDifference compare(const Picture& a, const Picture& b, int tolerance);

}  // namespace pelmora::test
