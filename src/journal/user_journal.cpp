// Opening the user's journal.
#include "journal/user_journal.hpp"

#include "platform/state_folder.hpp"

namespace pelmora {

JournalResult<OpenedJournal> open_user_journal() {
  auto folder = user_state_folder();
  if (!folder)
    return std::unexpected(JournalError{"The flight journal couldn't be opened: " + folder.error()});
  return Journal::open(*folder / journal_file_name);
}

}  // namespace pelmora
