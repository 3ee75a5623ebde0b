// The tracker's side of the journal: what one flight produces, gathered sample by
// sample without allocating and handed to the journal in batches.
//
// A batch is committed at most once per `commit_interval_s` of sample time (at once
// for a session event or a line of the pilot's log, the site taking points, or the
// flight's end), so a crash loses at most that much of the flight; the session's
// state goes with the batch at every such event and at least every
// `state_interval_s`. The log's lines go with the batches, the last
// `log_lines_kept` of them kept.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "journal/flight_claim.hpp"
#include "journal/journal.hpp"
#include "session/flight_session.hpp"

namespace pelmora {

// Where a flight is journaled: the journal and who flies for which site.
struct JournalTarget {
  std::shared_ptr<Journal> journal;
  std::string site;
  std::int32_t pilot_id = 0;
  // The flight's claim, when the front end took it to resume the flight; a new
  // flight is claimed before its row is committed.
  FlightClaim claim = nullptr;
  // The OFP a new flight was planned with, kept beside its row once that is made.
  std::optional<Ofp> ofp{};
};

struct RecorderTimings {
  double commit_interval_s = 1.0;
  double state_interval_s = 10.0;
  // Not a time, but shortened by tests all the same: the log lines kept per flight.
  std::int64_t log_lines_kept = 300;
};

// How far a journaled flight had got when Pelmora stopped, to go on from.
struct JournaledTrack {
  std::int64_t points = 0;     // rows in the track
  std::int64_t sent = 0;       // how many of them the site has
  std::int64_t log_lines = 0;  // the number of the next log line
  // The last sample the journal kept: Pelmora was down from then to the next one.
  std::optional<double> last_sample_t;
};

class FlightRecorder {
 public:
  // Without a journal every call does nothing.
  explicit FlightRecorder(JournalTarget target = {}, RecorderTimings timings = {});

  // The site opened the flight: its row is made with the session's first state,
  // under the flight's claim.
  void opened(const SessionState& state);
  // Set when the claim of a new flight's row was refused: no row was made and
  // nothing more is journaled. Refused at `opened`, the flight is not to be flown.
  const std::optional<LockHeld>& claim_refused() const { return claim_refused_; }
  // The tracker is done with the flight, finished or not: its claim goes now, not
  // whenever the recorder does, so a next start that comes once the tracker said
  // it ended finds the flight free. The lock file stays for an unfinished flight.
  void let_go() { target_.claim.reset(); }
  // Carries on a flight already in the journal: new points and log lines are
  // numbered on from where it stopped, and the first sample closes the downtime.
  void resumed(std::int64_t local_id, const JournaledTrack& track);
  // A line of the pilot's log, said at `wall_t`; committed with the next batch.
  void log(std::string_view text, double wall_t);

  // After each update, before queue_new_positions. A session event, or a log line
  // given since the last batch, commits at once (the state with it).
  void sampled(const FlightSession& session, double t);
  // After the session's positions_sent(count): the marks are committed at once.
  void positions_sent(std::size_t count, const SessionState& state);
  // Commits whatever waits, with the state: the report filed, or the flight left
  // as it is (quit, link gone, a wall-clock pause in the samples).
  void flush(const SessionState& state);
  // The site took the report (the state holds its answer): the state is committed
  // and the flight entered in the logbook with the route's airports where known.
  void filed(const SessionState& state, const RouteAirports& airports);
  // The site says the flight is already filed, but the journal never had its
  // answer (the report went up while the journal couldn't be written): the flight
  // is entered in the logbook as it is, without a verdict, and nothing more is
  // written.
  void filed_on_site(const SessionState& state, const RouteAirports& airports);
  // The flight ended without a report, cancelled or no longer known to the site:
  // its row is closed, so it isn't offered for resuming, its track stays, and
  // nothing more is written.
  void cancelled(const SessionState& state);

  // The flight's row, once made.
  std::optional<std::int64_t> local_id() const { return local_id_; }
  // A line for the log after a write failed, told once per flight: the journal is
  // tried again all the same.
  std::optional<std::string> take_problem();

  // Whether the flight's end (filed, or closed without a report) is in the journal;
  // false while writing it has failed.
  bool settled() const { return !owed_end_; }
  // Tries the flight's end again; true once it is written.
  bool settle();

 private:
  // A flight whose row couldn't be made yet is gathered all the same: the row is
  // made with the next batch that can be written, and everything goes into it.
  bool active() const { return target_.journal && (local_id_ || row_owed_); }
  bool make_row(const SessionState& state);
  bool pending() const {
    return !points_.empty() || sent_changed_ || state_due_ || !lines_.empty() || downtime_;
  }
  // False when the journal refused the batch; it stays for the next try.
  bool commit(const SessionState& state, std::optional<double> t);
  void failed(const JournalError& e);
  void refuse(const SessionState& state, const LockHeld& held);
  // The flight is finished: its lock file goes with the claim.
  void release_claim();

  JournalTarget target_;
  RecorderTimings timings_;
  std::optional<std::int64_t> local_id_;
  bool row_owed_ = false;
  // Points made but not yet committed; points_[0] is numbered `committed_points_`.
  std::vector<Position> points_;
  std::int64_t committed_points_ = 0;
  std::int64_t sent_ = 0;
  bool sent_changed_ = false;
  bool state_due_ = false;
  // Lines not yet committed, in order; the last may be a committed line's new count.
  std::vector<JournaledLogLine> lines_;
  std::int64_t next_line_ = 0;
  std::optional<JournaledLogLine> last_line_;
  std::optional<double> down_since_;
  std::optional<Downtime> downtime_;
  std::optional<double> last_commit_t_;
  std::optional<double> last_state_t_;
  std::optional<std::string> problem_;
  bool told_ = false;
  // The flight's end, kept until the journal has taken it.
  enum class EndKind { Filed, FiledOnSite, Closed };
  struct End {
    SessionState state;
    EndKind kind = EndKind::Closed;
    RouteAirports airports;  // when filed
  };
  std::optional<End> owed_end_;
  std::optional<LockHeld> claim_refused_;
  // The first try at the row, as the site opened the flight, is over.
  bool claim_tried_ = false;
};

}  // namespace pelmora
