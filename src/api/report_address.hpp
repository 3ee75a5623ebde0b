// Where a filed report can be read: the site's report_url, made absolute.
#pragma once

#include <string>
#include <string_view>

namespace pelmora {

// An http:// or https:// report_url as it is; otherwise the site address (trimmed,
// trailing "/" removed), one "/", and the report_url without its leading "/".
std::string report_address(std::string_view site_address, std::string_view report_url);

}  // namespace pelmora
