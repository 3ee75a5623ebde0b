// Painting ImGui's triangles: each vertex carries a colour and a place in the font
// atlas; a pixel whose centre lies in a triangle takes the interpolated colour
// times the atlas texel, blended over what is there. No anti-aliasing beyond what
// ImGui puts into its vertex colours.
#include "frame_picture.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>

#ifdef PELMORA_PNG_WRITER
#include <stb_image.h>
#include <stb_image_write.h>
#endif

namespace pelmora::test {

namespace {

struct Atlas {
  const unsigned char* pixels = nullptr;
  int width = 0;
  int height = 0;

  std::array<float, 4> texel(ImVec2 uv) const {
    const int x = std::clamp(static_cast<int>(uv.x * width), 0, width - 1);
    const int y = std::clamp(static_cast<int>(uv.y * height), 0, height - 1);
    const unsigned char* p = pixels + (static_cast<std::size_t>(y) * width + x) * 4;
    return {p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, p[3] / 255.0f};
  }
};

std::array<float, 4> unpack(ImU32 c) {
  return {(c & 0xFF) / 255.0f, ((c >> 8) & 0xFF) / 255.0f, ((c >> 16) & 0xFF) / 255.0f,
          ((c >> 24) & 0xFF) / 255.0f};
}

float edge(ImVec2 a, ImVec2 b, float x, float y) {
  return (b.x - a.x) * (y - a.y) - (b.y - a.y) * (x - a.x);
}

void blend(Picture& picture, int x, int y, const std::array<float, 4>& c) {
  std::uint8_t* d = &picture.rgba[(static_cast<std::size_t>(y) * picture.width + x) * 4];
  for (int i = 0; i < 3; ++i) {
    d[i] = static_cast<std::uint8_t>(std::lround(c[i] * c[3] * 255.0f + d[i] * (1.0f - c[3])));
  }
  d[3] = 255;
}

void triangle(Picture& picture, const Atlas& atlas, const std::array<const ImDrawVert*, 3>& v, ImVec4 clip) {
  const float area = edge(v[0]->pos, v[1]->pos, v[2]->pos.x, v[2]->pos.y);
  if (area == 0.0f) return;
  const auto lo = [](float a, float b, float c) { return std::min({a, b, c}); };
  const auto hi = [](float a, float b, float c) { return std::max({a, b, c}); };
  const int x0 =
      std::max(static_cast<int>(std::floor(std::max(clip.x, lo(v[0]->pos.x, v[1]->pos.x, v[2]->pos.x)))), 0);
  const int y0 =
      std::max(static_cast<int>(std::floor(std::max(clip.y, lo(v[0]->pos.y, v[1]->pos.y, v[2]->pos.y)))), 0);
  const int x1 =
      std::min(static_cast<int>(std::ceil(std::min(clip.z, hi(v[0]->pos.x, v[1]->pos.x, v[2]->pos.x)))),
               picture.width);
  const int y1 =
      std::min(static_cast<int>(std::ceil(std::min(clip.w, hi(v[0]->pos.y, v[1]->pos.y, v[2]->pos.y)))),
               picture.height);
  const std::array<std::array<float, 4>, 3> col{unpack(v[0]->col), unpack(v[1]->col), unpack(v[2]->col)};
  for (int y = y0; y < y1; ++y) {
    for (int x = x0; x < x1; ++x) {
      const float px = x + 0.5f;
      const float py = y + 0.5f;
      const float w0 = edge(v[1]->pos, v[2]->pos, px, py) / area;
      const float w1 = edge(v[2]->pos, v[0]->pos, px, py) / area;
      const float w2 = 1.0f - w0 - w1;
      if (w0 < 0 || w1 < 0 || w2 < 0) continue;
      const ImVec2 uv(w0 * v[0]->uv.x + w1 * v[1]->uv.x + w2 * v[2]->uv.x,
                      w0 * v[0]->uv.y + w1 * v[1]->uv.y + w2 * v[2]->uv.y);
      const auto t = atlas.texel(uv);
      std::array<float, 4> c{};
      for (int i = 0; i < 4; ++i) c[i] = (w0 * col[0][i] + w1 * col[1][i] + w2 * col[2][i]) * t[i];
      blend(picture, x, y, c);
    }
  }
}

}  // namespace

Picture paint(const ImDrawData& data) {
  Picture picture;
  picture.width = static_cast<int>(data.DisplaySize.x);
  picture.height = static_cast<int>(data.DisplaySize.y);
  picture.rgba.assign(static_cast<std::size_t>(picture.width) * picture.height * 4, 0);
  Atlas atlas;
  ImGui::GetIO().Fonts->GetTexDataAsRGBA32(const_cast<unsigned char**>(&atlas.pixels), &atlas.width,
                                           &atlas.height);
  for (int l = 0; l < data.CmdListsCount; ++l) {
    const ImDrawList* list = data.CmdLists[l];
    for (const ImDrawCmd& cmd : list->CmdBuffer) {
      if (cmd.UserCallback) continue;
      const ImVec4 clip(cmd.ClipRect.x - data.DisplayPos.x, cmd.ClipRect.y - data.DisplayPos.y,
                        cmd.ClipRect.z - data.DisplayPos.x, cmd.ClipRect.w - data.DisplayPos.y);
      for (unsigned int i = 0; i + 2 < cmd.ElemCount; i += 3) {
        std::array<const ImDrawVert*, 3> v{};
        for (unsigned int k = 0; k < 3; ++k) {
          v[k] = &list->VtxBuffer[static_cast<int>(cmd.VtxOffset +
                                                   list->IdxBuffer[static_cast<int>(cmd.IdxOffset + i + k)])];
        }
        triangle(picture, atlas, v, clip);
      }
    }
  }
  return picture;
}

bool save_png(const Picture& picture, const std::filesystem::path& file) {
#ifdef PELMORA_PNG_WRITER
  std::error_code ec;
  std::filesystem::create_directories(file.parent_path(), ec);
  return stbi_write_png(file.string().c_str(), picture.width, picture.height, 4, picture.rgba.data(),
                        picture.width * 4) != 0;
#else
  (void)picture;
  (void)file;
  return false;
#endif
}

std::optional<Picture> load_png(const std::filesystem::path& file) {
#ifdef PELMORA_PNG_WRITER
  int width = 0;
  int height = 0;
  int channels = 0;
  unsigned char* pixels = stbi_load(file.string().c_str(), &width, &height, &channels, 4);
  if (!pixels) return std::nullopt;
  Picture picture{width, height,
                  std::vector<std::uint8_t>(pixels, pixels + static_cast<std::size_t>(width) * height * 4)};
  stbi_image_free(pixels);
  return picture;
#else
  (void)file;
  return std::nullopt;
#endif
}

namespace {

bool near(const std::uint8_t* p, const std::uint8_t* q, int tolerance) {
  for (int i = 0; i < 3; ++i) {
    if (std::abs(static_cast<int>(p[i]) - static_cast<int>(q[i])) > tolerance) return false;
  }
  return true;
}

// Whether the pixel of `a` at (x, y) matches one of `b` there or beside it.
bool explained(const Picture& a, const Picture& b, int x, int y, int tolerance) {
  const std::uint8_t* p = &a.rgba[(static_cast<std::size_t>(y) * a.width + x) * 4];
  for (int dy = -1; dy <= 1; ++dy) {
    for (int dx = -1; dx <= 1; ++dx) {
      const int bx = x + dx;
      const int by = y + dy;
      if (bx < 0 || by < 0 || bx >= b.width || by >= b.height) continue;
      if (near(p, &b.rgba[(static_cast<std::size_t>(by) * b.width + bx) * 4], tolerance)) return true;
    }
  }
  return false;
}

}  // namespace

PictureDifference compare(const Picture& a, const Picture& b, int tolerance) {
  PictureDifference d;
  d.marks = a;
  if (a.width != b.width || a.height != b.height) {
    d.unexplained = static_cast<std::size_t>(std::max(a.width * a.height, b.width * b.height));
    return d;
  }
  for (int y = 0; y < a.height; ++y) {
    for (int x = 0; x < a.width; ++x) {
      std::uint8_t* m = &d.marks.rgba[(static_cast<std::size_t>(y) * a.width + x) * 4];
      if (explained(a, b, x, y, tolerance) && explained(b, a, x, y, tolerance)) {
        const auto grey = static_cast<std::uint8_t>(160 + (m[0] + m[1] + m[2]) / 12);
        m[0] = m[1] = m[2] = grey;
      } else {
        ++d.unexplained;
        m[0] = 255;
        m[1] = m[2] = 0;
      }
      m[3] = 255;
    }
  }
  return d;
}

}  // namespace pelmora::test
