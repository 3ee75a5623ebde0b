// Gathering the samples around each touchdown and telling bounces from new landings.
#include "session/touchdown_evidence.hpp"

#include "core/numbers.hpp"

namespace pelmora {

namespace {

void append(TouchdownEvidence& evidence, const EvidenceSample& sample) {
  if (evidence.samples.size() >= max_evidence_samples) return;
  // Overlapping windows share their samples, and a clock that stepped back adds none.
  if (!evidence.samples.empty() && !(sample.t > evidence.samples.back().t)) return;
  evidence.samples.push_back(sample);
}

std::int32_t bounces_after(const TouchdownEvidence& evidence, std::size_t index) {
  std::int32_t n = 0;
  for (std::size_t i = index + 1; i < evidence.touchdowns.size(); ++i) {
    if (evidence.touchdowns[i].bounce) ++n;
  }
  return n;
}

}  // namespace

EvidenceSample evidence_sample(const FlightSample& s) {
  return EvidenceSample{.t = s.t,
                        .alt_ft = s.alt_ft,
                        .vs_fpm = s.vs_fpm,
                        .ias_kts = s.ias_kts,
                        .gs_kts = s.gs_kts,
                        .pitch = s.pitch,
                        .g = s.g,
                        .on_ground = s.on_ground,
                        .touchdown_fpm = s.touchdown_fpm};
}

std::string_view scored_by_name(ScoredBy reason) {
  switch (reason) {
    case ScoredBy::SimMeasured: return "sim_measured";
    case ScoredBy::AtContact: return "at_contact";
    case ScoredBy::ContactSample: return "contact_sample";
    case ScoredBy::LowestVerticalSpeed: return "lowest_vertical_speed";
  }
  return "at_contact";
}

std::optional<ScoredBy> scored_by_from(std::string_view name) {
  for (ScoredBy reason :
       {ScoredBy::SimMeasured, ScoredBy::AtContact, ScoredBy::ContactSample, ScoredBy::LowestVerticalSpeed}) {
    if (scored_by_name(reason) == name) return reason;
  }
  return std::nullopt;
}

void keep_lead_in(EvidenceWindow& window, const EvidenceSample& sample) {
  window.push_back(sample);
  while (window.size() > 1 &&
         (window.front().t < sample.t - evidence_before_s || window.front().t > sample.t)) {
    window.pop_front();
  }
}

void add_touchdown(TouchdownEvidence& evidence, const EvidenceWindow& lead_in, const FlightSample& contact,
                   std::optional<ScoredBy> scored) {
  for (std::size_t i = 0; i < lead_in.size(); ++i) append(evidence, lead_in[i]);
  Touchdown touchdown;
  touchdown.t = contact.t;
  touchdown.vs_fpm = contact.vs_fpm;
  touchdown.sim_fpm = contact.touchdown_fpm;
  touchdown.g = contact.g;
  if (!evidence.touchdowns.empty()) {
    const auto& left = evidence.touchdowns.back().liftoff_t;
    touchdown.bounce = left && contact.t >= *left && contact.t - *left <= bounce_within_s;
  }
  evidence.touchdowns.push_back(touchdown);
  if (scored) {
    evidence.scored = evidence.touchdowns.size() - 1;
    evidence.scored_by = *scored;
  }
  evidence.bounces = evidence.scored ? bounces_after(evidence, *evidence.scored) : 0;
}

void note_liftoff(TouchdownEvidence& evidence, double t) {
  if (evidence.touchdowns.empty() || evidence.touchdowns.back().liftoff_t) return;
  evidence.touchdowns.back().liftoff_t = t;
}

bool follow_touchdown(TouchdownEvidence& evidence, const EvidenceSample& sample,
                      std::optional<double> previous_t) {
  if (evidence.touchdowns.empty()) return false;
  const double until = evidence.touchdowns.back().t + evidence_after_s;
  if (sample.t <= until) {
    append(evidence, sample);
    return false;
  }
  return previous_t && *previous_t <= until;
}

std::optional<double> scored_pitch(const TouchdownEvidence& evidence) {
  if (!evidence.scored || *evidence.scored >= evidence.touchdowns.size()) return std::nullopt;
  const double contact_t = evidence.touchdowns[*evidence.scored].t;
  std::optional<double> pitch;
  for (const EvidenceSample& s : evidence.samples) {
    if (s.t >= contact_t) break;
    if (!s.on_ground) pitch = round_decimals(s.pitch, 1);
  }
  return pitch;
}

void unscore(TouchdownEvidence& evidence) {
  evidence.scored.reset();
  evidence.bounces = 0;
}

}  // namespace pelmora
