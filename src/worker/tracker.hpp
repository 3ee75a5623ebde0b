// The thread that runs one flight from opening it on the website to the filed report.
#pragma once

#include <chrono>
#include <memory>

#include "api/records.hpp"
#include "api/site_api.hpp"
#include "core/channel.hpp"
#include "journal/flight_recorder.hpp"
#include "journal/journal.hpp"
#include "sim/sim_link.hpp"
#include "worker/tracker_types.hpp"

namespace pelmora {

struct TrackerTimings {
  std::chrono::steady_clock::duration upload_interval = std::chrono::seconds(30);
  std::chrono::steady_clock::duration progress_interval = std::chrono::milliseconds(500);
  // After arrival a refused report is filed again on its own, first this long after
  // the refusal and then twice as long each time up to the longest; sample time.
  double filing_retry_first_s = 1.0;
  double filing_retry_longest_s = 30.0;
  // A flight's end the journal couldn't take (a full disk) is tried again this
  // often, this many times, before the thread ends; a Quit ends it at once.
  std::chrono::steady_clock::duration journal_retry_interval = std::chrono::seconds(1);
  int journal_retries = 5;
  // Without a sample this long the front end shows the figures as old, and this
  // long the simulator is taken for lost (unless it holds the aircraft).
  std::chrono::steady_clock::duration silence_shown_after = std::chrono::seconds(5);
  std::chrono::steady_clock::duration sim_lost_after = std::chrono::seconds(60);
};

// What a front end shows of its own while a flight runs ("Connecting to the
// simulator again…"): each text goes into the flight's journal with the tracker's
// lines, so a resumed flight keeps its whole log.
using OwnLines = Receiver<std::string>;

class Tracker {
 public:
  // Spawns the thread "tracker" and returns the sending end of its command channel.
  // The thread is never joined: the sink's Ended event is the last thing it does.
  // With a journal, the flight is journaled from the moment the site opened it.
  static Sender<TrackerCommand> start(FlightPlan plan, std::shared_ptr<SiteApi> site,
                                      std::unique_ptr<SimLink> link, EventSink sink,
                                      TrackerTimings timings = {}, JournalTarget journal = {},
                                      OwnLines own_lines = {});

  // Carries on a journaled flight the site still has open, in the same journal row:
  // no start_flight, the unsent points go up as usual, and the first sample is held
  // to where the track ends. A flight that had already arrived is filed at once.
  static Sender<TrackerCommand> resume(JournaledFlight flight, std::shared_ptr<SiteApi> site,
                                       std::unique_ptr<SimLink> link, EventSink sink,
                                       TrackerTimings timings = {}, JournalTarget journal = {},
                                       OwnLines own_lines = {});
};

}  // namespace pelmora
