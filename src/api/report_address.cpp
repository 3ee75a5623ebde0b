// Report address joining.
#include "api/report_address.hpp"

#include "core/text.hpp"

namespace pelmora {

std::string report_address(std::string_view site_address, std::string_view report_url) {
  if (report_url.starts_with("http://") || report_url.starts_with("https://")) return std::string(report_url);
  std::string site = trim(site_address);
  while (!site.empty() && site.back() == '/') site.pop_back();
  while (!report_url.empty() && report_url.front() == '/') report_url.remove_prefix(1);
  return site + "/" + std::string(report_url);
}

}  // namespace pelmora
