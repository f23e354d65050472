/*
 * Checks the text format_error_report makes from an Error's chain. The outermost message follows
 * Error:, and any further links go under a Caused by: block indented four spaces. Those links are
 * numbered from zero only when there are two or more, and a multi-line link's later lines are
 * indented to line up under its text. When a library error's cause only repeats the end of the
 * link above, that cause is left out, while contexts added by the program are always printed.
 */
#include "output/error_report.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <utility>

namespace tessavorin {
namespace {

// Builds a chain from the innermost message outwards; `links` is given outermost first.
Error chain_of(std::vector<std::string> links) {
  // `links` must not be empty. The innermost message starts the error, then each remaining link
  // wraps it from the inside out, so the first element ends up outermost.
  Error error(links.back());
  for (auto it = links.rbegin() + 1; it != links.rend(); ++it) error.context(*it);
  return error;
}

// A single cause is indented four spaces and unnumbered. Numbered causes use a seven-character
// prefix, four spaces then the number, colon and space, so a numbered cause's continuation lines
// get seven spaces.
TEST(ErrorReportTest, Formats) {
  struct Case {
    const char* name;
    std::vector<std::string> links;  // outermost first
    std::string report;
  };
  const std::vector<Case> cases = {
      {"one link", {"no model given; pass `--model`"}, "Error: no model given; pass `--model`\n"},
      {"two links",
       {"resolve API credentials", "not logged in; run `tessavorin auth login`"},
       "Error: resolve API credentials\n"
       "\n"
       "Caused by:\n"
       "    not logged in; run `tessavorin auth login`\n"},
      {"three links",
       {"load config", "failed to read /c/config.toml", "Permission denied"},
       "Error: load config\n"
       "\n"
       "Caused by:\n"
       "    0: failed to read /c/config.toml\n"
       "    1: Permission denied\n"},
      {"multi-line single cause",
       {"list roles", "HTTP 500 Internal Server Error\n{\"a\":1}\nend"},
       "Error: list roles\n"
       "\n"
       "Caused by:\n"
       "    HTTP 500 Internal Server Error\n"
       "    {\"a\":1}\n"
       "    end\n"},
      {"multi-line numbered cause",
       {"upload skill", "storage refused the upload (HTTP 403)\n<Error/>", "inner"},
       "Error: upload skill\n"
       "\n"
       "Caused by:\n"
       "    0: storage refused the upload (HTTP 403)\n"
       "       <Error/>\n"
       "    1: inner\n"},
      {"multi-line outermost stays unindented",
       {"no workspace\nhint: run `workspace use`"},
       "Error: no workspace\nhint: run `workspace use`\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(format_error_report(chain_of(c.links)), c.report);
  }
}

// A library error whose message quotes its cause, or whose cause is named twice, shows that
// cause once; causes that do not only repeat the link above, and contexts the program adds, stay.
TEST(ErrorReportTest, LeavesOutACauseThatRepeatsTheLinkAbove) {
  using namespace core_error;
  // Makes a transport failure of kind Other carrying only the given text.
  const auto transport = [](std::string text) {
    return HttpFailure{HttpFailure::Kind::Other, std::move(text), std::nullopt};
  };
  struct Case {
    const char* name;
    Error error;
    std::string report;
  };
  // The Http error's message already ends with ": " and the transport text, so that cause is
  // dropped and a single unnumbered cause remains. In the part upload, the storage error and its
  // transport failure print the same text, which appears once. Permission denied stays because
  // failed to read /c/x does not end with it. Links added with context are shown even when they
  // repeat.
  const std::vector<Case> cases = {
      {"quoted at the end of the link above after \": \"; the one cause left is not numbered",
       Error(CoreError(Http{transport("Empty reply from server")})).context("list opendata"),
       "Error: list opendata\n\nCaused by:\n"
       "    request to Tessavorin API failed: Empty reply from server\n"},
      {"the same text twice in a row",
       Error(CoreError(PartUpload{"r.pdf", 2, 2, 4,
                                  StorageError{StorageError::Transport{
                                      transport("Empty reply from server")}}}))
           .context("upload file to library"),
       "Error: upload file to library\n\nCaused by:\n"
       "    0: part 2 of 2 for r.pdf failed after 4 attempt(s)\n"
       "    1: Empty reply from server\n"},
      {"a cause the message does not end with stays",
       Error(CoreError(Io{"read", "/c/x", OsError{EACCES, "Permission denied"}})).context("top"),
       "Error: top\n\nCaused by:\n"
       "    0: failed to read /c/x\n"
       "    1: Permission denied\n"},
      {"contexts the program adds are shown as written",
       chain_of({"top", "failed: disk full", "disk full", "disk full"}),
       "Error: top\n\nCaused by:\n"
       "    0: failed: disk full\n"
       "    1: disk full\n"
       "    2: disk full\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(format_error_report(c.error), c.report);
  }
}

// Numbers are right-aligned in a five-character field before the colon, so 9 gets four leading
// spaces while 10 and 11 get three.
TEST(ErrorReportTest, NumbersStayRightAlignedPastTen) {
  std::vector<std::string> links = {"top"};
  // Twelve causes, numbered 0 to 11, under the outermost top.
  for (int i = 0; i < 12; ++i) links.push_back("cause " + std::to_string(i));
  std::string report = format_error_report(chain_of(links));
  EXPECT_NE(report.find("\n    9: cause 9\n"), std::string::npos);
  EXPECT_NE(report.find("\n   10: cause 10\n   11: cause 11\n"), std::string::npos);
}

}  // namespace
}  // namespace tessavorin
