// The tracker thread: one flight from start_flight to Ended.
#include "worker/tracker.hpp"

#include <system_error>
#include <thread>
#include <utility>

#include "platform/text_case.hpp"
#include "platform/thread_name.hpp"
#include "session/flight_session.hpp"
#include "worker/departure_check.hpp"
#include "worker/filing_backoff.hpp"
#include "worker/resume_state.hpp"

namespace pelmora {

namespace {

using Clock = std::chrono::steady_clock;
namespace ev = tracker_event;

// A journaled flight being carried on: its row, and how far its track got.
struct Resumption {
  std::int64_t local_id = 0;
  JournaledTrack track;
};

class TrackerRun {
 public:
  TrackerRun(Receiver<TrackerCommand> commands, std::unique_ptr<FlightSession> session,
             std::optional<Resumption> resumption, std::unique_ptr<SimLink> link, EventSink sink,
             TrackerTimings timings, JournalTarget journal)
      : commands_(std::move(commands)),
        link_(std::move(link)),
        sink_(std::move(sink)),
        timings_(timings),
        backoff_(timings.filing_retry_first_s, timings.filing_retry_longest_s),
        session_(std::move(session)),
        resumption_(resumption),
        recorder_(std::move(journal)) {
    session_->set_sim_key(link_->key());
  }

  void run() {
    if (resumption_ ? resume_flight() : open_flight()) {
      if (!ended_at_once()) {
        if (auto text = departure_.lookup(*session_->site(), plan().Departure)) emit(ev::Log{*text});
        start_link();
        loop();
        link_->stop();
      }
      // Whatever way the flight ends here, the journal gets all of it.
      recorder_.flush(session_->state());
      send_journal_problem();
    }
    links_.close();
    session_.reset();
    commands_.close();
    link_.reset();
    emit(ev::Ended{});
  }

 private:
  enum class Next { Continue, Leave };

  bool open_flight() {
    auto opened = session_->site()->start_flight(plan(), session_->state().sim_key);
    if (!opened) {
      emit(ev::StartFailed{opened.error()});
      return false;
    }
    session_->opened(*opened);
    recorder_.opened(session_->state());
    send_journal_problem();
    emit(ev::Log{"Flight #" + std::to_string(*opened) + " started: " + plan().Departure + " to " +
                 plan().Arrival + "."});
    emit(ev::Started{*opened});
    return true;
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

  // A flight that had parked before the restart needs no more samples, only its
  // report; when the site refuses it, the samples try again as usual.
  bool ended_at_once() {
    if (!resumption_ || session_->phase() != Phase::Arrived || session_->state().finish_result) return false;
    auto result = session_->finish();
    send_log_lines();
    return filed(std::move(result)) == Next::Leave;
  }

  void start_link() {
    auto signal = std::make_shared<Signal>();
    auto [tx, rx] = make_channel<LinkMessage>();
    links_ = std::move(rx);
    links_.attach(signal);
    commands_.attach(signal);
    signal_ = std::move(signal);
    link_->start(std::move(tx));
    upload_deadline_ = Clock::now() + timings_.upload_interval;
  }

  // Waits on both channels and the upload deadline. A waiting message always goes
  // before the deadline; which channel is asked first alternates, so neither starves.
  void loop() {
    bool commands_first = true;
    for (;;) {
      const auto seen = signal_->generation();
      commands_first = !commands_first;
      std::optional<Next> next = commands_first ? poll_commands() : poll_links();
      if (!next) next = commands_first ? poll_links() : poll_commands();
      if (next) {
        if (*next == Next::Leave) return;
        continue;
      }
      if (Clock::now() >= upload_deadline_) {
        if (upload() == Next::Leave) return;
        // Samples may have stopped (a paused simulator): what waits is kept now.
        recorder_.flush(session_->state());
        send_journal_problem();
        continue;
      }
      signal_->wait_past(seen, upload_deadline_);
    }
  }

  std::optional<Next> poll_commands() {
    auto [status, command] = commands_.try_recv();
    if (status == RecvStatus::Closed) return Next::Leave;
    if (status == RecvStatus::Empty) return std::nullopt;
    return on_command(*command);
  }

  std::optional<Next> poll_links() {
    auto [status, message] = links_.try_recv();
    if (status == RecvStatus::Closed) return Next::Leave;
    if (status == RecvStatus::Empty) return std::nullopt;
    return on_link_message(std::move(*message));
  }

  Next on_command(TrackerCommand command) {
    switch (command) {
      case TrackerCommand::FileReport: {
        // The pilot's filing goes at once, and a refusal of it starts the waits afresh.
        backoff_.reset();
        auto result = session_->finish();
        send_log_lines();
        return filed(std::move(result));
      }
      case TrackerCommand::Cancel: cancel(); return Next::Leave;
      case TrackerCommand::Quit: return Next::Leave;
    }
    return Next::Continue;
  }

  // A flight the site no longer knows is ended here all the same: there is
  // nothing left on the site to cancel.
  void cancel() {
    const SessionState& state = session_->state();
    if (state.flight_id && !state.finish_result) {
      const std::string flight = "Flight #" + std::to_string(*state.flight_id);
      auto cancelled = session_->site()->cancel_flight(*state.flight_id);
      if (cancelled || cancelled.error().not_found()) {
        const std::string line = cancelled ? flight + " cancelled."
                                           : flight + " ended here: the site no longer knows it." +
                                                 track_kept_text(recorder_.local_id().has_value());
        recorder_.cancelled(state);
        send_journal_problem();
        emit(ev::Log{line});
      } else {
        emit(ev::Log{"Cancel failed: " + cancelled.error().message});
      }
    }
    send_log_lines();
    emit(ev::Cancelled{});
  }

  Next on_link_message(LinkMessage message) {
    if (auto* sample = std::get_if<SampleMessage>(&message)) return on_sample(sample->sample);
    if (auto* status = std::get_if<StatusMessage>(&message)) {
      emit(ev::SimStatus{std::move(status->text), status->problem});
    } else if (auto* title = std::get_if<AircraftTitleMessage>(&message)) {
      emit(ev::AircraftTitle{std::move(title->title)});
    }
    return Next::Continue;
  }

  Next on_sample(const FlightSample& sample) {
    if (auto key = link_->key(); key != session_->state().sim_key) session_->set_sim_key(std::move(key));

    std::optional<SiteResult<FinishResult>> filing;
    if (!session_->state().finish_result) {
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
      if (session_->phase() == Phase::Arrived && backoff_.due(sample.t)) filing = session_->finish();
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
    emit(ev::Progress{progress(sample, std::move(departure.away_from))});

    if (!filing) return Next::Continue;
    return filed(std::move(*filing));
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
    emit(ev::Filed{std::move(result)});
    if (!done && !lost && last_sample_t_) emit(ev::FilingWait{backoff_.wait_s()});
    if (lost) lose_flight();
    return done || lost ? Next::Leave : Next::Continue;
  }

  // Nothing more can go up for a flight the site has lost; what was flown stays in
  // the journal, closed so it isn't offered for resuming.
  void lose_flight() {
    const std::int32_t id = session_->state().flight_id.value_or(0);
    const bool journaled = recorder_.local_id().has_value();
    recorder_.cancelled(session_->state());
    send_journal_problem();
    emit(ev::FlightLost{id, "Tracking stopped: the site no longer knows flight #" + std::to_string(id) +
                                ", so it can't be filed." + track_kept_text(journaled)});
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
                          .fuel_at_block_off = state.fuel_at_block_off};
  }

  // Sends every pending point; a failure keeps them all for the next deadline,
  // unless the site no longer knows the flight.
  Next upload() {
    upload_deadline_ = Clock::now() + timings_.upload_interval;
    const SessionState& state = session_->state();
    if (!state.flight_id || state.pending_positions.empty() || state.finish_result) return Next::Continue;
    const std::vector<Position> batch = state.pending_positions;
    auto sent = session_->site()->upload_positions(*state.flight_id, batch);
    if (sent) {
      session_->positions_sent(batch.size());
      recorder_.positions_sent(batch.size(), session_->state());
      send_journal_problem();
      emit(ev::SiteAnswer{true});
    } else if (sent.error().not_found()) {
      lose_flight();
      return Next::Leave;
    } else {
      emit(ev::Log{"Upload failed, will retry: " + sent.error().message});
      emit(ev::SiteAnswer{false});
    }
    return Next::Continue;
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
  std::unique_ptr<SimLink> link_;
  EventSink sink_;
  TrackerTimings timings_;
  FilingBackoff backoff_;
  std::unique_ptr<FlightSession> session_;
  std::optional<Resumption> resumption_;
  FlightRecorder recorder_;
  DepartureCheck departure_;
  LinkReceiver links_;
  std::shared_ptr<Signal> signal_;
  Clock::time_point upload_deadline_{};
  std::optional<Clock::time_point> last_progress_;
  // Of the last sample the session took: the automatic filings' clock.
  std::optional<double> last_sample_t_;
};

Sender<TrackerCommand> spawn(std::unique_ptr<FlightSession> session, std::optional<Resumption> resumption,
                             std::unique_ptr<SimLink> link, EventSink sink, TrackerTimings timings,
                             JournalTarget journal) {
  auto [tx, rx] = make_channel<TrackerCommand>();
  auto run = std::make_shared<TrackerRun>(std::move(rx), std::move(session), resumption, std::move(link),
                                          sink, timings, std::move(journal));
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
                                      JournalTarget journal) {
  return spawn(std::make_unique<FlightSession>(std::move(plan), std::move(site)), std::nullopt,
               std::move(link), std::move(sink), timings, std::move(journal));
}

Sender<TrackerCommand> Tracker::resume(JournaledFlight flight, std::shared_ptr<SiteApi> site,
                                       std::unique_ptr<SimLink> link, EventSink sink, TrackerTimings timings,
                                       JournalTarget journal) {
  const Resumption resumption{.local_id = flight.local_id, .track = journaled_track(flight)};
  return spawn(std::make_unique<FlightSession>(resumable_state(flight), std::move(site)), resumption,
               std::move(link), std::move(sink), timings, std::move(journal));
}

}  // namespace pelmora
