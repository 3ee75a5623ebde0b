// What pelmora-cli prints and sends when the site or the command line is not what
// it should be: a real process against a bare HTTP server on 127.0.0.1.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <iterator>
#include <random>
#include <thread>

#include "demo_key_file.hpp"
#include "pelmora_version.hpp"
#include "support/child_process.hpp"
#include "support/raw_http_server.hpp"

namespace pelmora {
namespace {

using namespace std::chrono_literals;
using test_support::PelmoraProcess;
using testing::RawHttpServer;

const std::string bin_dir = PELMORA_BIN_DIR;
const std::string tracking_line =
    "Tracking. The report is filed automatically once you park with the parking brake set or engines off. "
    "Press Ctrl+C to file early.";
constexpr std::string_view r = "\xEF\xBF\xBD";  // U+FFFD

std::string http_answer(std::string_view status_line, std::string_view body) {
  return std::string(status_line) +
         "\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) +
         "\r\nConnection: close\r\n\r\n" + std::string(body);
}

std::string request_line(const std::string& request) {
  return request.substr(0, request.find("\r\n"));
}

// Any C0 control, DEL, or C1 control (U+0080 to U+009F, "\xC2\x80" to "\xC2\x9F"),
// or the overrides, embeddings and isolates that turn text around (U+202A to U+202E,
// U+2066 to U+2069: "\xE2\x80\xAA" to "\xE2\x80\xAE", "\xE2\x81\xA6" to "\xE2\x81\xA9").
bool has_control(const std::string& line) {
  for (std::size_t i = 0; i < line.size(); ++i) {
    const auto c = static_cast<unsigned char>(line[i]);
    if (c < 0x20 || c == 0x7F) return true;
    if (c == 0xE2 && i + 2 < line.size()) {
      const auto b1 = static_cast<unsigned char>(line[i + 1]);
      const auto b2 = static_cast<unsigned char>(line[i + 2]);
      if ((b1 == 0x80 && b2 >= 0xAA && b2 <= 0xAE) || (b1 == 0x81 && b2 >= 0xA6 && b2 <= 0xA9)) return true;
    }
    if (c == 0xC2 && i + 1 < line.size() && static_cast<unsigned char>(line[i + 1]) <= 0x9F &&
        static_cast<unsigned char>(line[i + 1]) >= 0x80)
      return true;
  }
  return false;
}

std::vector<std::string> flight_args(const std::string& site) {
  return {"--site", site,    "--key-file", test_support::demo_key_file(), "--dep", "EGLL", "--arr",
          "EGWU",   "--pax", "5"};
}

// A site answering as `answer` does, and what pelmora-cli must print: exit 1, and
// no control character in any line.
struct HostileSite {
  std::string_view name;
  std::function<std::string(const std::string& request)> answer;
  std::vector<std::string> out;
  std::vector<std::string> err;
};

void expect_output(const HostileSite& c) {
  SCOPED_TRACE(c.name);
  RawHttpServer site(c.answer);
  PelmoraProcess cli(bin_dir + "/pelmora-cli", flight_args(site.url()));
  ASSERT_EQ(cli.wait_exit(30s), 1);
  EXPECT_EQ(cli.out_lines(), c.out);
  EXPECT_EQ(cli.err_lines(), c.err);
  for (const auto& line : cli.out_lines()) EXPECT_FALSE(has_control(line)) << line;
  for (const auto& line : cli.err_lines()) EXPECT_FALSE(has_control(line)) << line;
}

TEST(CliOutput, ControlCharactersFromTheSiteNeverReachTheConsole) {
  const std::string pilot =
      R"({"id":1,"display_name":"Evil\u001b[2J\rPilot\nSigned in as Admin","airline":"\u009b31mRed\t","balance_cr":1})";
  const HostileSite cases[] = {
      {"names when signing in, an error text when starting",
       [&](const std::string& request) {
         if (request_line(request).starts_with("GET /api/v1/me"))
           return http_answer("HTTP/1.1 200 OK", pilot);
         return http_answer("HTTP/1.1 400 Bad Request",
                            R"({"error":"No\u001b]0;pwned\u0007 way\r\n[12:00:00] Report filed\u007f"})");
       },
       {"Signed in as Evil" + std::string(r) + "[2J" + std::string(r) + "Pilot" + std::string(r) +
            "Signed in as Admin (" + std::string(r) + "31mRed" + std::string(r) + ").",
        tracking_line},
       {"Couldn't start: No" + std::string(r) + "]0;pwned" + std::string(r) + " way" + std::string(r) +
        std::string(r) + "[12:00:00] Report filed" + std::string(r)}},
      // A right-to-left override would turn the rest of the line around.
      {"bidirectional controls in a name and an error text",
       [](const std::string& request) {
         if (request_line(request).starts_with("GET /api/v1/me"))
           return http_answer("HTTP/1.1 200 OK",
                              R"({"id":1,"display_name":"Ann \u202enimdA","airline":"NWV"})");
         return http_answer("HTTP/1.1 400 Bad Request", R"({"error":"Full\u2066 \u2028up"})");
       },
       {"Signed in as Ann " + std::string(r) + "nimdA (NWV).", tracking_line},
       {"Couldn't start: Full" + std::string(r) + " " + std::string(r) + "up"}},
      {"the reason phrase of a refusal",
       [](const std::string&) { return http_answer("HTTP/1.1 401 Bad\x1b[31m key\x1b[0m", "<html></html>"); },
       {},
       {"Can't sign in: HTTP 401 Bad" + std::string(r) + "[31m key" + std::string(r) + "[0m"}},
  };
  for (const auto& c : cases) expect_output(c);
}

TEST(CliOutput, AnswersNestedFarTooDeepAreUnexpectedNotACrash) {
  const auto nested = [](std::string_view key) {
    return "{\"" + std::string(key) + "\":" + std::string(60'000, '[') + std::string(60'000, ']') + "}";
  };
  const std::string unexpected = "The site sent back something unexpected. Is the address right?";
  const HostileSite cases[] = {
      {"the pilot record",
       [&](const std::string&) { return http_answer("HTTP/1.1 200 OK", nested("display_name")); },
       {},
       {"Can't sign in: " + unexpected}},
      {"the new flight's id, read on the tracker thread",
       [&](const std::string& request) {
         if (request_line(request).starts_with("GET /api/v1/me"))
           return http_answer("HTTP/1.1 200 OK", R"({"id":1,"display_name":"Ann","airline":"NWV"})");
         return http_answer("HTTP/1.1 200 OK", nested("flight_id"));
       },
       {"Signed in as Ann (NWV).", tracking_line},
       {"Couldn't start: " + unexpected}},
  };
  for (const auto& c : cases) expect_output(c);
}

// A file in a fresh folder, removed with it.
class KeyFile {
 public:
  explicit KeyFile(std::string_view content) {
    std::random_device random;
    do {
      folder_ = std::filesystem::temp_directory_path() / ("pelmora-cli-" + std::to_string(random()));
    } while (!std::filesystem::create_directory(folder_));
    std::ofstream(path(), std::ios::binary) << content;
    std::filesystem::permissions(path(),
                                 std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  }
  ~KeyFile() {
    std::error_code ec;
    std::filesystem::remove_all(folder_, ec);
  }
  KeyFile(const KeyFile&) = delete;
  KeyFile& operator=(const KeyFile&) = delete;
  std::string path() const { return (folder_ / "key.txt").string(); }
  std::string folder() const { return folder_.string(); }

 private:
  std::filesystem::path folder_;
};

TEST(CliKeyFile, TheKeyIsTheFirstLineTrimmed) {
  struct Case {
    std::string_view name;
    std::string_view content;
  };
  const Case cases[] = {
      {"just the key", "file-key-123"},
      {"white space and a line end", "  file-key-123 \t\r\n"},
      {"more lines after it", "file-key-123\nsomething else\n"},
      {"a byte-order mark first",
       "\xEF\xBB\xBF"
       "file-key-123\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RawHttpServer site([](const std::string&) { return http_answer("HTTP/1.1 401 Unauthorized", "{}"); });
    KeyFile file(c.content);
    PelmoraProcess cli(bin_dir + "/pelmora-cli", {"--site", site.url(), "--key-file", file.path(), "--dep",
                                                  "EGLL", "--arr", "EGWU", "--pax", "5"});
    ASSERT_EQ(cli.wait_exit(30s), 1);
    EXPECT_EQ(cli.err_lines(), std::vector<std::string>{"Can't sign in: HTTP 401 Unauthorized"});
    ASSERT_EQ(site.requests().size(), 1u);
    EXPECT_NE(site.requests()[0].find("\r\nX-Api-Key: file-key-123\r\n"), std::string::npos)
        << site.requests()[0];
  }
}

TEST(CliKeyFile, NoKeyFromTheFileIsOneErrorLine) {
  RawHttpServer site([](const std::string&) { return http_answer("HTTP/1.1 200 OK", "{}"); });
  KeyFile empty(" \r\n");
  KeyFile blank_first_line("\nkey-on-line-two\n");
  const std::string missing = empty.folder() + "/missing.txt";
  struct Case {
    std::string_view name;
    std::vector<std::string> key_args;
    std::string error;
  };
  const Case cases[] = {
      {"missing file",
       {"--key-file", missing},
       "Can't read the API key file " + missing + ": No such file or directory."},
      {"a folder",
       {"--key-file", empty.folder()},
       "Can't read the API key file " + empty.folder() + ": Is a directory."},
      {"only white space", {"--key-file", empty.path()}, "The API key file " + empty.path() + " is empty."},
      {"first line blank",
       {"--key-file", blank_first_line.path()},
       "The API key file " + blank_first_line.path() + " is empty."},
      {"both ways at once",
       {"--key", "k", "--key-file", empty.path()},
       "Give either --key or --key-file, not both."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> args = {"--site", site.url(), "--dep", "EGLL", "--arr", "EGWU", "--pax", "5"};
    args.insert(args.end(), c.key_args.begin(), c.key_args.end());
    PelmoraProcess cli(bin_dir + "/pelmora-cli", args);
    ASSERT_EQ(cli.wait_exit(30s), 1);
    EXPECT_EQ(cli.err_lines(), std::vector<std::string>{c.error});
    EXPECT_TRUE(cli.out_lines().empty());
  }
  EXPECT_TRUE(site.requests().empty());
}

// The address is one curl refuses before looking anything up, so nothing leaves this
// computer; the warning comes first all the same.
TEST(CliWarning, PlainHttpToAnotherHostIsWarnedAboutOnce) {
  PelmoraProcess cli(bin_dir + "/pelmora-cli", {"--site", "http://va.invalid:99999", "--key", "k", "--dep",
                                                "EGLL", "--arr", "EGWU", "--pax", "5"});
  ASSERT_EQ(cli.wait_exit(30s), 1);
  const auto err = cli.err_lines();
  ASSERT_EQ(err.size(), 2u) << ::testing::PrintToString(err);
  EXPECT_EQ(err[0], "Warning: the site address uses http://, so the API key is sent unencrypted.");
  EXPECT_TRUE(err[1].starts_with("Can't sign in: Can't reach the site: ")) << err[1];
  EXPECT_TRUE(cli.out_lines().empty());

  RawHttpServer local([](const std::string&) { return http_answer("HTTP/1.1 401 Unauthorized", "{}"); });
  PelmoraProcess here(bin_dir + "/pelmora-cli", flight_args(local.url()));
  ASSERT_EQ(here.wait_exit(30s), 1);
  EXPECT_EQ(here.err_lines(), std::vector<std::string>{"Can't sign in: HTTP 401 Unauthorized"});
}

// A pairing code that is none is said before anything else happens.
TEST(CliBridgeCode, AMistypedCodeEndsTheProgramWithOneLine) {
  RawHttpServer site(
      [](const std::string&) { return http_answer("HTTP/1.1 500 Internal Server Error", "{}"); });
  auto args = flight_args(site.url());
  for (const char* extra : {"--sim", "msfs-bridge", "--bridge-code", "K7QM-3XP0"}) args.push_back(extra);
  PelmoraProcess cli(bin_dir + "/pelmora-cli", args);
  ASSERT_EQ(cli.wait_exit(30s), 1);
  EXPECT_EQ(cli.err_lines(),
            std::vector<std::string>{"--bridge-code: that is not a pairing code of the MSFS "
                                     "bridge, which shows 8 letters and digits like K7QM-3XPD."});
  EXPECT_TRUE(site.requests().empty()) << "nothing was asked of the site";
}

// --key is overwritten in the program's own command line as soon as it is read, so
// the process list no longer shows it, and once signed in the pilot is pointed to
// --key-file; a key file others may read is said too. The site holds its answers
// until the process list has been read.
TEST(CliKey, TheKeyLeavesTheProcessListAndKeyFileIsRecommended) {
  const std::string warning =
      "The key given with --key could be read by other users of this computer as pelmora-cli started; "
      "--key-file FILE keeps it out of the list of running programs.";
  std::promise<void> listed;
  const std::shared_future<void> seen = listed.get_future().share();
  RawHttpServer site([seen](const std::string& request) {
    seen.wait_for(20s);
    if (request_line(request).starts_with("GET /api/v1/me"))
      return http_answer("HTTP/1.1 200 OK", R"({"id":1,"display_name":"Ann","airline":"NWV"})");
    return http_answer("HTTP/1.1 400 Bad Request", R"({"error":"No flights today."})");
  });
  PelmoraProcess cli(bin_dir + "/pelmora-cli",
                     {"--site", site.url(), "--key", "secret-key-4711", "--dep", "EGLL", "--arr", "EGWU",
                      "--pax", "5", "--bridge-code", "K7QM-3XPD"});
  const auto deadline = std::chrono::steady_clock::now() + 20s;
  while (site.requests().empty() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(10ms);
  std::ifstream in("/proc/" + std::to_string(cli.pid()) + "/cmdline", std::ios::binary);
  const std::string cmdline((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  listed.set_value();
  ASSERT_EQ(cli.wait_exit(30s), 1);
  EXPECT_NE(cmdline.find("--key"), std::string::npos) << cmdline;
  EXPECT_EQ(cmdline.find("secret-key-4711"), std::string::npos) << cmdline;
  EXPECT_EQ(cmdline.find("K7QM-3XPD"), std::string::npos) << "nor the bridge's pairing code: " << cmdline;
  EXPECT_EQ(cli.err_lines(), (std::vector<std::string>{warning, "Couldn't start: No flights today."}));

  KeyFile open_to_all("file-key-123\n");
  std::filesystem::permissions(open_to_all.path(), std::filesystem::perms::others_read,
                               std::filesystem::perm_options::add);
  RawHttpServer refusing([](const std::string&) { return http_answer("HTTP/1.1 401 Unauthorized", "{}"); });
  PelmoraProcess from_file(bin_dir + "/pelmora-cli",
                           {"--site", refusing.url(), "--key-file", open_to_all.path(), "--dep", "EGLL",
                            "--arr", "EGWU", "--pax", "5"});
  ASSERT_EQ(from_file.wait_exit(30s), 1);
  EXPECT_EQ(from_file.err_lines(),
            (std::vector<std::string>{"The API key file " + open_to_all.path() +
                                          " can be read by other users of this computer; make it yours alone "
                                          "(chmod 600).",
                                      "Can't sign in: HTTP 401 Unauthorized"}));
}

// --help and --version answer on standard output with 0 and nothing else happens,
// even with a whole flight on the line: the site hears nothing.
TEST(CliInfo, HelpAndVersionAnswerWithoutFlying) {
  RawHttpServer site(
      [](const std::string&) { return http_answer("HTTP/1.1 500 Internal Server Error", "{}"); });
  const std::vector<std::string> help = {
      "pelmora-cli tracks one flight from X-Plane or Microsoft Flight Simulator and files its report with "
      "your virtual airline's website.",
      "Usage: pelmora-cli --site URL --key API_KEY --dep ICAO --arr ICAO [--aircraft NAME] [--pax N | "
      "--cargo KG] [--flight NUM] [--minutes N] [--sim auto|msfs|xplane] [--xplane-host HOST] "
      "[--xplane-port PORT]",
      "       pelmora-cli --site URL --key API_KEY --resume [--sim auto|msfs|xplane] [--xplane-host HOST] "
      "[--xplane-port PORT]",
      "       pelmora-cli --export FLIGHT_ID --format gpx|kml --out FILE",
      "--key-file FILE instead of --key API_KEY reads the key from the file's first line, out of the process "
      "list.",
      "MSFS through pelmora-msfs-bridge.exe: --sim msfs-bridge [--bridge-host HOST] [--bridge-port PORT] "
      "[--bridge-code CODE]",
      "A flight planned on SimBrief: --simbrief USER [--simbrief-url URL] in place of --dep and --arr fills "
      "the "
      "plan from the latest OFP of USER (a Navigraph alias or SimBrief pilot ID); plan options given as well "
      "win over it."};
  const std::vector<std::string> version = {"pelmora-cli " + std::string(program_version)};
  auto with_flight = [&](const std::string& option) {
    auto args = flight_args(site.url());
    args.push_back(option);
    return args;
  };
  struct Case {
    std::string_view name;
    std::vector<std::string> args;
    std::vector<std::string> out;
  };
  const Case cases[] = {
      {"help", {"--help"}, help},
      {"version", {"--version"}, version},
      {"help with a flight", with_flight("--help"), help},
      {"version with a flight", with_flight("--version"), version},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PelmoraProcess cli(bin_dir + "/pelmora-cli", c.args);
    ASSERT_EQ(cli.wait_exit(30s), 0);
    EXPECT_EQ(cli.out_lines(), c.out);
    EXPECT_TRUE(cli.err_lines().empty()) << ::testing::PrintToString(cli.err_lines());
  }
  EXPECT_TRUE(site.requests().empty());
}

}  // namespace
}  // namespace pelmora
