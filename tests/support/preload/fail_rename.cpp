// A test-only library that end-to-end tests preload into the program (LD_PRELOAD): a rename()
// onto the path in TESSAVORIN_TEST_FAIL_RENAME fails with ENOSPC, as on a full disk, and a
// rename() of the path in TESSAVORIN_TEST_FAIL_RENAME_FROM fails with EXDEV, as a move across
// file systems does, so that a test can make one file operation of a command fail. Every other
// rename() is passed on.

#include <dlfcn.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

bool names(const char* variable, const char* path) {
  const char* failing = std::getenv(variable);
  return failing != nullptr && path != nullptr && std::strcmp(failing, path) == 0;
}

}  // namespace

extern "C" int rename(const char* from, const char* to) {
  if (names("TESSAVORIN_TEST_FAIL_RENAME", to)) {
    errno = ENOSPC;
    return -1;
  }
  if (names("TESSAVORIN_TEST_FAIL_RENAME_FROM", from)) {
    errno = EXDEV;
    return -1;
  }
  using Rename = int (*)(const char*, const char*);
  static const Rename next = reinterpret_cast<Rename>(dlsym(RTLD_NEXT, "rename"));
  if (next == nullptr) {
    errno = ENOSYS;
    return -1;
  }
  return next(from, to);
}
