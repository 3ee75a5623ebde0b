// The journal's stored form of the OFP a flight was planned with: the fields Pelmora
// took from SimBrief, as JSON whose keys are the field names. A reader ignores keys
// it doesn't know, so the form may grow.
#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "api/ofp.hpp"

namespace pelmora {

std::string encode_ofp(const Ofp& ofp);

// Text that doesn't decode gives a reason, never a crash.
std::expected<Ofp, std::string> decode_ofp(std::string_view text);

}  // namespace pelmora
