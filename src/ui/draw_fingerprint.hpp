// What a frame would put on the screen, boiled down to one number: two frames with
// the same number look the same, so the second need not be drawn.
#pragma once

#include <imgui.h>

#include <cstdint>

namespace pelmora::ui {

// Over every vertex, index, clip rectangle and texture of the frame's draw lists.
std::uint64_t draw_fingerprint(const ImDrawData& data);

}  // namespace pelmora::ui
