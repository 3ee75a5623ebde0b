// The "Landing" and "Profile" views: the touchdown's vertical speed and load around
// it with its figures, and the whole flight's altitude and ground speed with its
// phases. Both draw a flight being tracked or one of the logbook.
#include "ui/flight_views.hpp"

#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "core/numbers.hpp"
#include "ui/chart.hpp"
#include "ui/widgets.hpp"

namespace pelmora::ui {

namespace {

// Figures beside the charts from this width on; above them below it.
constexpr float figures_beside_from = 620.0f;

struct Series {
  std::vector<double> t;
  std::vector<double> vs;
  std::vector<double> g;
};

// The samples around the touchdowns, timed from the scored one (or the first).
Series landing_series(const TouchdownEvidence& evidence, double zero) {
  Series s;
  for (const EvidenceSample& e : evidence.samples) {
    s.t.push_back(e.t - zero);
    s.vs.push_back(e.vs_fpm);
    s.g.push_back(e.g);
  }
  return s;
}

std::vector<ChartMark> touchdown_marks(const TouchdownEvidence& evidence, double zero) {
  std::vector<ChartMark> marks;
  int bounce = 0;
  for (std::size_t i = 0; i < evidence.touchdowns.size(); ++i) {
    const Touchdown& td = evidence.touchdowns[i];
    const bool scored = evidence.scored == i;
    std::string label = scored ? "Scored" : td.bounce ? "Bounce " + std::to_string(++bounce) : "Touch";
    marks.push_back(ChartMark{td.t - zero, std::move(label), scored});
  }
  return marks;
}

const char* scored_from_text(ScoredBy reason) {
  switch (reason) {
    case ScoredBy::SimMeasured: return "the simulator's rate at contact";
    case ScoredBy::AtContact: return "V/S at contact, from the samples just before";
    case ScoredBy::ContactSample: return "V/S of the first sample on the ground";
    case ScoredBy::LowestVerticalSpeed: return "lowest V/S before contact";
  }
  return "";
}

std::string bounces_text(std::int32_t n) {
  return n == 0 ? "none" : std::to_string(n);
}

struct Figure {
  const char* label;
  std::string value;
};

std::vector<Figure> landing_figures(const TouchdownEvidence& evidence,
                                    const std::optional<Landing>& landing) {
  std::vector<Figure> figures;
  const Touchdown* scored = evidence.scored ? &evidence.touchdowns[*evidence.scored] : nullptr;
  const std::optional<EvidenceSample> contact = [&]() -> std::optional<EvidenceSample> {
    if (!scored) return std::nullopt;
    for (const EvidenceSample& e : evidence.samples) {
      if (e.t >= scored->t) return e;
    }
    return std::nullopt;
  }();
  if (landing) {
    figures.push_back({"Rate", format_thousands(std::abs(static_cast<double>(landing->fpm))) + " fpm"});
    figures.push_back({"Load", fixed_decimals(landing->g, 2) + " G"});
    figures.push_back({"Pitch", fixed_decimals(landing->pitch, 1) + "°"});
  }
  if (contact) figures.push_back({"Ground speed", format_thousands(contact->gs_kts) + " kt"});
  figures.push_back({"Bounces", bounces_text(evidence.bounces)});
  if (scored) {
    figures.push_back({"Scored from", scored_from_text(evidence.scored_by)});
  }
  return figures;
}

void draw_figures_column(const std::vector<Figure>& figures, float width, const UiFonts& fonts) {
  ImGui::BeginGroup();
  for (const Figure& f : figures) {
    dimmed_text(f.label);
    ImGui::PushFont(fonts.bold);
    ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + width);
    ImGui::TextWrapped("%s", f.value.c_str());
    ImGui::PopTextWrapPos();
    ImGui::PopFont();
  }
  ImGui::EndGroup();
}

void draw_figures_line(const std::vector<Figure>& figures, float width) {
  std::string line;
  for (const Figure& f : figures) {
    if (!line.empty()) line += "  ·  ";
    line += std::string(f.label) + " " + f.value;
  }
  ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + width);
  ImGui::TextWrapped("%s", line.c_str());
  ImGui::PopTextWrapPos();
}

// Two charts one above the other on one time axis, with one hover line.
void draw_stacked(ChartLayout upper, ChartLayout lower, ImVec2 size) {
  ImGuiStorage* storage = ImGui::GetStateStorage();
  const ImGuiID hover_id = ImGui::GetID(upper.id);
  const float was = storage->GetFloat(hover_id, NAN);
  const std::optional<double> hover_before = std::isnan(was) ? std::nullopt : std::optional<double>(was);
  const float gap = dp(4.0f);
  const float lower_h = (size.y - gap) * 0.5f + ImGui::GetTextLineHeight() * 0.5f;
  upper.size = ImVec2(size.x, std::max(dp(40.0f), size.y - gap - lower_h));
  lower.size = ImVec2(size.x, std::max(dp(40.0f), lower_h));
  upper.time_labels = false;
  upper.label_width = lower.label_width = std::max(value_label_width(upper), value_label_width(lower));
  upper.hover_t = hover_before;
  lower.hover_t = hover_before;
  // In a group, so the lower chart lines up under the upper one beside the figures.
  ImGui::BeginGroup();
  const auto a = draw_chart(upper);
  ImGui::Dummy(ImVec2(0.0f, gap - ImGui::GetStyle().ItemSpacing.y));
  const auto b = draw_chart(lower);
  ImGui::EndGroup();
  const std::optional<double> now = a ? a : b;
  storage->SetFloat(hover_id, now ? static_cast<float>(*now) : NAN);
}

}  // namespace

void draw_landing_view(const TouchdownEvidence& evidence, const std::optional<Landing>& landing, ImVec2 size,
                       const UiFonts& fonts) {
  if (evidence.touchdowns.empty()) {
    dimmed_text("No touchdown yet.");
    return;
  }
  const std::size_t zero_at = evidence.scored.value_or(0);
  const double zero = evidence.touchdowns[zero_at].t;
  const Series s = landing_series(evidence, zero);
  const std::vector<Figure> figures = landing_figures(evidence, landing);

  ImVec2 charts = size;
  const bool beside = size.x >= dp(figures_beside_from);
  const float figures_w = dp(150.0f);
  if (beside) {
    draw_figures_column(figures, figures_w, fonts);
    ImGui::SameLine(0.0f, dp(10.0f));
    charts.x -= figures_w + dp(10.0f);
  } else {
    const float top = ImGui::GetCursorPosY();
    draw_figures_line(figures, size.x);
    charts.y -= ImGui::GetCursorPosY() - top;
  }
  const double low = s.t.empty() ? -evidence_before_s : std::min(s.t.front(), -evidence_before_s);
  const double high = s.t.empty() ? evidence_after_s : std::max(s.t.back(), evidence_after_s);
  ChartLayout vs{.id = "##landing vs",
                 .t = s.t,
                 .v = s.vs,
                 .name = "V/S",
                 .unit = "fpm",
                 .t_low = low,
                 .t_high = high,
                 .marks = touchdown_marks(evidence, zero)};
  ChartLayout g = vs;
  g.id = "##landing g";
  g.v = s.g;
  g.name = "Load";
  g.unit = "G";
  draw_stacked(std::move(vs), std::move(g), charts);
}

void draw_profile_view(const FlightProfile& profile, ImVec2 size) {
  if (profile.empty()) {
    dimmed_text("The profile draws itself as the flight goes on.");
    return;
  }
  const double zero = profile.marks.block_off.value_or(profile.t.front());
  std::vector<double> t;
  t.reserve(profile.t.size());
  for (const double x : profile.t) t.push_back(x - zero);
  std::vector<ChartBand> bands;
  for (const PhaseSpan& span : profile.phases)
    bands.push_back(ChartBand{span.from - zero, span.to - zero, span.phase});
  std::vector<ChartBand> breaks;
  for (const Downtime& down : profile.downtimes)
    breaks.push_back(ChartBand{down.from - zero, down.to - zero, "Pelmora not running"});
  std::vector<ChartMark> marks;
  const auto mark = [&](const std::optional<double>& at, const char* label, bool strong) {
    if (at) marks.push_back(ChartMark{*at - zero, label, strong});
  };
  mark(profile.marks.block_off, "Off", false);
  mark(profile.marks.takeoff, "Takeoff", false);
  mark(profile.marks.touchdown, "Touchdown", true);
  mark(profile.marks.block_on, "On", false);
  const double low = std::min(0.0, t.front());
  const double high = std::max(t.back(), low + 60.0);
  ChartLayout alt{.id = "##profile alt",
                  .t = t,
                  .v = profile.alt_ft,
                  .name = "Altitude",
                  .unit = "ft",
                  .t_low = low,
                  .t_high = high,
                  .time_axis = TimeAxis::Elapsed,
                  .bands = bands,
                  .breaks = breaks,
                  .marks = marks};
  // the same time axis, phases and marks; its own series
  ChartLayout gs = alt;
  gs.id = "##profile gs";
  gs.v = profile.gs_kts;
  gs.name = "Ground speed";
  gs.unit = "kt";
  draw_stacked(std::move(alt), std::move(gs), size);
}

void draw_plan_table(const std::vector<PlanRow>& rows, float width) {
  if (rows.empty()) return;
  const char* headings[] = {"", "Planned", "Flown", "Difference"};
  const auto cell = [](const PlanRow& r, int column) -> const std::string& {
    switch (column) {
      case 0: return r.label;
      case 1: return r.planned;
      case 2: return r.flown;
      default: return r.difference;
    }
  };
  float widths[4] = {};
  for (int c = 0; c < 4; ++c) {
    widths[c] = ImGui::CalcTextSize(headings[c]).x;
    for (const PlanRow& r : rows) widths[c] = std::max(widths[c], ImGui::CalcTextSize(cell(r, c).c_str()).x);
  }
  // The gaps share what the columns leave of the width, within reason.
  const float columns = widths[0] + widths[1] + widths[2] + widths[3];
  const float gap = std::clamp((width - columns) / 3.0f, dp(6.0f), dp(18.0f));
  const float left = ImGui::GetCursorPosX();
  const auto line = [&](const auto& text_of, bool dim) {
    float x = left;
    for (int c = 0; c < 4; ++c) {
      const std::string& t = text_of(c);
      // the label to the left, the figures to the right of their columns
      const float at = c == 0 ? x : x + widths[c] - ImGui::CalcTextSize(t.c_str()).x;
      ImGui::SetCursorPosX(at);
      if (dim) {
        dimmed_text(t);
      } else {
        text(t);
      }
      if (c < 3) ImGui::SameLine();
      x += widths[c] + gap;
    }
  };
  const std::string heading_text[] = {headings[0], headings[1], headings[2], headings[3]};
  line([&](int c) -> const std::string& { return heading_text[c]; }, true);
  for (const PlanRow& r : rows) line([&](int c) -> const std::string& { return cell(r, c); }, false);
}

}  // namespace pelmora::ui
