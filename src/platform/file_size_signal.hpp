// A process file-size limit (ulimit -f) kills a program that writes past it unless
// the signal is ignored; ignored, the write fails with an error the journal reports
// like a full disk, and the flight goes on.
#pragma once

namespace pelmora {

// Call first thing in main, before any thread starts.
void write_past_file_size_limit_fails();

}  // namespace pelmora
