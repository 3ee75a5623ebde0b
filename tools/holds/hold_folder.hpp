// A folder shared by a test and the stand-ins it runs, through which the test holds
// them at named points ("cruise", "filing"): a stand-in that reaches a point it was
// told to hold at adds the line "reached NAME" to the folder's file `status`, and
// goes on once the test has written the file `release-NAME`, which holds the UNIX
// time of the release (stand-ins in several processes that fly one flight from one
// moment agree on it). tests/support/holds.sh has the test's side.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace pelmora::tools {

class HoldFolder {
 public:
  explicit HoldFolder(std::string folder) : folder_(std::move(folder)) {}

  // Short lower-case words, digits and '-', as they become parts of file names.
  static bool valid_name(std::string_view name);

  const std::string& folder() const { return folder_; }
  void report_reached(std::string_view name) const;
  bool released(std::string_view name) const;
  // When the test released `name`: the time it wrote, or nullopt before the release
  // or when the file holds no time.
  std::optional<double> released_at(std::string_view name) const;

 private:
  std::string path_of(std::string_view file) const;

  std::string folder_;
};

}  // namespace pelmora::tools
