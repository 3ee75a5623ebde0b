// Data built into the program file itself (Windows resources): the window's fonts,
// which Windows doesn't have. Elsewhere the data lives in the system's files.
#pragma once

#include <cstddef>
#include <span>
#include <string>

namespace pelmora {

// The raw data resource `name` of the running program, valid for the program's
// lifetime; empty when there is none (always, where programs carry no resources).
std::span<const std::byte> program_resource(const std::string& name);

}  // namespace pelmora
