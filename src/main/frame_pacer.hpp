// How many frames the window draws before it sleeps until the next input. ImGui
// settles a change over a frame or two: hover, the sizes of auto-sized windows and
// popups, and a tab bar, whose tabs show from its second frame on. So each frame
// that acted on input is followed by a few more, counted from the last input the
// queue handed over (a click's release comes a frame after its press), and a
// window still appearing gets a few frames of its own.
#pragma once

namespace pelmora {

class FramePacer {
 public:
  explicit FramePacer(int settle_frames = 2, int max_appearing_frames = 3)
      : settle_frames_(settle_frames), max_appearing_frames_(max_appearing_frames), left_(settle_frames) {}

  // False: wait for input or a repaint before the next frame.
  bool draw_without_waiting() const { return left_ > 0; }
  // A frame begins; `activity`: input arrived or a repaint was asked for since the last one.
  void frame_begins(bool activity);
  // The frame is done; `took_input`: it handed queued input to the toolkit.
  // `appearing`: a window in it is still hidden while it takes its size.
  void frame_done(bool took_input, bool appearing);

 private:
  int settle_frames_;
  int max_appearing_frames_;
  int left_;
  int appearing_ = 0;
};

}  // namespace pelmora
