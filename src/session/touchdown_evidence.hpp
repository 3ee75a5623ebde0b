// What the wheels did on the runway: every touchdown of the flight with the
// samples around it at the full rate, the bounces, and which touchdown was scored
// and from what reading. It shows the pilot why the landing got its figures; the
// report to the site doesn't carry it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "session/sample_window.hpp"
#include "sim/flight_sample.hpp"

namespace pelmora {

// Kept before and after each touchdown.
inline constexpr double evidence_before_s = 10.0;
inline constexpr double evidence_after_s = 5.0;
// Back on the ground this soon after the wheels left it is a bounce.
inline constexpr double bounce_within_s = 10.0;
// A flight of many circuits stops adding samples here; its touchdowns are still kept.
inline constexpr std::size_t max_evidence_samples = 3000;

struct EvidenceSample {
  double t = 0.0;
  double alt_ft = 0.0;
  double vs_fpm = 0.0;
  double ias_kts = 0.0;
  double gs_kts = 0.0;
  double pitch = 0.0;
  double g = 1.0;
  bool on_ground = false;
  std::optional<double> touchdown_fpm;  // the simulator's own measurement, where the link gives one
  bool operator==(const EvidenceSample&) const = default;
};

EvidenceSample evidence_sample(const FlightSample& sample);

// The last seconds before now, ready to become the lead-in of a touchdown.
using EvidenceWindow = RecentSamples<EvidenceSample>;

// How the scored rate was read: the simulator measured it at contact; or the trend
// of the last samples in the air carried on to the moment of contact; or, with no
// sample in the air just before, the first sample on the ground. Flights filed by
// earlier versions were scored on the lowest vertical speed of the samples before.
enum class ScoredBy { SimMeasured, AtContact, ContactSample, LowestVerticalSpeed };

std::string_view scored_by_name(ScoredBy reason);
std::optional<ScoredBy> scored_by_from(std::string_view name);

struct Touchdown {
  double t = 0.0;
  double vs_fpm = 0.0;  // as the contact sample read it
  std::optional<double> sim_fpm;
  double g = 1.0;
  // Within `bounce_within_s` of the lift-off before it.
  bool bounce = false;
  // When the wheels left the ground again, if they did.
  std::optional<double> liftoff_t;
  bool operator==(const Touchdown&) const = default;
};

struct TouchdownEvidence {
  // Oldest first, each sample once where windows overlap.
  std::vector<EvidenceSample> samples;
  std::vector<Touchdown> touchdowns;
  // Index into `touchdowns`; none before the landing and after a go-around.
  std::optional<std::size_t> scored;
  ScoredBy scored_by = ScoredBy::AtContact;
  // Bounces after the scored touchdown.
  std::int32_t bounces = 0;
  bool operator==(const TouchdownEvidence&) const = default;
};

// Keeps the window to the last `evidence_before_s`; a clock that stepped back
// drops what it left behind.
void keep_lead_in(EvidenceWindow& window, const EvidenceSample& sample);

// A new touchdown at `contact`, with the lead-in the window holds (contact included).
// `scored` says whether the session scored it, and from what.
void add_touchdown(TouchdownEvidence& evidence, const EvidenceWindow& lead_in, const FlightSample& contact,
                   std::optional<ScoredBy> scored);
// The wheels left the ground after the last touchdown.
void note_liftoff(TouchdownEvidence& evidence, double t);
// Adds the sample while the last touchdown's window is open. True when this sample
// is the first one past it: the touchdown's evidence is complete.
bool follow_touchdown(TouchdownEvidence& evidence, const EvidenceSample& sample,
                      std::optional<double> previous_t);
// The pitch the session scores for the scored touchdown: that of the last sample in
// the air before it, to one decimal; none when the evidence holds no such sample.
std::optional<double> scored_pitch(const TouchdownEvidence& evidence);
// The scored touchdown no longer counts (a go-around or a touch-and-go).
void unscore(TouchdownEvidence& evidence);

}  // namespace pelmora
