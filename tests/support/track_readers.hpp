// Exported tracks read back by the programs a pilot opens them with: GPSBabel for
// the points and their times, xmllint for well-formed XML. POSIX only.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "support/child_process.hpp"

namespace pelmora::test_support {

// The program's full path from PATH, or nullopt.
inline std::optional<std::string> program_on_path(std::string_view name) {
  const char* path = std::getenv("PATH");
  std::stringstream folders(path ? path : "/usr/bin:/bin");
  std::string folder;
  while (std::getline(folders, folder, ':')) {
    const auto candidate = std::filesystem::path(folder) / name;
    std::error_code ec;
    if (std::filesystem::is_regular_file(candidate, ec)) return candidate.string();
  }
  return std::nullopt;
}

struct ToolRun {
  std::optional<int> status;
  std::vector<std::string> out;
  std::vector<std::string> err;
};

inline ToolRun run_tool(std::string_view name, const std::vector<std::string>& args) {
  const auto program = program_on_path(name);
  if (!program) return {};
  ChildProcess child(*program, args);
  ToolRun run;
  run.status = child.wait_exit(std::chrono::seconds(60));
  run.out = child.out_lines();
  run.err = child.err_lines();
  return run;
}

// One record of GPSBabel's unicsv output, by its column names.
struct ReadRecord {
  double lat = 0.0;
  double lon = 0.0;
  std::optional<double> ele_m;
  std::string date;  // "2026/12/14", empty when the point had no time
  std::string time;  // "22:58:49"
  std::string name;
};

inline std::vector<std::string> csv_fields(const std::string& line) {
  std::vector<std::string> fields;
  std::string field;
  bool quoted = false;
  for (char c : line) {
    // GPSBabel ends its lines with CR LF.
    if (c == '\r') continue;
    if (c == '"') {
      quoted = !quoted;
    } else if (c == ',' && !quoted) {
      fields.push_back(field);
      field.clear();
    } else {
      field += c;
    }
  }
  fields.push_back(field);
  return fields;
}

// `what` is "-t" for tracks or "-w" for waypoints; `format` "gpx" or "kml".
inline std::optional<std::vector<ReadRecord>> gpsbabel_read(const std::filesystem::path& file,
                                                            std::string_view format, std::string_view what) {
  const ToolRun run = run_tool("gpsbabel", {std::string(what), "-i", std::string(format), "-f", file.string(),
                                            "-o", "unicsv,utc=0", "-F", "-"});
  if (run.status != 0 || run.out.empty()) return std::nullopt;
  const auto header = csv_fields(run.out[0]);
  auto column = [&](std::string_view name) -> std::optional<std::size_t> {
    for (std::size_t i = 0; i < header.size(); ++i)
      if (header[i] == name) return i;
    return std::nullopt;
  };
  std::vector<ReadRecord> records;
  for (std::size_t line = 1; line < run.out.size(); ++line) {
    const auto fields = csv_fields(run.out[line]);
    auto field = [&](std::string_view name) -> std::string {
      const auto i = column(name);
      return i && *i < fields.size() ? fields[*i] : std::string();
    };
    ReadRecord r;
    r.lat = std::stod(field("Latitude"));
    r.lon = std::stod(field("Longitude"));
    if (const std::string alt = field("Altitude"); !alt.empty()) r.ele_m = std::stod(alt);
    r.date = field("Date");
    r.time = field("Time");
    r.name = field("Name");
    records.push_back(r);
  }
  return records;
}

}  // namespace pelmora::test_support
