// Feeds the journal's write-ahead log check. The first byte picks the database's
// page size the check is told (0: none), the rest is the log. A header the check
// rebuilds must check out when put in place and find what the first check found,
// and stepping over runs of zeros as holes must find what reading them finds.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "journal/wal_check.hpp"

using namespace pelmora;

namespace {

// Where the next byte that isn't zero lies: what a sparse file's holes would say.
WalSource with_holes(std::string_view log) {
  return {.size = log.size(),
          .read =
              [log](std::uint64_t offset, std::span<char> into) {
                if (offset > log.size() || log.size() - offset < into.size()) return false;
                std::copy_n(log.data() + offset, into.size(), into.data());
                return true;
              },
          .data_from =
              [log](std::uint64_t offset) {
                while (offset < log.size() && log[offset] == '\0') ++offset;
                return std::min<std::uint64_t>(offset, log.size());
              }};
}

bool same(const WalCheck& a, const WalCheck& b) {
  return a.header_damaged == b.header_damaged && a.frames_damaged == b.frames_damaged &&
         a.rebuilt_header == b.rebuilt_header;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::optional<std::uint32_t> page_size =
      data[0] == 0 ? std::nullopt : std::optional<std::uint32_t>(256u << (data[0] % 10));
  const std::string log(reinterpret_cast<const char*>(data) + 1, size - 1);
  const WalCheck check = check_wal(log, page_size);
  if (!same(check, check_wal(with_holes(log), page_size))) std::abort();
  if (check.rebuilt_header) {
    if (!check.header_damaged) std::abort();
    std::string rebuilt = log;
    rebuilt.replace(0, wal_header_size, check.rebuilt_header->data(), wal_header_size);
    const WalCheck again = check_wal(rebuilt, page_size);
    if (again.header_damaged || again.frames_damaged != check.frames_damaged) std::abort();
  }
  return 0;
}
