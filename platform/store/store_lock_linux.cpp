/*
 * Opens the lock file, creating it when absent, and blocks in flock until the exclusive lock is
 * granted; a signal's EINTR only restarts the wait.
 */
#include "platform/store/store_lock.h"

#include <fcntl.h>
#include <sys/file.h>

#include <cerrno>
#include <cstring>

namespace kv::store {

StoreLock::StoreLock(const std::string& path)
    : fd_(open((path + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600)) {
  if (fd_.get() < 0)
    throw WriteFailed("cannot open the lock of " + path + ": " + std::strerror(errno));
  while (flock(fd_.get(), LOCK_EX) != 0)
    if (errno != EINTR) throw WriteFailed("cannot lock " + path + ": " + std::strerror(errno));
}

}  // namespace kv::store
