// Flies a journaled flight in a process of its own, so a test can kill it: prints
// "t <sample time>" after each sample is handled, paced by argv[2] microseconds.
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "journal/journal.hpp"
#include "journal_flight.hpp"

using namespace pelmora;
using namespace pelmora::test_support;

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: journal_flight_child JOURNAL PACE_US CRUISE_S\n");
    return 2;
  }
  auto opened = Journal::open(argv[1]);
  if (!opened) {
    std::fprintf(stderr, "%s\n", opened.error().message.c_str());
    return 1;
  }
  FlightSession session = opened_session();
  FlightRecorder recorder({opened->journal, journal_site, journal_pilot_id});
  recorder.opened(session.state());
  const auto pace = std::chrono::microseconds(std::stol(argv[2]));
  const Flight flight = journal_flight(std::stod(argv[3]));
  for (std::size_t i = 0; i < flight.samples().size(); ++i) {
    const FlightSample& s = flight.samples()[i];
    fly_sample(session, recorder, s, i);
    std::printf("t %.3f\n", s.t);
    std::fflush(stdout);
    std::this_thread::sleep_for(pace);
  }
  recorder.flush(session.state());
  return 0;
}
