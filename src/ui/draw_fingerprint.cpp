// FNV-1a over the bytes of the draw lists, a 64-bit word at a time where it can.
#include "ui/draw_fingerprint.hpp"

#include <cstring>

namespace pelmora::ui {

namespace {

class Fingerprint {
 public:
  void add(const void* data, std::size_t size) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    std::size_t i = 0;
    for (; i + sizeof(std::uint64_t) <= size; i += sizeof(std::uint64_t)) {
      std::uint64_t word = 0;
      std::memcpy(&word, bytes + i, sizeof word);
      mix(word);
    }
    for (; i < size; ++i) mix(bytes[i]);
  }
  template <typename T>
  void add_value(const T& value) {
    add(&value, sizeof value);
  }
  std::uint64_t value() const { return hash_; }

 private:
  void mix(std::uint64_t word) {
    hash_ ^= word;
    hash_ *= 0x100000001b3ull;
  }
  std::uint64_t hash_ = 0xcbf29ce484222325ull;
};

}  // namespace

std::uint64_t draw_fingerprint(const ImDrawData& data) {
  Fingerprint f;
  f.add_value(data.DisplayPos);
  f.add_value(data.DisplaySize);
  f.add_value(data.FramebufferScale);
  for (int n = 0; n < data.CmdListsCount; ++n) {
    const ImDrawList* list = data.CmdLists[n];
    f.add(list->VtxBuffer.Data, static_cast<std::size_t>(list->VtxBuffer.Size) * sizeof(ImDrawVert));
    f.add(list->IdxBuffer.Data, static_cast<std::size_t>(list->IdxBuffer.Size) * sizeof(ImDrawIdx));
    for (const ImDrawCmd& cmd : list->CmdBuffer) {
      f.add_value(cmd.ClipRect);
      f.add_value(cmd.TextureId);
      f.add_value(cmd.VtxOffset);
      f.add_value(cmd.IdxOffset);
      f.add_value(cmd.ElemCount);
      // A callback draws what the lists don't hold; such a frame always differs.
      if (cmd.UserCallback) f.add_value(&cmd);
    }
  }
  return f.value();
}

}  // namespace pelmora::ui
