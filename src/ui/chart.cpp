#include "ui/chart.hpp"

#include <algorithm>
#include <cmath>

#include "ui/chart_scale.hpp"
#include "ui/fonts.hpp"
#include "ui/layout_probe.hpp"
#include "ui/theme.hpp"

namespace pelmora::ui {

namespace {

constexpr int max_value_steps = 5;
constexpr int max_time_steps = 6;
// Room between two neighbouring labels of an axis, in lines of text: a short or
// narrow chart takes fewer, larger steps rather than crowd its labels.
constexpr float value_label_pitch_lines = 2.0f;
constexpr float time_label_gap_lines = 1.5f;

struct Plot {
  ImVec2 min;
  ImVec2 max;
  AxisScale values;
  double t_low;
  double t_high;

  float x(double t) const {
    return min.x + static_cast<float>((t - t_low) / (t_high - t_low)) * (max.x - min.x);
  }
  float y(double v) const {
    return max.y - static_cast<float>((v - values.low) / (values.high - values.low)) * (max.y - min.y);
  }
  double t_of(float px) const { return t_low + (px - min.x) / (max.x - min.x) * (t_high - t_low); }
};

ImU32 faded(ImGuiCol role, float alpha) {
  ImVec4 c = ImGui::GetStyleColorVec4(role);
  c.w *= alpha;
  return ImGui::GetColorU32(c);
}

ImU32 line_colour() {
  return style_is_dark() ? IM_COL32(110, 170, 255, 255) : IM_COL32(20, 90, 200, 255);
}

ImU32 mark_colour(bool strong) {
  if (strong) return style_is_dark() ? IM_COL32(255, 150, 90, 255) : IM_COL32(200, 70, 0, 255);
  return faded(ImGuiCol_Text, 0.55f);
}

std::string time_text(double t, double step, TimeAxis axis) {
  return axis == TimeAxis::Elapsed ? elapsed_text(t, false) : tick_text(t, step) + " s";
}

float top_margin() {
  return ImGui::GetTextLineHeight() * 0.5f + dp(2.0f);
}

float bottom_margin(const ChartLayout& chart) {
  const float line_h = ImGui::GetTextLineHeight();
  return chart.time_labels ? line_h + dp(4.0f) : line_h * 0.5f + dp(2.0f);
}

// As many value steps as the plot's height has room for, at most the usual five.
int value_steps(const ChartLayout& chart) {
  const float plot_h = chart.size.y - top_margin() - bottom_margin(chart);
  const float pitch = ImGui::GetTextLineHeight() * value_label_pitch_lines;
  return std::clamp(static_cast<int>(plot_h / pitch), 1, max_value_steps);
}

// As many time steps as the plot's width has room for, each label a gap from the next.
int time_steps(const ChartLayout& chart, float plot_w) {
  float widest = 0.0f;
  for (const double t : {chart.t_low, chart.t_high}) {
    const std::string label =
        chart.time_axis == TimeAxis::Elapsed ? elapsed_text(t, false) : tick_text(t, 1.0) + " s";
    widest = std::max(widest, ImGui::CalcTextSize(label.c_str()).x);
  }
  const float pitch = widest + ImGui::GetTextLineHeight() * time_label_gap_lines;
  return std::clamp(static_cast<int>(plot_w / pitch), 1, max_time_steps);
}

AxisScale time_scale(const ChartLayout& chart, float plot_w) {
  const int steps = time_steps(chart, plot_w);
  AxisScale scale = round_axis(chart.t_low, chart.t_high, steps);
  if (chart.time_axis == TimeAxis::Elapsed) {
    // Minutes that read as clock steps: 1, 2, 5, 10, 15, 30 min, 1 h, 2 h…
    const double span = std::max(60.0, chart.t_high - chart.t_low);
    double step = 60.0;
    for (const double s : {60.0, 120.0, 300.0, 600.0, 900.0, 1800.0, 3600.0, 7200.0, 10800.0, 21600.0}) {
      step = s;
      if (span / s <= steps) break;
    }
    scale.step = step;
    scale.ticks.clear();
    for (double t = std::ceil(chart.t_low / step) * step; t <= chart.t_high; t += step)
      scale.ticks.push_back(t);
  }
  return scale;
}

void draw_axes(ImDrawList* draw, const Plot& plot, const ChartLayout& chart) {
  const float line_h = ImGui::GetTextLineHeight();
  draw->AddRectFilled(plot.min, plot.max, faded(ImGuiCol_FrameBg, 0.6f));
  for (const double v : plot.values.ticks) {
    const float y = plot.y(v);
    draw->AddLine(ImVec2(plot.min.x, y), ImVec2(plot.max.x, y), faded(ImGuiCol_Text, 0.12f));
    const std::string label = tick_text(v, plot.values.step);
    const float w = ImGui::CalcTextSize(label.c_str()).x;
    const ImVec2 at(plot.min.x - w - dp(4.0f), y - line_h / 2);
    draw->AddText(at, faded(ImGuiCol_Text, 0.8f), label.c_str());
    report_layout(LaidOutKind::AxisLabel, chart.name + "|value|" + label, at,
                  ImVec2(at.x + w, at.y + line_h));
  }
  const AxisScale times = time_scale(chart, plot.max.x - plot.min.x);
  for (const double t : times.ticks) {
    if (t < chart.t_low - 1e-9 || t > chart.t_high + 1e-9) continue;
    const float x = plot.x(t);
    draw->AddLine(ImVec2(x, plot.min.y), ImVec2(x, plot.max.y), faded(ImGuiCol_Text, 0.08f));
    if (!chart.time_labels) continue;
    const std::string label = time_text(t, times.step, chart.time_axis);
    const float w = ImGui::CalcTextSize(label.c_str()).x;
    // Under its tick, but right of the corner, where the lowest value label is.
    const ImVec2 at(std::max(x - w / 2, plot.min.x + dp(2.0f)), plot.max.y + dp(2.0f));
    draw->AddText(at, faded(ImGuiCol_Text, 0.8f), label.c_str());
    report_layout(LaidOutKind::AxisLabel, chart.name + "|time|" + label, at, ImVec2(at.x + w, at.y + line_h));
  }
  const std::string title = chart.name + " (" + chart.unit + ")";
  draw->AddText(ImVec2(plot.min.x + dp(4.0f), plot.min.y + dp(2.0f)), faded(ImGuiCol_Text, 0.9f),
                title.c_str());
  draw->AddRect(plot.min, plot.max, faded(ImGuiCol_Border, 1.0f));
}

void draw_bands(ImDrawList* draw, const Plot& plot, const ChartLayout& chart) {
  for (std::size_t i = 0; i < chart.bands.size(); ++i) {
    const ChartBand& band = chart.bands[i];
    const float x0 = std::clamp(plot.x(band.from), plot.min.x, plot.max.x);
    const float x1 = std::clamp(plot.x(band.to), plot.min.x, plot.max.x);
    if (x1 <= x0) continue;
    if (i % 2 == 1)
      draw->AddRectFilled(ImVec2(x0, plot.min.y), ImVec2(x1, plot.max.y), faded(ImGuiCol_Text, 0.05f));
    const ImVec2 size = ImGui::CalcTextSize(band.label.c_str());
    if (size.x + dp(4.0f) < x1 - x0 && chart.time_labels) {
      draw->AddText(ImVec2((x0 + x1 - size.x) / 2, plot.max.y - size.y - dp(2.0f)),
                    faded(ImGuiCol_Text, 0.45f), band.label.c_str());
    }
  }
}

// Whether the stretch from `a` to `b` spans a break. Its middle decides: a track
// point's time is cut to the second, so the first one back may fall just inside.
bool crosses_break(const ChartLayout& chart, double a, double b) {
  return std::any_of(chart.breaks.begin(), chart.breaks.end(), [&](const ChartBand& gap) {
    const double middle = (gap.from + gap.to) / 2;
    return a < middle && middle < b;
  });
}

bool inside_break(const ChartLayout& chart, double t) {
  return std::any_of(chart.breaks.begin(), chart.breaks.end(),
                     [&](const ChartBand& gap) { return gap.from < t && t < gap.to; });
}

void draw_line(ImDrawList* draw, const Plot& plot, const ChartLayout& chart) {
  std::vector<ImVec2> points;
  points.reserve(chart.t.size());
  const auto flush = [&] {
    if (points.size() > 1)
      draw->AddPolyline(points.data(), static_cast<int>(points.size()), line_colour(), 0, dp(1.8f));
    points.clear();
  };
  double last_t = NAN;
  for (std::size_t i = 0; i < chart.t.size() && i < chart.v.size(); ++i) {
    // A gap in the data (NaN) is a gap in the line.
    if (!std::isfinite(chart.t[i]) || !std::isfinite(chart.v[i])) {
      flush();
      continue;
    }
    // Nothing was seen across a break: a straight line there would be made up.
    if (!points.empty() && crosses_break(chart, last_t, chart.t[i])) flush();
    points.emplace_back(plot.x(chart.t[i]), plot.y(chart.v[i]));
    last_t = chart.t[i];
  }
  flush();
}

// The shading goes under the line, the labels over it.
enum class BreakPart { Shade, Label };

void draw_breaks(ImDrawList* draw, const Plot& plot, const ChartLayout& chart, BreakPart part) {
  for (const ChartBand& gap : chart.breaks) {
    const float x0 = std::clamp(plot.x(gap.from), plot.min.x, plot.max.x);
    const float x1 = std::clamp(plot.x(gap.to), plot.min.x, plot.max.x);
    if (x1 < x0) continue;
    // At least a few pixels, so a short stop in a long flight still shows.
    const float mid = (x0 + x1) / 2;
    const float half = std::max((x1 - x0) / 2, dp(2.0f));
    const ImVec2 from(mid - half, plot.min.y);
    const ImVec2 to(mid + half, plot.max.y);
    if (part == BreakPart::Shade) {
      // Hatched, the way a chart marks what it has no data for.
      draw->AddRectFilled(from, to, faded(ImGuiCol_Text, 0.10f));
      draw->PushClipRect(from, to, true);
      const float step = dp(7.0f);
      const float height = to.y - from.y;
      for (float x = from.x - height; x < to.x; x += step)
        draw->AddLine(ImVec2(x, to.y), ImVec2(x + height, from.y), faded(ImGuiCol_Text, 0.22f), dp(1.0f));
      draw->PopClipRect();
      for (const float x : {from.x, to.x})
        draw->AddLine(ImVec2(x, from.y), ImVec2(x, to.y), faded(ImGuiCol_Text, 0.35f), dp(1.0f));
      continue;
    }
    if (chart.time_labels || gap.label.empty()) continue;
    // The label on the upper chart, centred on the band, over what is beside a
    // narrow one: it says what the band is.
    const ImVec2 size = ImGui::CalcTextSize(gap.label.c_str());
    const float lx = std::clamp(mid - size.x / 2, plot.min.x + dp(4.0f),
                                std::max(plot.min.x + dp(4.0f), plot.max.x - size.x - dp(4.0f)));
    // Low in the chart, clear of the marks' labels at its top.
    const float ly = plot.max.y - size.y - dp(4.0f);
    draw->AddRectFilled(ImVec2(lx - dp(3.0f), ly - dp(1.0f)),
                        ImVec2(lx + size.x + dp(3.0f), ly + size.y + dp(1.0f)),
                        ImGui::GetColorU32(ImGuiCol_PopupBg, 0.9f));
    draw->AddText(ImVec2(lx, ly), faded(ImGuiCol_Text, 0.85f), gap.label.c_str());
    report_layout(LaidOutKind::ChartReadout, gap.label, ImVec2(lx, ly), ImVec2(lx + size.x, ly + size.y));
  }
}

void draw_marks(ImDrawList* draw, const Plot& plot, const ChartLayout& chart) {
  int line = 0;
  for (const ChartMark& mark : chart.marks) {
    if (mark.t < plot.t_low || mark.t > plot.t_high) continue;
    const float x = plot.x(mark.t);
    const ImU32 colour = mark_colour(mark.strong);
    draw->AddLine(ImVec2(x, plot.min.y), ImVec2(x, plot.max.y), colour, mark.strong ? dp(2.0f) : dp(1.0f));
    if (chart.time_labels || mark.label.empty()) continue;
    // Labels go on the upper chart only, beside the line.
    const ImVec2 size = ImGui::CalcTextSize(mark.label.c_str());
    const float lx = x + dp(3.0f) + size.x > plot.max.x ? x - dp(3.0f) - size.x : x + dp(3.0f);
    // One line lower each, so marks close together keep their labels apart.
    const float ly =
        plot.min.y + (ImGui::GetTextLineHeight() + dp(1.0f)) * static_cast<float>(1 + line++ % 3);
    draw->AddText(ImVec2(lx, ly + dp(3.0f)), colour, mark.label.c_str());
  }
}

void draw_hover(ImDrawList* draw, const Plot& plot, const ChartLayout& chart, double t) {
  const float x = plot.x(t);
  draw->AddLine(ImVec2(x, plot.min.y), ImVec2(x, plot.max.y), faded(ImGuiCol_Text, 0.6f));
  // Inside a break there is no value to read.
  const std::optional<double> v = inside_break(chart, t) ? std::nullopt : value_at(chart.t, chart.v, t);
  if (!v) return;
  draw->AddCircleFilled(ImVec2(x, plot.y(*v)), dp(3.5f), line_colour());
  // A tenth of the axis step: "1.41 G", "-754 fpm", "34,580 ft".
  const std::string text =
      tick_text(*v, plot.values.step / 10.0) + " " + chart.unit + " at " + time_text(t, 0.1, chart.time_axis);
  const ImVec2 size = ImGui::CalcTextSize(text.c_str());
  const ImVec2 at(std::max(plot.min.x + dp(2.0f), plot.max.x - size.x - dp(4.0f)), plot.min.y + dp(2.0f));
  draw->AddRectFilled(ImVec2(at.x - dp(3.0f), at.y), ImVec2(at.x + size.x + dp(3.0f), at.y + size.y),
                      ImGui::GetColorU32(ImGuiCol_PopupBg));
  draw->AddText(at, ImGui::GetColorU32(ImGuiCol_Text), text.c_str());
  report_layout(LaidOutKind::ChartReadout, text, at, ImVec2(at.x + size.x, at.y + size.y));
}

double lowest(std::span<const double> v) {
  double low = INFINITY;
  for (const double x : v)
    if (std::isfinite(x)) low = std::min(low, x);
  return low;
}

double highest(std::span<const double> v) {
  double high = -INFINITY;
  for (const double x : v)
    if (std::isfinite(x)) high = std::max(high, x);
  return high;
}

}  // namespace

std::optional<double> value_at(std::span<const double> t, std::span<const double> v, double at) {
  std::optional<double> found;
  double best = INFINITY;
  for (std::size_t i = 0; i < t.size() && i < v.size(); ++i) {
    if (!std::isfinite(v[i])) continue;
    const double d = std::abs(t[i] - at);
    if (d < best) {
      best = d;
      found = v[i];
    }
  }
  return found;
}

namespace {

AxisScale value_scale(const ChartLayout& chart) {
  return round_axis(lowest(chart.v), highest(chart.v), value_steps(chart));
}

}  // namespace

float value_label_width(const ChartLayout& chart) {
  const AxisScale values = value_scale(chart);
  float width = 0.0f;
  for (const double v : values.ticks)
    width = std::max(width, ImGui::CalcTextSize(tick_text(v, values.step).c_str()).x);
  return width;
}

std::optional<double> draw_chart(const ChartLayout& chart) {
  const ImVec2 origin = ImGui::GetCursorScreenPos();
  ImGui::InvisibleButton(chart.id, ImVec2(std::max(1.0f, chart.size.x), std::max(1.0f, chart.size.y)));
  const bool hovered = ImGui::IsItemHovered();
  const AxisScale values = value_scale(chart);
  // Room on the left for the widest value label, under the plot for the times.
  const float label_w = std::max(chart.label_width, value_label_width(chart));
  const double t_high = chart.t_high > chart.t_low ? chart.t_high : chart.t_low + 1.0;
  Plot plot{ImVec2(origin.x + label_w + dp(8.0f), origin.y + top_margin()),
            ImVec2(origin.x + chart.size.x - dp(14.0f), origin.y + chart.size.y - bottom_margin(chart)),
            values, chart.t_low, t_high};
  if (plot.max.x - plot.min.x < 10.0f || plot.max.y - plot.min.y < 10.0f) return std::nullopt;
  report_layout(LaidOutKind::Chart, chart.name, plot.min, plot.max);
  ImDrawList* draw = ImGui::GetWindowDrawList();
  draw->PushClipRect(origin, ImVec2(origin.x + chart.size.x, origin.y + chart.size.y), true);
  draw_axes(draw, plot, chart);
  draw_bands(draw, plot, chart);
  draw_breaks(draw, plot, chart, BreakPart::Shade);
  draw_marks(draw, plot, chart);
  draw_line(draw, plot, chart);
  draw_breaks(draw, plot, chart, BreakPart::Label);
  std::optional<double> hover;
  const ImVec2 mouse = ImGui::GetIO().MousePos;
  if (hovered && mouse.x >= plot.min.x && mouse.x <= plot.max.x) hover = plot.t_of(mouse.x);
  if (const auto t = hover ? hover : chart.hover_t) draw_hover(draw, plot, chart, *t);
  draw->PopClipRect();
  return hover;
}

}  // namespace pelmora::ui
