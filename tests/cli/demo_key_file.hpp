// The local site's demo key in a file only its owner may read, for flights started
// the way a pilot should start them: with --key-file, so nothing warns about --key.
#pragma once

#include <sys/stat.h>

#include <fstream>
#include <string>

#include "support/temp_folder.hpp"

namespace pelmora::test_support {

inline const std::string& demo_key_file() {
  static const TempFolder folder("pelmora-key-");
  static const std::string file = [] {
    const auto path = folder.path() / "demo-key.txt";
    std::ofstream(path) << "demo-key\n";
    ::chmod(path.c_str(), 0600);
    return path.string();
  }();
  return file;
}

}  // namespace pelmora::test_support
