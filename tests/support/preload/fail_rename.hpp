// The environment that makes one rename() of the program under test fail, through the library
// in fail_rename.cpp preloaded into it. Only for end-to-end tests: the library's path comes from
// TESSAVORIN_FAIL_RENAME_PRELOAD, a compile definition of that test target.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/process.hpp"

namespace tessavorin::testing {

namespace fail_rename_detail {

// The preloaded library, with `variable` naming the path whose rename() fails. A sanitizer
// runtime must not insist on being loaded before that library.
inline std::vector<EnvChange> environment(const char* variable,
                                          const std::filesystem::path& path) {
  const char* asan = std::getenv("ASAN_OPTIONS");
  return {{"LD_PRELOAD", TESSAVORIN_FAIL_RENAME_PRELOAD},
          {variable, path.string()},
          {"ASAN_OPTIONS", std::string(asan ? asan : "") + ":verify_asan_link_order=0"}};
}

}  // namespace fail_rename_detail

// rename() onto `path` fails with ENOSPC, as on a full disk.
inline std::vector<EnvChange> rename_fails_onto(const std::filesystem::path& path) {
  return fail_rename_detail::environment("TESSAVORIN_TEST_FAIL_RENAME", path);
}

// rename() of `path` fails with EXDEV, as a move across file systems does.
inline std::vector<EnvChange> rename_fails_from(const std::filesystem::path& path) {
  return fail_rename_detail::environment("TESSAVORIN_TEST_FAIL_RENAME_FROM", path);
}

}  // namespace tessavorin::testing
