// The flight report page a pilot opens in the browser after filing.
#pragma once

#include <string>

#include "flight_record.hpp"
#include "site_data.hpp"

namespace pelmora::airline_site {

// A complete HTML page; every text that came from a client is escaped.
std::string render_report_page(const FlightRecord& flight, const SiteData& data);

// A small HTML page for a flight the site does not have.
std::string render_missing_report_page(const std::string& flight_text);

std::string escape_html(std::string_view text);

}  // namespace pelmora::airline_site
