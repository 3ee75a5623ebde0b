// Shared drawing helpers.
#include "ui/widgets.hpp"
#include "ui/theme.hpp"

#include <imgui.h>
#include <imgui_internal.h>
#include <imgui_stdlib.h>

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "core/text.hpp"
#include "platform/text_case.hpp"

namespace pelmora::ui {

namespace {

struct FieldLimit {
  std::size_t max_chars = 0;
};

// Start of the code point that ends just before byte `pos`.
int previous_code_point(const char* buf, int pos) {
  --pos;
  while (pos > 0 && (static_cast<unsigned char>(buf[pos]) & 0xC0) == 0x80) --pos;
  return pos;
}

int upper_case_edit(ImGuiInputTextCallbackData* data) {
  const auto* limit = static_cast<const FieldLimit*>(data->UserData);
  const std::string_view current(data->Buf, static_cast<std::size_t>(data->BufTextLen));
  const std::string upper = to_upper_full(current);
  if (upper != current) {
    const std::size_t cursor =
        to_upper_full(current.substr(0, static_cast<std::size_t>(data->CursorPos))).size();
    data->DeleteChars(0, data->BufTextLen);
    data->InsertChars(0, upper.data(), upper.data() + upper.size());
    data->CursorPos = static_cast<int>(std::min(cursor, upper.size()));
    data->SelectionStart = data->SelectionEnd = data->CursorPos;
  }
  // Over the limit: drop what was just typed, which ends at the cursor.
  while (limit->max_chars > 0 &&
         count_code_points(std::string_view(data->Buf, static_cast<std::size_t>(data->BufTextLen))) >
             limit->max_chars) {
    const int end = data->CursorPos > 0 ? data->CursorPos : data->BufTextLen;
    const int start = previous_code_point(data->Buf, end);
    data->DeleteChars(start, end - start);
    data->CursorPos = start;
    data->SelectionStart = data->SelectionEnd = start;
  }
  return 0;
}

float linear(float channel) {
  return channel <= 0.04045f ? channel / 12.92f : std::pow((channel + 0.055f) / 1.055f, 2.4f);
}

float luminance(ImVec4 c) {
  return 0.2126f * linear(c.x) + 0.7152f * linear(c.y) + 0.0722f * linear(c.z);
}

ImVec4 mix(ImVec4 from, ImVec4 to, float t) {
  return ImVec4(from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t, from.z + (to.z - from.z) * t,
                1.0f);
}

}  // namespace

// The models' colours are picked for a light background; on a dark one they are
// lifted toward white so they keep their contrast.
ImVec4 colour(Rgb rgb) {
  const ImVec4 picked(rgb.r / 255.0f, rgb.g / 255.0f, rgb.b / 255.0f, 1.0f);
  if (!style_is_dark()) return picked;
  constexpr float lift = 0.35f;
  return ImVec4(picked.x + (1.0f - picked.x) * lift, picked.y + (1.0f - picked.y) * lift,
                picked.z + (1.0f - picked.z) * lift, 1.0f);
}

ImVec4 over(ImVec4 top, ImVec4 bottom) {
  const float a = top.w;
  return ImVec4(top.x * a + bottom.x * (1 - a), top.y * a + bottom.y * (1 - a),
                top.z * a + bottom.z * (1 - a), 1.0f);
}

float contrast(ImVec4 a, ImVec4 b) {
  const float la = luminance(a);
  const float lb = luminance(b);
  return (std::max(la, lb) + 0.05f) / (std::min(la, lb) + 0.05f);
}

ImVec4 readable_on(ImVec4 text, ImVec4 background, float min_contrast) {
  const ImVec4 theme_text = ImGui::GetStyleColorVec4(ImGuiCol_Text);
  const ImVec4 black(0, 0, 0, 1);
  const ImVec4 white(1, 1, 1, 1);
  const ImVec4 extreme = contrast(black, background) >= contrast(white, background) ? black : white;
  for (const ImVec4 towards : {theme_text, extreme}) {
    constexpr int steps = 10;
    for (int i = 0; i <= steps; ++i) {
      const ImVec4 mixed = mix(text, towards, static_cast<float>(i) / steps);
      if (contrast(mixed, background) >= min_contrast) return mixed;
    }
  }
  return extreme;
}

GroupBox::GroupBox(const char* title, float width, ImFont* bold) : width_(width) {
  ImGui::PushID(title);
  ImGui::BeginGroup();
  start_ = ImGui::GetCursorScreenPos();
  ImGui::SetCursorScreenPos(ImVec2(start_.x + dp(group_margin), start_.y + dp(group_margin)));
  ImGui::BeginGroup();
  ImGui::PushItemWidth(inner_width());
  bold_text(title, bold);
  ImGui::Dummy(ImVec2(0.0f, dp(2.0f)));
}

GroupBox::~GroupBox() {
  ImGui::PopItemWidth();
  ImGui::EndGroup();
  const float inner_bottom = ImGui::GetItemRectMax().y;
  ImGui::SetCursorScreenPos(ImVec2(start_.x, inner_bottom));
  ImGui::Dummy(ImVec2(width_, dp(group_margin)));
  ImGui::EndGroup();
  const ImVec2 end(start_.x + width_, inner_bottom + dp(group_margin));
  ImGui::GetWindowDrawList()->AddRect(start_, end, ImGui::GetColorU32(ImGuiCol_Border),
                                      ImGui::GetStyle().FrameRounding);
  ImGui::PopID();
}

void GroupBox::row_label(const char* label) const {
  const ImVec2 cell = ImGui::GetCursorScreenPos();
  ImGui::Dummy(ImVec2(dp(label_cell_width), dp(label_cell_height)));
  const float text_y = cell.y + (dp(label_cell_height) - ImGui::GetTextLineHeight()) * 0.5f;
  ImGui::GetWindowDrawList()->AddText(ImVec2(cell.x, text_y), ImGui::GetColorU32(ImGuiCol_Text), label);
  ImGui::SameLine(0.0f, 0.0f);
}

float GroupBox::rest_width() const {
  return start_.x + width_ - dp(group_margin) - ImGui::GetCursorScreenPos().x;
}

void text(std::string_view s) {
  ImGui::TextUnformatted(s.data(), s.data() + s.size());
}

void dimmed_text(std::string_view s) {
  ImGui::PushStyleColor(ImGuiCol_Text, ImGui::GetStyleColorVec4(ImGuiCol_TextDisabled));
  text(s);
  ImGui::PopStyleColor();
}

void bold_text(std::string_view s, ImFont* bold) {
  ImGui::PushFont(bold);
  text(s);
  ImGui::PopFont();
}

void coloured_text(std::string_view s, Rgb rgb) {
  ImGui::PushStyleColor(ImGuiCol_Text, colour(rgb));
  text(s);
  ImGui::PopStyleColor();
}

float text_width(ImFont* font, std::string_view s) {
  return font->CalcTextSizeA(font->FontSize, FLT_MAX, 0.0f, s.data(), s.data() + s.size()).x;
}

std::string shortened(ImFont* font, const std::string& s, float max_width) {
  if (text_width(font, s) <= max_width) return s;
  const std::string ellipsis = "…";
  std::size_t end = s.size();
  while (end > 0) {
    --end;
    while (end > 0 && (static_cast<unsigned char>(s[end]) & 0xC0) == 0x80) --end;
    std::string cut = s.substr(0, end);
    while (!cut.empty() && cut.back() == ' ') cut.pop_back();
    if (text_width(font, cut + ellipsis) <= max_width) return cut + ellipsis;
  }
  return text_width(font, ellipsis) <= max_width ? ellipsis : std::string();
}

namespace {

// The longest start of `word` that fits `max_width`, at least one code point.
std::size_t fitting_start(ImFont* font, std::string_view word, float max_width) {
  const char* const begin = word.data();
  const char* const end = begin + word.size();
  float width = 0.0f;
  const char* at = begin;
  while (at < end) {
    unsigned int c = 0;
    const int n = ImTextCharFromUtf8(&c, at, end);
    if (n <= 0) break;
    width += font->GetCharAdvance(static_cast<ImWchar>(c));
    if (at > begin && width > max_width) break;
    at += n;
  }
  return static_cast<std::size_t>(at - begin);
}

}  // namespace

std::string wrapped_between(ImFont* font, std::string_view s, std::string_view separator, float max_width) {
  const float separator_width = text_width(font, separator);
  std::string out;
  out.reserve(s.size() + 4);
  float line = 0.0f;
  for (std::size_t start = 0;;) {
    const std::size_t end = std::min(s.find(separator, start), s.size());
    const std::string_view part = s.substr(start, end - start);
    const float width = text_width(font, part);
    if (start == 0) {
      line = width;
    } else if (line + separator_width + width <= max_width) {
      out.append(separator);
      line += separator_width + width;
    } else {
      out += '\n';
      line = width;
    }
    out.append(part);
    if (end >= s.size()) return out;
    start = end + separator.size();
  }
}

std::string wrapped_at_spaces(ImFont* font, std::string_view s, float max_width) {
  const float space = text_width(font, " ");
  std::string out;
  out.reserve(s.size() + 8);
  float line = 0.0f;
  bool first = true;
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = std::min(s.find(' ', start), s.size());
    std::string_view word = s.substr(start, end - start);
    float width = text_width(font, word);
    if (!first && line + space + width > max_width && width > 0.0f) {
      out += '\n';
      line = 0.0f;
    } else if (!first) {
      out += ' ';
      line += space;
    }
    while (line + width > max_width && word.size() > 1) {
      const std::size_t cut = fitting_start(font, word, max_width - line);
      if (cut >= word.size()) break;
      out.append(word.substr(0, cut));
      out += '\n';
      word.remove_prefix(cut);
      width = text_width(font, word);
      line = 0.0f;
    }
    out.append(word);
    line += width;
    first = false;
    if (end >= s.size()) return out;
    start = end + 1;
  }
}

float button_width(const char* caption) {
  return ImGui::CalcTextSize(caption, nullptr, true).x + ImGui::GetStyle().FramePadding.x * 2.0f;
}

namespace {

// The square at the left of the item just drawn, where its box or circle is.
ImRect choice_square() {
  const ImVec2 min = ImGui::GetItemRectMin();
  const float side = ImGui::GetFrameHeight();
  return ImRect(min, ImVec2(min.x + side, min.y + side));
}

ImU32 outline_colour() {
  return ImGui::GetColorU32(ImGuiCol_Border);
}

}  // namespace

bool check_box(const char* label, bool* value) {
  const bool clicked = ImGui::Checkbox(label, value);
  const ImRect square = choice_square();
  ImGui::GetWindowDrawList()->AddRect(square.Min, square.Max, outline_colour(),
                                      ImGui::GetStyle().FrameRounding);
  return clicked;
}

bool radio_button(const char* label, bool active) {
  const bool clicked = ImGui::RadioButton(label, active);
  // As ImGui lays its circle out.
  const ImRect square = choice_square();
  ImVec2 centre = square.GetCenter();
  centre.x = IM_ROUND(centre.x);
  centre.y = IM_ROUND(centre.y);
  const float radius = (square.GetHeight() - 1.0f) * 0.5f;
  ImGui::GetWindowDrawList()->AddCircle(centre, radius, outline_colour(), 16);
  return clicked;
}

bool upper_case_field(const char* id, std::string* value, std::size_t max_chars) {
  FieldLimit limit{max_chars};
  return ImGui::InputText(id, value, ImGuiInputTextFlags_CallbackEdit, upper_case_edit, &limit);
}

}  // namespace pelmora::ui
