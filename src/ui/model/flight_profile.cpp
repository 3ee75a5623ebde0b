/*
 * Builds a flight's altitude and speed curves with their phases, marks and downtimes, either
 * sample by sample during the flight or in one pass over a stored track. The recorder thins its
 * input: a phase change stores a point at once, other samples only after every_s_ has passed, and
 * those between just lengthen the current phase. Time, altitude and speed grow together, so one
 * index fits all three. To resume a flight, start_from has to come before the first add, because
 * it replaces the whole profile.
 */
#include "ui/model/flight_profile.hpp"

#include <cmath>
#include <utility>

#include "session/phase.hpp"

namespace pelmora {

void ProfileRecorder::add_point(double t, double alt_ft, double gs_kts, const std::string& phase) {
  profile_.t.push_back(t);
  profile_.alt_ft.push_back(alt_ft);
  profile_.gs_kts.push_back(gs_kts);
  if (profile_.phases.empty() || profile_.phases.back().phase != phase) {
    // The old phase ends where the new one begins, so the spans meet without a gap.
    if (!profile_.phases.empty()) profile_.phases.back().to = t;
    profile_.phases.push_back(PhaseSpan{t, t, phase});
  } else {
    profile_.phases.back().to = t;
  }
  last_t_ = t;
}

void ProfileRecorder::start_from(FlightProfile earlier, std::optional<double> down_since) {
  profile_ = std::move(earlier);
  down_since_ = down_since;
  // The last stored point becomes the time limit for new samples; an empty earlier profile sets
  // none.
  last_t_.reset();
  if (!profile_.t.empty()) last_t_ = profile_.t.back();
}

void ProfileRecorder::mark_block_on(double t) {
  profile_.marks.block_on = t;
}

void ProfileRecorder::add(const FlightProgress& progress) {
  const FlightSample& s = progress.sample;
  // A sample from before the last point (a clock step back) or without a time adds nothing.
  if (!std::isfinite(s.t) || (last_t_ && s.t < *last_t_)) return;
  // The exchange clears the start, so a downtime is recorded at most once: down since 1000 and a
  // first sample at 1300 give 1000 to 1300.
  if (const auto since = std::exchange(down_since_, std::nullopt); since && s.t > *since)
    profile_.downtimes.push_back(Downtime{.from = *since, .to = s.t});
  const std::string phase(phase_name(progress.phase));
  ProfileMarks& marks = profile_.marks;
  if (progress.block_off) marks.block_off = progress.block_off;
  if (!s.on_ground && !marks.takeoff && progress.phase != Phase::Boarding) marks.takeoff = s.t;
  if (progress.landing && !marks.touchdown) marks.touchdown = s.t;
  if (!progress.landing) marks.touchdown.reset();  // a go-around: the next touchdown counts
  if (progress.block_on) {
    marks.block_on = progress.block_on;
  } else if (progress.phase == Phase::Arrived && !marks.block_on) {
    marks.block_on = s.t;
  }
  const bool new_phase = profile_.phases.empty() || profile_.phases.back().phase != phase;
  // With an every_s_ of 5 and a point at 100, a sample at 103 only moves the phase's end, and one
  // at 105 adds a point.
  if (new_phase || !last_t_ || s.t - *last_t_ >= every_s_) {
    add_point(s.t, s.alt_ft, s.gs_kts, phase);
  } else {
    profile_.phases.back().to = s.t;
  }
}

FlightProfile profile_of_track(const std::vector<Position>& track, ProfileMarks marks,
                               std::vector<Downtime> downtimes) {
  FlightProfile profile;
  profile.downtimes = std::move(downtimes);
  for (const Position& p : track) {
    const auto t = static_cast<double>(p.t);
    profile.t.push_back(t);
    profile.alt_ft.push_back(p.alt_ft);
    profile.gs_kts.push_back(p.gs_kts);
    if (profile.phases.empty() || profile.phases.back().phase != p.phase) {
      if (!profile.phases.empty()) profile.phases.back().to = t;
      profile.phases.push_back(PhaseSpan{t, t, p.phase});
    } else {
      profile.phases.back().to = t;
    }
    // A takeoff handed in by the caller wins; otherwise the first airborne position sets it. The
    // other marks pass through unchanged.
    if (!p.on_ground && !marks.takeoff) marks.takeoff = t;
  }
  profile.marks = marks;
  return profile;
}

}  // namespace pelmora
