// One block time wherever a flight shows it: the card, the profile, the logbook,
// the export and the report all take the times the report filed, each cut to its
// whole second as the report carries it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace pelmora {

// Whole seconds from block off to block on as filed; none without both, or with
// block on before block off.
std::optional<std::int64_t> filed_block_seconds(std::optional<double> block_off,
                                                std::optional<double> block_on);

// "2:17": hours and minutes, the minutes cut as a clock shows them.
std::string block_time_text(std::int64_t seconds);

}  // namespace pelmora
