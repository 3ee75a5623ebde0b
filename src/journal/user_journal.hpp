// The journal the programs use: flights.db in the user's state folder.
#pragma once

#include <filesystem>

#include "journal/journal.hpp"

namespace pelmora {

inline constexpr const char* journal_file_name = "flights.db";

// Creates the folder when needed; the error is a sentence for the log.
JournalResult<OpenedJournal> open_user_journal();

}  // namespace pelmora
