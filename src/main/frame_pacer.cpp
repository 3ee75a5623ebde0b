// Frames after input: a few after the last one that acted on it, bounded for windows
// that stay hidden.
#include "main/frame_pacer.hpp"

#include <algorithm>

namespace pelmora {

void FramePacer::frame_begins(bool activity) {
  if (left_ > 0) --left_;
  if (activity) left_ = settle_frames_;
}

void FramePacer::frame_done(bool took_input, bool appearing) {
  if (took_input) left_ = std::max(left_, settle_frames_);
  // A few frames at most, so a window that stays hidden can't keep the loop busy.
  appearing_ = appearing ? appearing_ + 1 : 0;
  if (appearing_ > 0 && appearing_ <= max_appearing_frames_) left_ = std::max(left_, 1);
}

}  // namespace pelmora
