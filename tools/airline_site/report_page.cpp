// The flight report page.
#include "report_page.hpp"

#include <chrono>
#include <cstdio>

#include "core/numbers.hpp"
#include "core/text.hpp"

namespace pelmora::airline_site {
namespace {

std::string utc_time_text(std::optional<std::int64_t> unix_seconds) {
  if (!unix_seconds) return "–";
  using namespace std::chrono;
  const sys_seconds at{seconds{*unix_seconds}};
  const auto day = floor<days>(at);
  const year_month_day ymd{day};
  const hh_mm_ss time{at - day};
  char text[48];
  std::snprintf(text, sizeof text, "%04d-%02u-%02u %02d:%02d:%02d UTC", static_cast<int>(ymd.year()),
                static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()),
                static_cast<int>(time.hours().count()), static_cast<int>(time.minutes().count()),
                static_cast<int>(time.seconds().count()));
  return text;
}

std::string airport_text(const std::string& icao, const SiteData& data) {
  const Airport* airport = data.find_airport(icao);
  return escape_html(icao) + (airport != nullptr ? " (" + escape_html(airport->name) + ")" : "");
}

void row(std::string& html, std::string_view label, const std::string& value_html) {
  html += "<tr><th>";
  html += label;
  html += "</th><td>" + value_html + "</td></tr>\n";
}

std::string status_text(const FlightRecord& flight) {
  switch (flight.status) {
    case FlightStatus::open: return "In progress";
    case FlightStatus::cancelled: return "Cancelled";
    case FlightStatus::filed: return flight.score && flight.score->approved ? "Approved" : "Not approved";
  }
  return "";
}

void flight_rows(std::string& html, const FlightRecord& flight, const SiteData& data) {
  const auto& start = flight.start;
  row(html, "Status", status_text(flight));
  row(html, "Route", airport_text(start.dep, data) + " → " + airport_text(start.arr, data));
  if (!start.flight_number.empty()) row(html, "Flight number", escape_html(start.flight_number));
  row(html, "Aircraft", escape_html(start.aircraft));
  row(html, "Simulator", escape_html(start.sim));
  row(html, "Load",
      start.cargo ? format_thousands(start.cargo_kg) + " kg cargo"
                  : format_thousands(start.pax) + " passengers");
  if (start.assignment_id) row(html, "Assignment", std::to_string(*start.assignment_id) + " (25 % bonus)");
}

void report_rows(std::string& html, const FlightRecord& flight) {
  const auto& report = *flight.report;
  const auto& flags = report.flags;
  row(html, "Block off", utc_time_text(report.block_off));
  row(html, "Block on", utc_time_text(report.block_on));
  if (report.fuel_used_kg) row(html, "Fuel used", format_thousands(*report.fuel_used_kg) + " kg");
  if (report.landing) {
    std::string landing = std::to_string(report.landing->fpm) + " fpm";
    if (report.landing->g) landing += ", " + fixed_decimals(*report.landing->g, 2) + " G";
    if (report.landing->pitch) landing += ", pitch " + fixed_decimals(*report.landing->pitch, 1) + "°";
    row(html, "Landing", landing);
  } else {
    row(html, "Landing", "none recorded");
  }
  row(html, "Max sim rate",
      escape_html(shortest_decimal(flags.max_sim_rate)) + "x (" + std::to_string(flags.sim_rate_seconds) +
          " s above 1x, " + std::to_string(flags.time_skipped_seconds) + " s skipped)");
  row(html, "Overspeed", std::to_string(flags.overspeed_seconds) + " s");
  row(html, "Fast below 10,000 ft", std::to_string(flags.speed_below_10k_seconds) + " s");
  row(html, "Stall warnings", std::to_string(flags.stall_count));
  row(html, "Slew", flags.slew_used ? "yes" : "no");
  row(html, "Crash", flags.crashed ? "yes" : "no");
  row(html, "Track points", format_thousands(static_cast<double>(flight.track.size())));
}

void score_rows(std::string& html, const FlightScore& score) {
  row(html, "Distance", escape_html(shortest_decimal(score.distance_nm)) + " nm");
  row(html, "Score", std::to_string(score.score));
  row(html, "Revenue", format_thousands(score.revenue_cr) + " Cr");
  if (score.bonus_cr > 0) row(html, "Assignment bonus", format_thousands(score.bonus_cr) + " Cr (included)");
  if (score.reasons.empty()) return;
  std::string list = "<ul>";
  for (const auto& reason : score.reasons) list += "<li>" + escape_html(reason) + "</li>";
  row(html, "Remarks", list + "</ul>");
}

std::string page(const std::string& title, const std::string& body) {
  return "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\"><title>" + escape_html(title) +
         "</title>\n<style>body{font-family:sans-serif;margin:2em}th{text-align:left;padding-right:1em;"
         "vertical-align:top}</style></head>\n<body>\n" +
         body + "</body></html>\n";
}

}  // namespace

std::string escape_html(std::string_view text) {
  std::string out;
  for (const char c : sanitize_utf8(text)) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default: out += c;
    }
  }
  return out;
}

std::string render_report_page(const FlightRecord& flight, const SiteData& data) {
  const std::string title = "Flight " + std::to_string(flight.id) + " report";
  std::string html = "<h1>" + escape_html(title) + "</h1>\n<p>" + escape_html(data.pilot.display_name) +
                     " · " + escape_html(data.pilot.airline) + "</p>\n<table>\n";
  flight_rows(html, flight, data);
  if (flight.report) report_rows(html, flight);
  if (flight.score) score_rows(html, *flight.score);
  html += "</table>\n";
  return page(title, html);
}

std::string render_missing_report_page(const std::string& flight_text) {
  return page("No such flight",
              "<h1>No such flight</h1>\n<p>This site has no flight " + escape_html(flight_text) + ".</p>\n");
}

}  // namespace pelmora::airline_site
