#pragma once
// Standard output held by the calling thread while a streamed reply is printed, so that nothing
// else the process writes lands inside the reply. The thread's own writes (write_stdout) still
// go through: the lock is the stdio stream's, which counts its owner's nested locks.

#include <cstdio>

namespace tessavorin {

class StdoutLock {
 public:
  StdoutLock() { flockfile(stdout); }
  ~StdoutLock() { release(); }
  StdoutLock(const StdoutLock&) = delete;
  StdoutLock& operator=(const StdoutLock&) = delete;

  // Gives standard output back before the end of the scope (again: nothing happens).
  void release() {
    if (held_) funlockfile(stdout);
    held_ = false;
  }

 private:
  bool held_ = true;
};

}  // namespace tessavorin
