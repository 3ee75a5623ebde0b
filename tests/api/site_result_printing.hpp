// Readable gtest output for site results.
#pragma once

#include <ostream>

#include "api/site_error.hpp"

namespace pelmora {

inline void PrintTo(const SiteError& e, std::ostream* os) {
  *os << "SiteError{\"" << e.message << "\", " << e.status << "}";
}

// Found through the error type, so gtest uses it for any SiteResult.
template <typename T>
void PrintTo(const std::expected<T, SiteError>& r, std::ostream* os) {
  if (r) {
    *os << "a value";
  } else {
    PrintTo(r.error(), os);
  }
}

}  // namespace pelmora
