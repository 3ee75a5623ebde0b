// A line chart drawn with the toolkit's draw lists: round-number ticks and units on
// both axes, optional bands (the flight's phases), breaks (where nothing was seen)
// and marks (block off, touchdown, bounces), and a read-out of the value under the
// pointer. Stacked charts share
// their time axis and their hover line.
#pragma once

#include <imgui.h>

#include <optional>
#include <span>
#include <string>
#include <vector>

namespace pelmora::ui {

struct ChartBand {
  double from = 0.0;
  double to = 0.0;
  std::string label;
};

struct ChartMark {
  double t = 0.0;
  std::string label;
  bool strong = false;  // the scored touchdown: drawn bolder than the rest
};

enum class TimeAxis { SecondsFromZero, Elapsed };

struct ChartLayout {
  const char* id = "##chart";
  ImVec2 size{};
  std::span<const double> t{};
  std::span<const double> v{};
  std::string name{};  // "V/S"
  std::string unit{};  // "fpm"
  double t_low = 0.0;
  double t_high = 1.0;
  TimeAxis time_axis = TimeAxis::SecondsFromZero;
  // Drawn with the time labels under them; the charts above leave them out.
  bool time_labels = true;
  std::vector<ChartBand> bands{};
  // Stretches with no data (the program wasn't running): shaded, labelled on the
  // chart without time labels, and no line is drawn across them.
  std::vector<ChartBand> breaks{};
  std::vector<ChartMark> marks{};
  // A hover line at this time, from a chart stacked with this one.
  std::optional<double> hover_t{};
  // At least this wide, the value labels: stacked charts line their time axes up.
  float label_width = 0.0f;
};

// How wide the value labels of this chart's data are.
float value_label_width(const ChartLayout& chart);

// Draws the chart; the time under the pointer while it is over the plot.
std::optional<double> draw_chart(const ChartLayout& chart);

// The value of the series at `t`: the nearest sample's.
std::optional<double> value_at(std::span<const double> t, std::span<const double> v, double at);

}  // namespace pelmora::ui
