// The tracker thread: one flight from start_flight to Ended.
#include "worker/tracker.hpp"

#include <system_error>
#include <thread>
#include <utility>

#include "core/overloaded.hpp"
#include "platform/text_case.hpp"
#include "platform/thread_name.hpp"
#include "session/flight_session.hpp"
#include "sim/sim_table.hpp"
#include "worker/departure_check.hpp"
#include "worker/filing_backoff.hpp"
#include "worker/resume_state.hpp"
#include "worker/site_thread.hpp"

namespace pelmora {

namespace {

using Clock = std::chrono::steady_clock;
namespace ev = tracker_event;

// A journaled flight being carried on: its row, how far its track got, and its
// last point, which the site already has.
struct Resumption {
  std::int64_t local_id = 0;
  JournaledTrack track;
  std::optional<Position> last_point;
};

// What the site thread says back, one answer per call.
namespace reply {
struct Uploaded {
  std::size_t points = 0;
  SiteResult<NoRecord> result;
};
struct Filed {
  std::size_t points = 0;
  SiteResult<FinishResult> result;
};
struct Cancelled {
  SiteResult<NoRecord> result;
};
}  // namespace reply
using SiteReply = std::variant<reply::Uploaded, reply::Filed, reply::Cancelled>;

// The site call on its way; there is never more than one.
enum class Call { None, Upload, Filing, Cancel };

// A flight the site no longer takes anything for: already filed or cancelled there
// (409 Conflict), or gone (410).
bool closed_on_site(const SiteError& e) {
  return e.status == 409 || e.status == 410;
}

SiteError dropped_call() {
  return SiteError{"The site call was dropped.", 0};
}

class TrackerRun {
 public:
  TrackerRun(Receiver<TrackerCommand> commands, std::unique_ptr<FlightSession> session,
             std::shared_ptr<SiteApi> site, std::optional<Resumption> resumption,
             std::unique_ptr<SimLink> link, EventSink sink, TrackerTimings timings, JournalTarget journal,
             OwnLines own_lines)
      : commands_(std::move(commands)),
        own_lines_(std::move(own_lines)),
        link_(std::move(link)),
        sink_(std::move(sink)),
        timings_(timings),
        backoff_(timings.filing_retry_first_s, timings.filing_retry_longest_s),
        session_(std::move(session)),
        site_(std::in_place, std::move(site)),
        resumption_(std::move(resumption)),
        recorder_(std::move(journal)) {
    session_->set_sim_key(link_->key());
    auto [tx, rx] = make_channel<SiteReply>();
    replies_tx_ = std::move(tx);
    replies_ = std::move(rx);
    commands_.attach(signal_);
    replies_.attach(signal_);
    if (own_lines_) own_lines_.attach(signal_);
  }

  void run() {
    if (resumption_ ? resume_flight() : open_flight()) {
      if (carry_on()) {
        auto text = site_->call([this](SiteApi& site) { return departure_.lookup(site, plan().Departure); });
        if (text && *text) emit(ev::Log{**text});
        start_link();
        loop();
        link_->stop();
      }
      // Whatever way the flight ends here, the journal gets all of it.
      recorder_.flush(session_->state());
      settle_journal();
      send_journal_problem();
    }
    // A call still waiting for the site is left to finish unheard.
    site_.reset();
    replies_.close();
    links_.close();
    session_.reset();
    commands_.close();
    own_lines_.close();
    link_.reset();
    recorder_.let_go();
    emit(ev::Ended{});
  }

 private:
  enum class Next { Continue, Leave };

  // The report is filed but the journal still says the flight is open: a resume
  // would fly it again. Writing may work again in a moment (space freed).
  void settle_journal() {
    for (int tries = 0; !recorder_.settled() && tries < timings_.journal_retries; ++tries) {
      const auto until = Clock::now() + timings_.journal_retry_interval;
      for (;;) {
        auto [status, command] = commands_.recv_until(until);
        if (status == RecvStatus::Closed || (command && *command == TrackerCommand::Quit)) return;
        if (status == RecvStatus::Empty) break;
      }
      recorder_.settle();
    }
  }

  bool open_flight() {
    auto opened = site_
                      ->call([plan = plan(), key = session_->state().sim_key](SiteApi& site) {
                        return site.start_flight(plan, key);
                      })
                      .value_or(std::unexpected(dropped_call()));
    if (!opened) {
      emit(ev::StartFailed{opened.error()});
      return false;
    }
    session_->opened(*opened);
    recorder_.opened(session_->state());
    if (const auto& refused = recorder_.claim_refused()) {
      refuse_unclaimed(*opened, *refused);
      return false;
    }
    send_journal_problem();
    emit(ev::Log{"Flight #" + std::to_string(*opened) + " started: " + plan().Departure + " to " +
                 plan().Arrival + "."});
    emit(ev::Started{*opened});
    return true;
  }

  // A flight whose row can't be made under its claim isn't flown: nothing would
  // keep a second program from resuming it meanwhile. It goes from the site too, so
  // that it can be started again.
  void refuse_unclaimed(std::int32_t id, const LockHeld& held) {
    auto cancelled = site_->call([id](SiteApi& site) { return site.cancel_flight(id); })
                         .value_or(std::unexpected(dropped_call()));
    const std::string text =
        new_flight_unclaimed_text(id, held) +
        (cancelled ? " It was cancelled on the site; start it again."
                   : " It couldn't be cancelled on the site either: " + cancelled.error().message);
    emit(ev::StartFailed{SiteError{text, 0}});
  }

  bool resume_flight() {
    const auto id = session_->state().flight_id;
    if (!id) {
      emit(ev::StartFailed{SiteError{"The journal doesn't say which flight the site opened.", 0}});
      return false;
    }
    recorder_.resumed(resumption_->local_id, resumption_->track);
    session_->resumed();
    emit(ev::Started{*id});
    return true;
  }

  // A resumed flight goes on only while the site still has it open. One that had
  // parked needs no more samples, only its report, and the site's answer to that
  // says; for one still flying the unsent points go up first (or, with none, the
  // last point again, which the site already has). Without an answer from the site
  // the flight goes on as it would have.
  bool carry_on() {
    if (!resumption_) return true;
    if (session_->phase() == Phase::Arrived && !session_->state().finish_result) {
      resumed_first_call_ = true;
      start_filing();
      const Next next = await_reply();
      resumed_first_call_ = false;
      return next == Next::Continue;
    }
    std::vector<Position> points = session_->state().pending_positions;
    const std::size_t unsent = points.size();
    if (unsent == 0 && resumption_->last_point) points.push_back(*resumption_->last_point);
    if (points.empty()) return true;
    resumed_first_call_ = true;
    start_upload(std::move(points), unsent);
    const Next next = await_reply();
    resumed_first_call_ = false;
    return next == Next::Continue;
  }

  void start_link() {
    auto [tx, rx] = make_channel<LinkMessage>();
    links_ = std::move(rx);
    links_.attach(signal_);
    link_->start(std::move(tx));
    upload_deadline_ = Clock::now() + timings_.upload_interval;
  }

  // Waits on the commands, the link, the site's answers and the upload deadline. A
  // waiting message always goes before the deadline; which of commands and link is
  // asked first alternates, so neither starves. Once the flight is closing (the
  // link gone, or a cancel asked for) no sample is taken and no upload starts; the
  // loop ends when the calls asked for have been answered.
  void loop() {
    bool commands_first = true;
    for (;;) {
      const auto seen = signal_->generation();
      take_own_lines();
      std::optional<Next> next = poll_replies();
      if (!next) {
        commands_first = !commands_first;
        next = commands_first ? poll_commands() : poll_links();
        if (!next) next = commands_first ? poll_links() : poll_commands();
      }
      if (next) {
        if (*next == Next::Leave) return;
        continue;
      }
      if (closing_) {
        if (in_flight_ == Call::None) return;
        signal_->wait_past(seen);
        continue;
      }
      const auto now = Clock::now();
      if (now >= upload_deadline_) {
        upload_due();
        continue;
      }
      const auto silence = silence_due();
      if (silence && now >= *silence) {
        tell_silence();
        continue;
      }
      signal_->wait_past(seen, silence ? std::min(*silence, upload_deadline_) : upload_deadline_);
    }
  }

  // The front end's own lines go into the journal as they come; the front end has
  // shown them already.
  void take_own_lines() {
    if (!own_lines_) return;
    bool took = false;
    for (;;) {
      auto [status, line] = own_lines_.try_recv();
      if (status == RecvStatus::Closed) own_lines_.close();
      if (status != RecvStatus::Value) break;
      recorder_.log(*line, wall_clock_seconds());
      took = true;
    }
    if (!took) return;
    recorder_.flush(session_->state());
    send_journal_problem();
  }

  // When the next word about a silent simulator is due: a few seconds after the
  // last sample, then (unless the simulator holds the aircraft) a minute after it.
  std::optional<Clock::time_point> silence_due() const {
    if (!last_sample_at_ || session_->state().finish_result) return std::nullopt;
    if (!quiet_told_) return *last_sample_at_ + timings_.silence_shown_after;
    if (!lost_told_ && !held_) return *last_sample_at_ + timings_.sim_lost_after;
    return std::nullopt;
  }

  void tell_silence() {
    const bool lost = quiet_told_;
    (lost ? lost_told_ : quiet_told_) = true;
    emit(ev::SimSilence{.last_sample_t = last_sample_t_.value_or(0.0),
                        .sim_name = sim_name_for_key(session_->state().sim_key),
                        .lost = lost});
  }

  std::optional<Next> poll_commands() {
    auto [status, command] = commands_.try_recv();
    if (status == RecvStatus::Closed) return Next::Leave;
    if (status == RecvStatus::Empty) return std::nullopt;
    return on_command(*command);
  }

  std::optional<Next> poll_links() {
    if (closing_) return std::nullopt;
    auto [status, message] = links_.try_recv();
    if (status == RecvStatus::Empty) return std::nullopt;
    if (status == RecvStatus::Closed) {
      // The call on its way may be the report: its answer is still told.
      closing_ = true;
      return Next::Continue;
    }
    return on_link_message(std::move(*message));
  }

  std::optional<Next> poll_replies() {
    auto [status, reply] = replies_.try_recv();
    if (status != RecvStatus::Value) return std::nullopt;
    return on_reply(std::move(*reply));
  }

  // For the calls made before the link starts.
  Next await_reply() {
    auto reply = replies_.recv();
    if (!reply) return Next::Leave;
    return on_reply(std::move(*reply));
  }

  Next on_reply(SiteReply reply) {
    in_flight_ = Call::None;
    const Next next =
        std::visit(Overloaded{[this](reply::Uploaded& r) { return uploaded(std::move(r)); },
                              [this](reply::Filed& r) { return filing_answered(std::move(r)); },
                              [this](reply::Cancelled& r) { return cancel_answered(std::move(r)); }},
                   reply);
    if (next == Next::Leave) return next;
    return start_next_call();
  }

  // What waited for the call just answered goes now: a cancel before a filing.
  Next start_next_call() {
    if (in_flight_ != Call::None) return Next::Continue;
    if (cancel_wanted_) return start_cancel();
    if (filing_wanted_) {
      filing_wanted_ = false;
      start_filing();
    }
    return Next::Continue;
  }

  Next on_command(TrackerCommand command) {
    switch (command) {
      case TrackerCommand::FileReport: request_filing(true); return Next::Continue;
      case TrackerCommand::Cancel:
        closing_ = true;
        cancel_wanted_ = true;
        filing_wanted_ = false;
        return start_next_call();
      case TrackerCommand::Quit: return Next::Leave;
    }
    return Next::Continue;
  }

  // Asks for a filing: at once, or after the upload on its way, whose points the
  // report must not carry again. A filing already asked for is the one the pilot
  // gets: the report goes once. False when there was one already.
  bool request_filing(bool by_pilot) {
    // The pilot's filing starts the waits after a refusal afresh.
    if (by_pilot) backoff_.reset();
    if (in_flight_ == Call::Filing || filing_wanted_) return false;
    if (in_flight_ != Call::None) {
      filing_wanted_ = true;
      return true;
    }
    start_filing();
    return true;
  }

  void start_filing() {
    auto filing = session_->begin_filing();
    send_log_lines();
    in_flight_ = Call::Filing;
    if (!filing) {
      // Nothing to send: the answer is already known.
      replies_tx_.send(reply::Filed{.points = 0, .result = std::move(filing.error())});
      return;
    }
    site_->post([tx = replies_tx_, f = std::move(*filing)](SiteApi& site) {
      tx.send(reply::Filed{.points = f.points, .result = site.finish_flight(f.flight_id, f.report)});
    });
  }

  // `pending` of the points are the session's pending ones, from the first.
  void start_upload(std::vector<Position> points, std::size_t pending) {
    in_flight_ = Call::Upload;
    site_->post([tx = replies_tx_, id = *session_->state().flight_id, points = std::move(points),
                 pending](SiteApi& site) {
      tx.send(reply::Uploaded{.points = pending, .result = site.upload_positions(id, points)});
    });
  }

  // Sends every pending point; a failure keeps them all for the next deadline. An
  // upload still on its way, or a filing, takes this turn.
  void upload_due() {
    upload_deadline_ = Clock::now() + timings_.upload_interval;
    const SessionState& state = session_->state();
    if (in_flight_ == Call::None && !filing_wanted_ && state.flight_id && !state.pending_positions.empty() &&
        !state.finish_result) {
      start_upload(state.pending_positions, state.pending_positions.size());
    }
    // Samples may have stopped (a paused simulator): what waits is kept now.
    recorder_.flush(session_->state());
    send_journal_problem();
  }

  Next uploaded(reply::Uploaded r) {
    if (r.result) {
      if (r.points > 0) {
        session_->positions_sent(r.points);
        recorder_.positions_sent(r.points, session_->state());
        send_journal_problem();
      }
      emit(ev::SiteAnswer{true});
      return Next::Continue;
    }
    if (r.result.error().not_found()) {
      lose_flight();
      return Next::Leave;
    }
    if (resumed_first_call_ && closed_on_site(r.result.error())) {
      closed_flight(r.result.error());
      return Next::Leave;
    }
    emit(ev::Log{"Upload failed, will retry: " + r.result.error().message});
    emit(ev::SiteAnswer{false});
    return Next::Continue;
  }

  Next filing_answered(reply::Filed r) {
    if (resumed_first_call_ && !r.result && closed_on_site(r.result.error())) {
      closed_flight(r.result.error());
      return Next::Leave;
    }
    auto result = session_->end_filing(std::move(r.result), r.points);
    send_log_lines();
    return filed(std::move(result));
  }

  Next start_cancel() {
    cancel_wanted_ = false;
    const SessionState& state = session_->state();
    if (!state.flight_id || state.finish_result) {
      send_log_lines();
      emit(ev::Cancelled{});
      return Next::Leave;
    }
    in_flight_ = Call::Cancel;
    site_->post([tx = replies_tx_, id = *state.flight_id](SiteApi& site) {
      tx.send(reply::Cancelled{site.cancel_flight(id)});
    });
    return Next::Continue;
  }

  // A flight the site no longer knows is ended here all the same: there is
  // nothing left on the site to cancel.
  Next cancel_answered(reply::Cancelled r) {
    const SessionState& state = session_->state();
    const std::string flight = "Flight #" + std::to_string(state.flight_id.value_or(0));
    if (r.result || r.result.error().not_found()) {
      const std::string line = r.result ? flight + " cancelled."
                                        : flight + " ended here: the site no longer knows it." +
                                              track_kept_text(recorder_.local_id().has_value());
      recorder_.cancelled(state);
      send_journal_problem();
      emit(ev::Log{line});
    } else {
      emit(ev::Log{"Cancel failed: " + r.result.error().message});
    }
    send_log_lines();
    emit(ev::Cancelled{});
    return Next::Leave;
  }

  Next on_link_message(LinkMessage message) {
    if (auto* sample = std::get_if<SampleMessage>(&message))
      return on_sample(sample->sample, sample->reconnected);
    if (const auto* hold = std::get_if<HoldMessage>(&message)) {
      held_ = hold->held;
    } else if (auto* status = std::get_if<StatusMessage>(&message)) {
      emit(ev::SimStatus{std::move(status->text), status->problem});
    } else if (auto* title = std::get_if<AircraftTitleMessage>(&message)) {
      emit(ev::AircraftTitle{std::move(title->title)});
    }
    return Next::Continue;
  }

  Next on_sample(const FlightSample& sample, bool reconnected) {
    if (auto key = link_->key(); key != session_->state().sim_key) session_->set_sim_key(std::move(key));
    last_sample_at_ = Clock::now();
    quiet_told_ = lost_told_ = false;

    bool filing = false;
    if (!session_->state().finish_result) {
      if (reconnected) session_->rejoined();
      session_->update(sample);
      last_sample_t_ = sample.t;
      // The sample's lines go into the journal with its batch, before the pilot
      // sees them: a line on the screen survives a crash.
      auto lines = session_->take_log_lines();
      for (const std::string& line : lines) recorder_.log(line, wall_clock_seconds());
      recorder_.sampled(*session_, sample.t);
      send_journal_problem();
      for (std::string& line : lines) sink_(ev::Log{std::move(line)});
      session_->queue_new_positions();
      // A flight that came back where it wasn't flown is filed only by the pilot.
      if (session_->phase() == Phase::Arrived && !session_->state().discontinuity && backoff_.due(sample.t))
        filing = request_filing(false);
    }
    send_log_lines();
    if (session_->evidence_changed()) emit(ev::Touchdowns{session_->state().evidence});

    auto departure = departure_.check(session_->state().took_off, session_->phase(), sample);
    if (departure.warning) {
      emit(ev::Log{*departure.warning});
      emit(ev::DepartureWarning{*departure.warning});
    }

    const auto now = Clock::now();
    if (!filing && last_progress_ && now - *last_progress_ < timings_.progress_interval)
      return Next::Continue;
    last_progress_ = now;
    FlightProgress shown = progress(sample, std::move(departure.away_from));
    shown.filing = filing;
    emit(ev::Progress{std::move(shown)});
    return Next::Continue;
  }

  // Tells how a filing went. A success ends the flight here, and so does a site
  // that no longer knows it; any other refusal waits for the next automatic try.
  Next filed(SiteResult<FinishResult> result) {
    const bool done = result.has_value();
    const bool lost = !done && result.error().not_found();
    if (done) {
      backoff_.reset();
      recorder_.filed(session_->state(), route_airports());
      send_journal_problem();
    } else if (last_sample_t_) {
      backoff_.failed(*last_sample_t_);
    }
    const SessionState& state = session_->state();
    emit(done ? ev::Filed{std::move(result), state.block_off, state.block_on} : ev::Filed{std::move(result)});
    if (!done && !lost && last_sample_t_) emit(ev::FilingWait{backoff_.wait_s()});
    if (lost) lose_flight();
    return done || lost ? Next::Leave : Next::Continue;
  }

  // Nothing more can go up for a flight the site has lost; what was flown stays in
  // the journal, closed so it isn't offered for resuming.
  void lose_flight() {
    const std::int32_t id = session_->state().flight_id.value_or(0);
    end_without_report("Tracking stopped: the site no longer knows flight #" + std::to_string(id) +
                       ", so it can't be filed.");
  }

  // A resumed flight the site no longer takes anything for. 409: closed there,
  // filed as a rule (the report went up while the journal couldn't be written, or
  // from another computer), so the journal files it too, with the track it has, and
  // the logbook keeps it; the site's answer to the report is lost. 410: gone.
  void closed_flight(const SiteError& e) {
    const std::int32_t id = session_->state().flight_id.value_or(0);
    const std::string closed = "Flight #" + std::to_string(id) +
                               " isn't open on the site any more, so it isn't flown again: " + e.message;
    if (e.status != 409 || !recorder_.local_id()) {
      end_without_report(closed);
      return;
    }
    recorder_.filed_on_site(session_->state(), route_airports());
    send_journal_problem();
    const std::size_t points = resumption_ ? static_cast<std::size_t>(resumption_->track.points) : 0;
    emit(ev::FlightLost{id, closed + " It goes into the logbook as filed, with the " +
                                std::to_string(points) +
                                " track points the flight journal kept and without the site's verdict."});
  }

  void end_without_report(const std::string& text) {
    const std::int32_t id = session_->state().flight_id.value_or(0);
    const bool journaled = recorder_.local_id().has_value();
    recorder_.cancelled(session_->state());
    send_journal_problem();
    emit(ev::FlightLost{id, text + track_kept_text(journaled)});
  }

  // What the departure check looked up; the arrival only when it is the same airport.
  RouteAirports route_airports() const {
    RouteAirports airports;
    const auto& known = departure_.airport();
    if (!known) return airports;
    const RouteAirport where{.icao = known->icao, .lat = known->lat, .lon = known->lon};
    airports.departure = where;
    if (to_upper_full(plan().Arrival) == to_upper_full(plan().Departure)) airports.arrival = where;
    return airports;
  }

  static std::string track_kept_text(bool journaled) {
    return journaled ? " Its track is kept in the flight journal." : "";
  }

  FlightProgress progress(const FlightSample& sample, std::optional<std::string> away_from) const {
    const SessionState& state = session_->state();
    return FlightProgress{.sample = sample,
                          .landing = state.landing,
                          .away_from = std::move(away_from),
                          .counters = state.counters,
                          .phase = state.phase,
                          .block_off = state.block_off,
                          .fuel_at_block_off = state.fuel_at_block_off,
                          .block_on = state.block_on,
                          .discontinuity = state.discontinuity};
  }

  void send_journal_problem() {
    if (auto problem = recorder_.take_problem()) emit(ev::JournalProblem{std::move(*problem)});
  }

  void send_log_lines() {
    for (auto& line : session_->take_log_lines()) emit(ev::Log{std::move(line)});
  }

  const FlightPlan& plan() const { return session_->state().plan; }

  // Every line the pilot sees goes into the journal too, so a resumed flight keeps
  // its log.
  void emit(TrackerEvent event) {
    if (const std::string* line = pilot_line(event)) recorder_.log(*line, wall_clock_seconds());
    sink_(std::move(event));
  }

  static const std::string* pilot_line(const TrackerEvent& event) {
    if (const auto* e = std::get_if<ev::Log>(&event)) return &e->text;
    if (const auto* e = std::get_if<ev::SimStatus>(&event)) return &e->text;
    if (const auto* e = std::get_if<ev::JournalProblem>(&event)) return &e->text;
    if (const auto* e = std::get_if<ev::FlightLost>(&event)) return &e->text;
    return nullptr;
  }

  Receiver<TrackerCommand> commands_;
  OwnLines own_lines_;
  std::unique_ptr<SimLink> link_;
  EventSink sink_;
  TrackerTimings timings_;
  FilingBackoff backoff_;
  std::unique_ptr<FlightSession> session_;
  std::optional<SiteThread> site_;
  std::optional<Resumption> resumption_;
  FlightRecorder recorder_;
  DepartureCheck departure_;
  std::shared_ptr<Signal> signal_ = std::make_shared<Signal>();
  LinkReceiver links_;
  Sender<SiteReply> replies_tx_;
  Receiver<SiteReply> replies_;
  Call in_flight_ = Call::None;
  // Asked for while another call was on its way.
  bool filing_wanted_ = false;
  bool cancel_wanted_ = false;
  // No more samples: the link is gone or a cancel was asked for.
  bool closing_ = false;
  // The call that tells whether the site still has a resumed flight open.
  bool resumed_first_call_ = false;
  Clock::time_point upload_deadline_{};
  std::optional<Clock::time_point> last_progress_;
  // Of the last sample the session took: the automatic filings' clock.
  std::optional<double> last_sample_t_;
  // When the last sample came, on this machine's clock, and what was said of the
  // silence since.
  std::optional<Clock::time_point> last_sample_at_;
  bool quiet_told_ = false;
  bool lost_told_ = false;
  // The simulator holds the aircraft: a silence is no loss.
  bool held_ = false;
};

// The session keeps the site for filing on its own; the tracker's calls go through
// the site thread.
Sender<TrackerCommand> spawn(std::unique_ptr<FlightSession> session, std::shared_ptr<SiteApi> site,
                             std::optional<Resumption> resumption, std::unique_ptr<SimLink> link,
                             EventSink sink, TrackerTimings timings, JournalTarget journal,
                             OwnLines own_lines) {
  auto [tx, rx] = make_channel<TrackerCommand>();
  auto run =
      std::make_shared<TrackerRun>(std::move(rx), std::move(session), std::move(site), std::move(resumption),
                                   std::move(link), sink, timings, std::move(journal), std::move(own_lines));
  try {
    std::thread([run] {
      set_current_thread_name("tracker");
      run->run();
    }).detach();
  } catch (const std::system_error& e) {
    sink(ev::StartFailed{SiteError{std::string("Couldn't start the tracker thread: ") + e.what(), 0}});
    sink(ev::Ended{});
  }
  return tx;
}

}  // namespace

Sender<TrackerCommand> Tracker::start(FlightPlan plan, std::shared_ptr<SiteApi> site,
                                      std::unique_ptr<SimLink> link, EventSink sink, TrackerTimings timings,
                                      JournalTarget journal, OwnLines own_lines) {
  auto session = std::make_unique<FlightSession>(std::move(plan), site);
  return spawn(std::move(session), std::move(site), std::nullopt, std::move(link), std::move(sink), timings,
               std::move(journal), std::move(own_lines));
}

Sender<TrackerCommand> Tracker::resume(JournaledFlight flight, std::shared_ptr<SiteApi> site,
                                       std::unique_ptr<SimLink> link, EventSink sink, TrackerTimings timings,
                                       JournalTarget journal, OwnLines own_lines) {
  const Resumption resumption{
      .local_id = flight.local_id,
      .track = journaled_track(flight),
      .last_point = flight.points.empty() ? std::nullopt : std::optional(flight.points.back().position)};
  auto session = std::make_unique<FlightSession>(resumable_state(flight), site);
  return spawn(std::move(session), std::move(site), resumption, std::move(link), std::move(sink), timings,
               std::move(journal), std::move(own_lines));
}

}  // namespace pelmora
