// Batching a flight's points and state into journal transactions.
#include "journal/flight_recorder.hpp"

#include <algorithm>
#include <utility>

namespace pelmora {

namespace {

// Enough for a minute of points; a steady flight never grows the buffer.
constexpr std::size_t reserved_points = 64;

// Whether `interval` of sample time has passed since `since`; a clock that stepped
// back counts as passed, or nothing would be written until it caught up.
bool elapsed(const std::optional<double>& since, double t, double interval) {
  return !since || t - *since >= interval || t < *since;
}

}  // namespace

FlightRecorder::FlightRecorder(JournalTarget target, RecorderTimings timings)
    : target_(std::move(target)), timings_(timings) {
  if (target_.journal) points_.reserve(reserved_points);
}

void FlightRecorder::opened(const SessionState& state) {
  if (!target_.journal || local_id_) return;
  row_owed_ = true;
  make_row(state);
  claim_tried_ = true;
}

bool FlightRecorder::make_row(const SessionState& state) {
  FlightClaim claim;
  std::optional<LockHeld> refused;
  auto id = target_.journal->add_flight(target_.site, target_.pilot_id, state, [&](std::int64_t row) {
    auto taken = claim_flight(*target_.journal, row);
    if (taken) {
      claim = std::move(*taken);
      return Journal::Claimed::Yes;
    }
    refused = taken.error();
    return refused->problem ? Journal::Claimed::No : Journal::Claimed::NumberHeld;
  });
  if (!id) {
    // The row never came: its lock file goes with the claim.
    if (claim) claim->release_and_remove();
    if (refused) {
      refuse(state, *refused);
    } else {
      failed(id.error());
    }
    return false;
  }
  local_id_ = *id;
  row_owed_ = false;
  target_.claim = std::move(claim);
  // A flight without its OFP is still a flight: the comparison is all it loses.
  if (target_.ofp) {
    if (auto kept = target_.journal->keep_ofp(*local_id_, *target_.ofp); !kept) failed(kept.error());
  }
  return true;
}

// The lock file can't be made, or other programs hold the claims of every number
// tried: a row made without the claim could be resumed by a second program while
// this one flies it, so none is made, and nothing more is journaled for the flight.
// Refused as the site opens the flight, the tracker stops it; refused later (the
// row couldn't be written until now), the flight is in the air and goes on.
void FlightRecorder::refuse(const SessionState& state, const LockHeld& held) {
  const bool flying = claim_tried_;
  claim_refused_ = held;
  row_owed_ = false;
  target_.journal.reset();
  points_.clear();
  lines_.clear();
  if (flying && !told_)
    problem_ = new_flight_unclaimed_text(state.flight_id.value_or(0), held) +
               " The flight goes on without the journal.";
  told_ = told_ || flying;
}

void FlightRecorder::resumed(std::int64_t local_id, const JournaledTrack& track) {
  local_id_ = local_id;
  committed_points_ = track.points;
  sent_ = track.sent;
  next_line_ = track.log_lines;
  down_since_ = track.last_sample_t;
}

void FlightRecorder::log(std::string_view text, double wall_t) {
  if (!active()) return;
  if (last_line_ && last_line_->text == text) {
    ++last_line_->repeats;
    last_line_->t = wall_t;
  } else {
    last_line_ = JournaledLogLine{.seq = next_line_++, .t = wall_t, .text = std::string(text), .repeats = 1};
  }
  if (!lines_.empty() && lines_.back().seq == last_line_->seq) {
    lines_.back() = *last_line_;
  } else {
    lines_.push_back(*last_line_);
  }
  // A journal that keeps failing must not hold more than it would keep.
  const auto kept = static_cast<std::size_t>(std::max<std::int64_t>(timings_.log_lines_kept, 1));
  if (lines_.size() > kept) lines_.erase(lines_.begin(), lines_.end() - static_cast<std::ptrdiff_t>(kept));
}

void FlightRecorder::sampled(const FlightSession& session, double t) {
  if (!active()) return;
  // The first sample after a resume: Pelmora was down since the journal's last one.
  if (const auto since = std::exchange(down_since_, std::nullopt); since && t > *since)
    downtime_ = Downtime{.from = *since, .to = t};
  const auto& made = session.new_positions();
  points_.insert(points_.end(), made.begin(), made.end());
  const bool event = !session.events().empty() || !lines_.empty();
  if (event || elapsed(last_state_t_, t, timings_.state_interval_s)) state_due_ = true;
  if (!pending()) return;
  if (event || elapsed(last_commit_t_, t, timings_.commit_interval_s)) commit(session.state(), t);
}

void FlightRecorder::positions_sent(std::size_t count, const SessionState& state) {
  if (!active()) return;
  sent_ += static_cast<std::int64_t>(count);
  sent_changed_ = true;
  commit(state, last_commit_t_);
}

void FlightRecorder::flush(const SessionState& state) {
  if (!active()) return;
  if (owed_end_) {
    settle();
    return;
  }
  state_due_ = true;
  commit(state, last_commit_t_);
}

void FlightRecorder::filed(const SessionState& state, const RouteAirports& airports) {
  if (!active()) return;
  owed_end_ = End{.state = state, .kind = EndKind::Filed, .airports = airports};
  settle();
}

void FlightRecorder::filed_on_site(const SessionState& state, const RouteAirports& airports) {
  if (!active()) return;
  owed_end_ = End{.state = state, .kind = EndKind::FiledOnSite, .airports = airports};
  settle();
}

void FlightRecorder::cancelled(const SessionState& state) {
  if (!active()) return;
  owed_end_ = End{.state = state, .kind = EndKind::Closed, .airports = {}};
  settle();
}

bool FlightRecorder::settle() {
  if (!owed_end_) return true;
  if (!active()) return false;
  state_due_ = true;
  if (!commit(owed_end_->state, last_commit_t_)) return false;
  // Committed apart from the state: a filed flight's line lost to a crash in
  // between is entered from the filed state when the journal is next opened.
  const End& end = *owed_end_;
  auto ended = [&] {
    switch (end.kind) {
      case EndKind::Filed: return target_.journal->add_to_logbook(*local_id_, end.state, end.airports);
      case EndKind::FiledOnSite:
        return target_.journal->add_unjudged_to_logbook(*local_id_, end.state, end.airports);
      case EndKind::Closed: break;
    }
    return target_.journal->mark_cancelled(*local_id_);
  }();
  if (!ended) {
    failed(ended.error());
    return false;
  }
  // Nothing more is written for a flight closed without the site's answer: its
  // state would make the row open again.
  if (end.kind != EndKind::Filed) local_id_.reset();
  owed_end_.reset();
  release_claim();
  return true;
}

void FlightRecorder::release_claim() {
  if (target_.claim) target_.claim->release_and_remove();
  target_.claim.reset();
}

bool FlightRecorder::commit(const SessionState& state, std::optional<double> t) {
  if (!local_id_ && !make_row(state)) {
    last_commit_t_ = t;
    return false;
  }
  JournalBatch batch{.flight = *local_id_,
                     .first_seq = committed_points_,
                     .points = points_,
                     .sent_count = sent_changed_ ? std::optional(sent_) : std::nullopt,
                     .state = state_due_ ? &state : nullptr,
                     .log_lines = lines_,
                     .log_kept_from = next_line_ - timings_.log_lines_kept,
                     .downtime = downtime_};
  // The state is up to date when the batch commits, or retried with the next one.
  if (auto r = target_.journal->write(batch); !r) {
    failed(r.error());
    // Tried again after the interval, not at every sample.
    last_commit_t_ = t;
    return false;
  }
  committed_points_ += static_cast<std::int64_t>(points_.size());
  points_.clear();
  lines_.clear();
  downtime_.reset();
  sent_changed_ = false;
  if (state_due_) last_state_t_ = t;
  state_due_ = false;
  last_commit_t_ = t;
  return true;
}

void FlightRecorder::failed(const JournalError& e) {
  // The batch stays for the next try; a full disk may free up.
  if (!told_) problem_ = e.message + " The flight goes on; the journal is tried again.";
  told_ = true;
}

std::optional<std::string> FlightRecorder::take_problem() {
  return std::exchange(problem_, std::nullopt);
}

}  // namespace pelmora
