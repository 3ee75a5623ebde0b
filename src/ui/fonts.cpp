// Finding and adding the window's fonts.
#include "ui/fonts.hpp"

#include <array>
#include <climits>
#include <cstddef>
#include <filesystem>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "platform/program_resource.hpp"

namespace pelmora::ui {

namespace {

constexpr float text_size = 15.0f;
constexpr float headline_size = 20.0f;
constexpr float figures_size = 16.0f;
constexpr float log_size = 12.5f;

// The scale of the fonts loaded last: layouts measure in the same units.
float current_scale = 1.0f;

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

// A font file on disk, or font data built into the program.
using FontSource = std::variant<std::filesystem::path, std::span<const std::byte>>;

struct FontSet {
  FontSource sans;
  FontSource sans_bold;
  FontSource mono;
  FontSource mono_bold;
};

std::vector<FontSet> candidates() {
  std::vector<FontSet> sets;
  // Windows has no DejaVu: the Windows build carries it as resources.
  const auto sans = program_resource("DEJAVU_SANS");
  const auto sans_bold = program_resource("DEJAVU_SANS_BOLD");
  const auto mono = program_resource("DEJAVU_SANS_MONO");
  const auto mono_bold = program_resource("DEJAVU_SANS_MONO_BOLD");
  if (!sans.empty() && !sans_bold.empty() && !mono.empty() && !mono_bold.empty()) {
    sets.push_back(FontSet{sans, sans_bold, mono, mono_bold});
  }
#ifdef _WIN32
  const std::filesystem::path dir = "C:\\Windows\\Fonts";
  sets.push_back(
      FontSet{dir / "segoeui.ttf", dir / "segoeuib.ttf", dir / "consola.ttf", dir / "consolab.ttf"});
#else
  for (const std::filesystem::path dir : {"/usr/share/fonts/truetype/dejavu", "/usr/share/fonts/TTF"}) {
    sets.push_back(FontSet{dir / "DejaVuSans.ttf", dir / "DejaVuSans-Bold.ttf", dir / "DejaVuSansMono.ttf",
                           dir / "DejaVuSansMono-Bold.ttf"});
  }
#endif
  return sets;
}

bool present(const FontSource& source) {
  if (const auto* file = std::get_if<std::filesystem::path>(&source)) {
    std::error_code ec;
    return std::filesystem::is_regular_file(*file, ec);
  }
  return true;
}

bool all_present(const FontSet& f) {
  return present(f.sans) && present(f.sans_bold) && present(f.mono) && present(f.mono_bold);
}

ImFont* add(ImFontAtlas& atlas, const FontSource& source, float size, ImFontConfig config) {
  if (const auto* file = std::get_if<std::filesystem::path>(&source)) {
    return atlas.AddFontFromFileTTF(file->string().c_str(), size, &config, glyph_ranges.data());
  }
  const auto data = std::get<std::span<const std::byte>>(source);
  if (data.size() > static_cast<std::size_t>(INT_MAX)) return nullptr;
  // The data belongs to the program file; the atlas only reads it.
  config.FontDataOwnedByAtlas = false;
  return atlas.AddFontFromMemoryTTF(const_cast<std::byte*>(data.data()), static_cast<int>(data.size()), size,
                                    &config, glyph_ranges.data());
}

ImFont* add(ImFontAtlas& atlas, const FontSource& source, float size) {
  ImFontConfig config;
  config.OversampleH = 2;
  return add(atlas, source, size, config);
}

// A monospace font lacking a sign borrows it from the proportional font.
ImFont* add_mono(ImFontAtlas& atlas, const FontSource& mono, const FontSource& sans, float size) {
  ImFont* font = add(atlas, mono, size);
  if (!font) return nullptr;
  ImFontConfig merge;
  merge.MergeMode = true;
  add(atlas, sans, size, merge);
  return font;
}

UiFonts builtin(ImFontAtlas& atlas, float scale) {
  atlas.Clear();
  ImFontConfig config;
  config.SizePixels = 13.0f * scale;
  ImFont* font = atlas.AddFontDefault(&config);
  return UiFonts{font, font, font, font, font, font, false};
}

}  // namespace

UiFonts load_fonts(ImFontAtlas& atlas, float scale) {
  current_scale = scale;
  for (const FontSet& files : candidates()) {
    if (!all_present(files)) continue;
    UiFonts fonts;
    fonts.regular = add(atlas, files.sans, text_size * scale);
    fonts.bold = add(atlas, files.sans_bold, text_size * scale);
    fonts.mono_bold = add_mono(atlas, files.mono_bold, files.sans_bold, text_size * scale);
    fonts.headline = add(atlas, files.sans_bold, headline_size * scale);
    fonts.figures = add_mono(atlas, files.mono, files.sans, figures_size * scale);
    fonts.log = add(atlas, files.sans, log_size * scale);
    fonts.system_fonts = true;
    if (fonts.regular && fonts.bold && fonts.mono_bold && fonts.headline && fonts.figures && fonts.log) {
      return fonts;
    }
    atlas.Clear();
  }
  return builtin(atlas, scale);
}

float ui_scale() {
  return current_scale;
}

float dp(float points) {
  return points * current_scale;
}

}  // namespace pelmora::ui
