/* Fault injection for the store tests, loaded with LD_PRELOAD into a program under test.
 * KV_FAULT_CALL  open | write | fsync | rename | chmod: the kind of call that fails
 * KV_FAULT_AFTER the number of such calls that still succeed (default 0)
 * KV_FAULT_ERRNO ENOSPC | EIO (default ENOSPC)
 * KV_FAULT_DIR   only files in this folder are affected
 * KV_FAULT_LOG   a file that gets one line per injected fault
 * KV_FAULT_NEW_FILES=refuse  the folder refuses new files (EACCES), as a shared game folder
 *                open to players only for its existing files does, whatever KV_FAULT_CALL
 * Every matching call after the first AFTER fails, as a full disk keeps failing. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/uio.h>
#include <unistd.h>

static long passed;

static int Enabled(const char* kind) {
  const char* call = getenv("KV_FAULT_CALL");
  return call && strcmp(call, kind) == 0;
}

static int InFolder(const char* path) {
  const char* dir = getenv("KV_FAULT_DIR");
  if (!dir || !path) return 0;
  const size_t n = strlen(dir);
  return strncmp(path, dir, n) == 0 && (path[n] == '/' || path[n] == '\0');
}

static int FdInFolder(int fd) {
  char link[64], target[4096];
  snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  const ssize_t n = readlink(link, target, sizeof target - 1);
  if (n <= 0) return 0;
  target[n] = '\0';
  return InFolder(target);
}

/* True when this call is to fail; errno is then set. */
static int Inject(const char* kind, int affected) {
  if (!affected || !Enabled(kind)) return 0;
  const char* after = getenv("KV_FAULT_AFTER");
  if (passed < (after ? atol(after) : 0)) {
    ++passed;
    return 0;
  }
  const char* log = getenv("KV_FAULT_LOG");
  if (log) {
    int (*real_open)(const char*, int, ...) =
        (int (*)(const char*, int, ...))dlsym(RTLD_NEXT, "open");
    const int fd = real_open(log, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd >= 0) {
      char line[64];
      const int len = snprintf(line, sizeof line, "%s\n", kind);
      ssize_t (*real_write)(int, const void*, size_t) =
          (ssize_t(*)(int, const void*, size_t))dlsym(RTLD_NEXT, "write");
      if (real_write(fd, line, (size_t)len) < 0) {
        /* the log is best effort */
      }
      close(fd);
    }
  }
  const char* e = getenv("KV_FAULT_ERRNO");
  errno = e && strcmp(e, "EIO") == 0 ? EIO : ENOSPC;
  return 1;
}

/* True when `path` would be a new file in a folder that refuses new files; errno is then set. */
static int RefusedNew(const char* path, int flags) {
  const char* refuse = getenv("KV_FAULT_NEW_FILES");
  if (!refuse || strcmp(refuse, "refuse") != 0 || !InFolder(path)) return 0;
  struct stat st;
  const int tmpfile = (flags & __O_TMPFILE) == __O_TMPFILE;
  if (!tmpfile && (!(flags & O_CREAT) || stat(path, &st) == 0)) return 0;
  errno = EACCES;
  return 1;
}

/* The next definition of `name`, the one this library stands in front of. */
#define REAL(name)                      \
  static __typeof__(&name) real_##name; \
  if (!real_##name) real_##name = (__typeof__(&name))dlsym(RTLD_NEXT, #name)

/* Entry points of fortified builds; glibc declares them only to itself. */
int __open_2(const char* path, int flags);
int __open64_2(const char* path, int flags);
int __openat_2(int dirfd, const char* path, int flags);

static mode_t ModeArg(int flags, va_list ap) {
  return (flags & O_CREAT) || (flags & __O_TMPFILE) == __O_TMPFILE ? (mode_t)va_arg(ap, int) : 0;
}

int open(const char* path, int flags, ...) {
  va_list ap;
  va_start(ap, flags);
  const mode_t mode = ModeArg(flags, ap);
  va_end(ap);
  REAL(open);
  if (RefusedNew(path, flags) || Inject("open", InFolder(path))) return -1;
  return real_open(path, flags, mode);
}
int open64(const char* path, int flags, ...) {
  va_list ap;
  va_start(ap, flags);
  const mode_t mode = ModeArg(flags, ap);
  va_end(ap);
  REAL(open64);
  if (RefusedNew(path, flags) || Inject("open", InFolder(path))) return -1;
  return real_open64(path, flags, mode);
}
int __open_2(const char* path, int flags) {
  REAL(__open_2);
  if (Inject("open", InFolder(path))) return -1;
  return real___open_2(path, flags);
}
int __open64_2(const char* path, int flags) {
  REAL(__open64_2);
  if (Inject("open", InFolder(path))) return -1;
  return real___open64_2(path, flags);
}

/* openat with a relative path is taken as affected when its folder is. */
static int AtInFolder(int dirfd, const char* path) {
  return path && (path[0] == '/' ? InFolder(path) : (dirfd == AT_FDCWD ? 0 : FdInFolder(dirfd)));
}
int openat(int dirfd, const char* path, int flags, ...) {
  va_list ap;
  va_start(ap, flags);
  const mode_t mode = ModeArg(flags, ap);
  va_end(ap);
  REAL(openat);
  if ((path[0] == '/' && RefusedNew(path, flags)) ||
      Inject("open", AtInFolder(dirfd, path)))
    return -1;
  return real_openat(dirfd, path, flags, mode);
}
int openat64(int dirfd, const char* path, int flags, ...) {
  va_list ap;
  va_start(ap, flags);
  const mode_t mode = ModeArg(flags, ap);
  va_end(ap);
  REAL(openat64);
  if ((path[0] == '/' && RefusedNew(path, flags)) ||
      Inject("open", AtInFolder(dirfd, path)))
    return -1;
  return real_openat64(dirfd, path, flags, mode);
}
int __openat_2(int dirfd, const char* path, int flags) {
  REAL(__openat_2);
  if (Inject("open", AtInFolder(dirfd, path))) return -1;
  return real___openat_2(dirfd, path, flags);
}

/* glibc opens temporary files inside these without going through open(). */
int mkostemp(char* tmpl, int flags) {
  REAL(mkostemp);
  if (RefusedNew(tmpl, O_CREAT) || Inject("open", InFolder(tmpl))) return -1;
  return real_mkostemp(tmpl, flags);
}
int mkostemp64(char* tmpl, int flags) {
  REAL(mkostemp64);
  if (RefusedNew(tmpl, O_CREAT) || Inject("open", InFolder(tmpl))) return -1;
  return real_mkostemp64(tmpl, flags);
}
int mkstemp(char* tmpl) {
  REAL(mkstemp);
  if (RefusedNew(tmpl, O_CREAT) || Inject("open", InFolder(tmpl))) return -1;
  return real_mkstemp(tmpl);
}
int mkostemps(char* tmpl, int suffixlen, int flags) {
  REAL(mkostemps);
  if (RefusedNew(tmpl, O_CREAT) || Inject("open", InFolder(tmpl))) return -1;
  return real_mkostemps(tmpl, suffixlen, flags);
}

ssize_t write(int fd, const void* buf, size_t count) {
  REAL(write);
  if (Inject("write", FdInFolder(fd))) return -1;
  return real_write(fd, buf, count);
}
ssize_t pwrite(int fd, const void* buf, size_t count, off_t offset) {
  REAL(pwrite);
  if (Inject("write", FdInFolder(fd))) return -1;
  return real_pwrite(fd, buf, count, offset);
}
ssize_t pwrite64(int fd, const void* buf, size_t count, off_t offset) {
  REAL(pwrite64);
  if (Inject("write", FdInFolder(fd))) return -1;
  return real_pwrite64(fd, buf, count, offset);
}
ssize_t writev(int fd, const struct iovec* iov, int count) {
  REAL(writev);
  if (Inject("write", FdInFolder(fd))) return -1;
  return real_writev(fd, iov, count);
}

/* A full disk refuses to reserve space as it refuses to write. */
int fallocate(int fd, int mode, off_t offset, off_t len) {
  REAL(fallocate);
  if (Inject("write", FdInFolder(fd))) return -1;
  return real_fallocate(fd, mode, offset, len);
}
int fallocate64(int fd, int mode, off64_t offset, off64_t len) {
  REAL(fallocate64);
  if (Inject("write", FdInFolder(fd))) return -1;
  return real_fallocate64(fd, mode, offset, len);
}

int fchmod(int fd, mode_t mode) {
  REAL(fchmod);
  if (Inject("chmod", FdInFolder(fd))) return -1;
  return real_fchmod(fd, mode);
}

int fsync(int fd) {
  REAL(fsync);
  if (Inject("fsync", FdInFolder(fd))) return -1;
  return real_fsync(fd);
}
int fdatasync(int fd) {
  REAL(fdatasync);
  if (Inject("fsync", FdInFolder(fd))) return -1;
  return real_fdatasync(fd);
}

int rename(const char* from, const char* to) {
  REAL(rename);
  if (Inject("rename", InFolder(to))) return -1;
  return real_rename(from, to);
}
int renameat(int fromdir, const char* from, int todir, const char* to) {
  REAL(renameat);
  if (Inject("rename", AtInFolder(todir, to))) return -1;
  return real_renameat(fromdir, from, todir, to);
}
int renameat2(int fromdir, const char* from, int todir, const char* to, unsigned flags) {
  REAL(renameat2);
  if (Inject("rename", AtInFolder(todir, to))) return -1;
  return real_renameat2(fromdir, from, todir, to, flags);
}
