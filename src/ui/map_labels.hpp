// Where the map puts an airport's code: beside its dot, clear of the aircraft, the
// other airport and its code, inside the map.
#pragma once

#include <imgui.h>

#include <span>

namespace pelmora::ui {

struct LabelBox {
  ImVec2 min;
  ImVec2 max;
};

// A box of `size` beside `dot`: to the right, the left, above or below it, first
// close by and then further out, the first place inside `bounds` that covers none of
// `taken`; where every place covers something, to the right (the left at the map's
// right edge).
LabelBox place_label(ImVec2 dot, ImVec2 size, const LabelBox& bounds, std::span<const LabelBox> taken);

// A box of half-size `half` around `centre`.
LabelBox box_around(ImVec2 centre, float half);

}  // namespace pelmora::ui
