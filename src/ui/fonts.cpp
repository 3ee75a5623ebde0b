// Finding and adding the window's fonts.
#include "ui/fonts.hpp"

#include <array>
#include <filesystem>
#include <string>

namespace pelmora::ui {

namespace {

constexpr float text_size = 15.0f;
constexpr float headline_size = 20.0f;
constexpr float figures_size = 13.0f;
constexpr float log_size = 12.5f;

// Latin with its first extension for names of people and places, the punctuation
// and the few signs the texts use. Whole symbol blocks would quadruple the atlas,
// and with it the memory of the window.
constexpr std::array<ImWchar, 19> glyph_ranges{
    0x0020, 0x017F,  // Latin, Latin-1, Latin Extended-A
    0x2010, 0x2027,  // dashes, quotes, bullet, "…"
    0x2030, 0x203A,  // per mille, primes, single angle quotes
    0x20AC, 0x20AC,  // euro sign
    0x2192, 0x2192,  // "→"
    0x26A0, 0x26A0,  // "⚠"
    0x2714, 0x2714,  // "✔"
    0x2718, 0x2718,  // heavy ballot x, the check mark's partner
    0xFFFD, 0xFFFD,  // stands in for control characters in the site's texts
    0,
};

struct FontFiles {
  std::filesystem::path sans;
  std::filesystem::path sans_bold;
  std::filesystem::path mono;
  std::filesystem::path mono_bold;
};

std::array<FontFiles, 2> candidates() {
#ifdef _WIN32
  const std::filesystem::path dir = "C:\\Windows\\Fonts";
  return {FontFiles{dir / "DejaVuSans.ttf", dir / "DejaVuSans-Bold.ttf", dir / "DejaVuSansMono.ttf",
                    dir / "DejaVuSansMono-Bold.ttf"},
          FontFiles{dir / "segoeui.ttf", dir / "segoeuib.ttf", dir / "consola.ttf", dir / "consolab.ttf"}};
#else
  const std::filesystem::path dir = "/usr/share/fonts/truetype/dejavu";
  const std::filesystem::path alt = "/usr/share/fonts/TTF";
  return {FontFiles{dir / "DejaVuSans.ttf", dir / "DejaVuSans-Bold.ttf", dir / "DejaVuSansMono.ttf",
                    dir / "DejaVuSansMono-Bold.ttf"},
          FontFiles{alt / "DejaVuSans.ttf", alt / "DejaVuSans-Bold.ttf", alt / "DejaVuSansMono.ttf",
                    alt / "DejaVuSansMono-Bold.ttf"}};
#endif
}

bool all_present(const FontFiles& f) {
  std::error_code ec;
  return std::filesystem::is_regular_file(f.sans, ec) && std::filesystem::is_regular_file(f.sans_bold, ec) &&
         std::filesystem::is_regular_file(f.mono, ec) && std::filesystem::is_regular_file(f.mono_bold, ec);
}

ImFont* add(ImFontAtlas& atlas, const std::filesystem::path& file, float size) {
  ImFontConfig config;
  config.OversampleH = 2;
  return atlas.AddFontFromFileTTF(file.string().c_str(), size, &config, glyph_ranges.data());
}

// A monospace font lacking a sign borrows it from the proportional font.
ImFont* add_mono(ImFontAtlas& atlas, const std::filesystem::path& mono, const std::filesystem::path& sans,
                 float size) {
  ImFont* font = add(atlas, mono, size);
  if (!font) return nullptr;
  ImFontConfig merge;
  merge.MergeMode = true;
  atlas.AddFontFromFileTTF(sans.string().c_str(), size, &merge, glyph_ranges.data());
  return font;
}

UiFonts builtin(ImFontAtlas& atlas) {
  atlas.Clear();
  ImFont* font = atlas.AddFontDefault();
  return UiFonts{font, font, font, font, font, font, false};
}

}  // namespace

UiFonts load_fonts(ImFontAtlas& atlas) {
  for (const FontFiles& files : candidates()) {
    if (!all_present(files)) continue;
    UiFonts fonts;
    fonts.regular = add(atlas, files.sans, text_size);
    fonts.bold = add(atlas, files.sans_bold, text_size);
    fonts.mono_bold = add_mono(atlas, files.mono_bold, files.sans_bold, text_size);
    fonts.headline = add(atlas, files.sans_bold, headline_size);
    fonts.figures = add_mono(atlas, files.mono, files.sans, figures_size);
    fonts.log = add(atlas, files.sans, log_size);
    fonts.system_fonts = true;
    if (fonts.regular && fonts.bold && fonts.mono_bold && fonts.headline && fonts.figures && fonts.log) {
      return fonts;
    }
    atlas.Clear();
  }
  return builtin(atlas);
}

}  // namespace pelmora::ui
