// A test-only library that end-to-end tests preload into the program (LD_PRELOAD): a rename()
// onto the path in TESSAVORIN_TEST_FAIL_RENAME fails with ENOSPC, as on a full disk, so that a
// test can make one file write of a command fail. Every other rename() is passed on.

#include <dlfcn.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

extern "C" int rename(const char* from, const char* to) {
  const char* failing = std::getenv("TESSAVORIN_TEST_FAIL_RENAME");
  if (failing != nullptr && to != nullptr && std::strcmp(failing, to) == 0) {
    errno = ENOSPC;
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
