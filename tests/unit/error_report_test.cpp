#include "output/error_report.hpp"

#include <gtest/gtest.h>

namespace tessavorin {
namespace {

// Builds a chain from the innermost message outwards; `links` is given outermost first.
Error chain_of(std::vector<std::string> links) {
  Error error(links.back());
  for (auto it = links.rbegin() + 1; it != links.rend(); ++it) error.context(*it);
  return error;
}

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

TEST(ErrorReportTest, LeavesOutACauseThatRepeatsTheLinkAbove) {
  struct Case {
    const char* name;
    std::vector<std::string> links;  // outermost first
    std::string report;
  };
  const std::vector<Case> cases = {
      {"quoted at the end of the link above after \": \"; the one cause left is not numbered",
       {"list opendata", "request to Tessavorin API failed: Empty reply from server",
        "Empty reply from server"},
       "Error: list opendata\n\nCaused by:\n"
       "    request to Tessavorin API failed: Empty reply from server\n"},
      {"the same text twice in a row",
       {"upload file to library", "part 2 of 2 for r.pdf failed after 4 attempt(s)",
        "Empty reply from server", "Empty reply from server"},
       "Error: upload file to library\n\nCaused by:\n"
       "    0: part 2 of 2 for r.pdf failed after 4 attempt(s)\n"
       "    1: Empty reply from server\n"},
      {"a text that only appears inside the link above, or at its end without \": \", stays",
       {"top", "failed: disk full (quota)", "disk full", "full"},
       "Error: top\n\nCaused by:\n"
       "    0: failed: disk full (quota)\n"
       "    1: disk full\n"
       "    2: full\n"},
      {"a repeat further down than the link above stays",
       {"top", "Permission denied", "open x", "Permission denied"},
       "Error: top\n\nCaused by:\n"
       "    0: Permission denied\n"
       "    1: open x\n"
       "    2: Permission denied\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(format_error_report(chain_of(c.links)), c.report);
  }
}

TEST(ErrorReportTest, NumbersStayRightAlignedPastTen) {
  std::vector<std::string> links = {"top"};
  for (int i = 0; i < 12; ++i) links.push_back("cause " + std::to_string(i));
  std::string report = format_error_report(chain_of(links));
  EXPECT_NE(report.find("\n    9: cause 9\n"), std::string::npos);
  EXPECT_NE(report.find("\n   10: cause 10\n   11: cause 11\n"), std::string::npos);
}

}  // namespace
}  // namespace tessavorin
