# shellcheck shell=bash
# Sourced by tests that hold their stand-ins at named points instead of racing a
# flight flown in real time (tools/holds/hold_folder.hpp). The stand-ins share the
# test's hold folder:
#   pelmora-xplane-standin --hold-at parked,cruise,final,landed,arrived --holds "$holds"
#   pelmora-airline-site --holds "$holds", with an outage {"until_released": "filing"}
#   the stand-in SimConnect.dll: PELMORA_FAKE_SIMCONNECT_HOLD_AT=parked,cruise and
#     PELMORA_FAKE_SIMCONNECT_HOLDS="$holds" (as Windows names the folder, under Wine)
# A held flight stays where it was (standing still on the ground, at its height in
# the air) and keeps answering, so the program sees a live, unchanging flight.
#
#   use_holds FOLDER   makes FOLDER (created) the test's hold folder, `holds`
#   reached NAME       whether a stand-in has reached NAME and holds there
#   release NAME       lets whatever holds at NAME go on
#   hold_status        what was reached so far, for a failure's message
#
# A test waits on `reached` with its own wait helper: wait_for reached cruise.

use_holds() {
  holds=$1
  mkdir -p "$holds"
  : >"$holds/status"
}
reached() { grep -qx "reached $1" "$holds/status" 2>/dev/null; }
# The release holds its UNIX time, so stand-ins in several processes flying one
# flight agree on how long it was held; renamed into place, it is never seen half
# written.
release() {
  date +%s.%N >"$holds/release-$1.new" && mv "$holds/release-$1.new" "$holds/release-$1"
}
hold_status() { tr '\n' ';' <"$holds/status" 2>/dev/null; }
