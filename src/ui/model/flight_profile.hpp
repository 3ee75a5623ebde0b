// The flight as the "Profile" view draws it: altitude and ground speed against
// time, the phases as spans and the moments that matter marked. Built live from
// the tracker's progress, or from a logged flight's track.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "api/position.hpp"
#include "journal/downtime.hpp"
#include "worker/tracker_types.hpp"

namespace pelmora {

struct PhaseSpan {
  double from = 0.0;
  double to = 0.0;
  std::string phase;
  bool operator==(const PhaseSpan&) const = default;
};

struct ProfileMarks {
  std::optional<double> block_off{};
  std::optional<double> takeoff{};
  std::optional<double> touchdown{};
  std::optional<double> block_on{};
  bool operator==(const ProfileMarks&) const = default;
};

struct FlightProfile {
  std::vector<double> t;  // seconds since the epoch
  std::vector<double> alt_ft;
  std::vector<double> gs_kts;
  std::vector<PhaseSpan> phases;
  ProfileMarks marks;
  // Where Pelmora wasn't running: no line is drawn across them, as nothing was seen.
  std::vector<Downtime> downtimes;
  bool empty() const { return t.empty(); }
  bool operator==(const FlightProfile&) const = default;
};

// One point every `every_s` seconds of sample time and at each change of phase,
// so a long flight stays a few thousand points.
class ProfileRecorder {
 public:
  explicit ProfileRecorder(double every_s = 5.0) : every_s_(every_s) {}
  void add(const FlightProgress& progress);
  // A resumed flight: what was journaled before, the live part added after it.
  // Pelmora was down from `down_since` to the first sample added.
  void start_from(FlightProfile earlier, std::optional<double> down_since = std::nullopt);
  // The block on the report filed, when it was filed before parking.
  void mark_block_on(double t);
  const FlightProfile& profile() const { return profile_; }
  void clear() { *this = ProfileRecorder(every_s_); }

 private:
  void add_point(double t, double alt_ft, double gs_kts, const std::string& phase);
  double every_s_;
  FlightProfile profile_;
  std::optional<double> last_t_;
  std::optional<double> down_since_;
};

// The profile of a recorded track; `marks` and `downtimes` come from the flight's record.
FlightProfile profile_of_track(const std::vector<Position>& track, ProfileMarks marks,
                               std::vector<Downtime> downtimes = {});

}  // namespace pelmora
