#include "platform/shell.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/errors.h"
#include "platform/files.h"
#include "platform/paths.h"

extern char** environ;

namespace kv {
namespace {

bool IsExecutableFile(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
}

// The program file for a name, searched on PATH as execvp would, but before fork: the
// child may only make async-signal-safe calls.
std::string FindProgram(const std::string& name) {
  if (name.find('/') != std::string::npos) return name;
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "/usr/local/bin:/usr/bin:/bin";
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = dirs.find(':', start);
    std::string dir = dirs.substr(start, end == std::string::npos ? end : end - start);
    if (dir.empty()) dir = ".";
    const std::string candidate = dir + "/" + name;
    if (IsExecutableFile(candidate)) return candidate;
    if (end == std::string::npos) return {};
    start = end + 1;
  }
}

// Starts a program detached from the launcher: a child starts a new session, forks the
// program and ends at once, so the program is adopted by init and never becomes a zombie
// of ours. Returns whether the exec succeeded, which a close-on-exec pipe tells.
bool Spawn(const std::vector<std::string>& args, const std::vector<std::string>& setEnv) {
  const std::string program = FindProgram(args[0]);
  if (program.empty()) return false;

  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);

  std::vector<std::string> envStrings;
  for (char** e = environ; *e; ++e) {
    bool replaced = false;
    for (const std::string& s : setEnv)
      if (std::strncmp(*e, s.c_str(), s.find('=') + 1) == 0) replaced = true;
    if (!replaced) envStrings.emplace_back(*e);
  }
  envStrings.insert(envStrings.end(), setEnv.begin(), setEnv.end());
  std::vector<char*> envp;
  for (std::string& s : envStrings) envp.push_back(s.data());
  envp.push_back(nullptr);

  int pipeFds[2];
  if (pipe2(pipeFds, O_CLOEXEC) != 0) return false;

  const pid_t child = fork();
  if (child < 0) {
    close(pipeFds[0]);
    close(pipeFds[1]);
    return false;
  }
  if (child == 0) {
    close(pipeFds[0]);
    setsid();
    const pid_t grandchild = fork();
    if (grandchild != 0) {
      if (grandchild < 0) {
        const int err = errno;
        (void)!write(pipeFds[1], &err, sizeof err);
      }
      _exit(0);
    }
    const int null = open("/dev/null", O_RDONLY);
    if (null >= 0 && null != 0) {
      dup2(null, 0);
      close(null);
    }
    // Nothing of the launcher's (the store's lock, sockets) may live on in the program.
    close_range(3, ~0U, CLOSE_RANGE_CLOEXEC);
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    sigaction(SIGPIPE, &dfl, nullptr);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    execve(program.c_str(), argv.data(), envp.data());
    const int err = errno;
    (void)!write(pipeFds[1], &err, sizeof err);
    _exit(127);
  }
  close(pipeFds[1]);
  int status;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  int err = 0;
  ssize_t n;
  do {
    n = read(pipeFds[0], &err, sizeof err);
  } while (n < 0 && errno == EINTR);
  close(pipeFds[0]);
  return n == 0;
}

bool HasExtension(const AnsiString& file, const char* ext) {
  const std::size_t dot = file.find_last_of('.');
  if (dot == AnsiString::npos) return false;
  const std::size_t sep = file.find_last_of(IsHostPath(file) ? "\\/" : "\\");
  if (sep != AnsiString::npos && sep > dot) return false;
  return SameText1250(std::string_view(file).substr(dot + 1), ext);
}

std::string Trim(const std::string& s) {
  const std::size_t b = s.find_first_not_of(" \t");
  if (b == std::string::npos) return {};
  return s.substr(b, s.find_last_not_of(" \t") - b + 1);
}

// The URL= value of an Internet shortcut's [InternetShortcut] section, or empty.
AnsiString ShortcutUrl(const AnsiString& file) {
  TextReader reader(file);
  bool inSection = false;
  while (!reader.AtEnd()) {
    const std::string line = Trim(reader.ReadLine());
    if (!line.empty() && line.front() == '[') {
      inSection = SameText1250(line, "[InternetShortcut]");
    } else if (inSection) {
      const std::size_t eq = line.find('=');
      if (eq != std::string::npos && SameText1250(Trim(line.substr(0, eq)), "URL"))
        return Trim(line.substr(eq + 1));
    }
  }
  return {};
}

// A host path for xdg-open: absolute, so that it can never be taken for an option.
std::string DocumentPath(const AnsiString& file) {
  const std::string host = HostPath(file);
  if (!host.empty() && host[0] == '/') return host;
  return (std::filesystem::current_path() / host).string();
}

}  // namespace

bool ShellOpen(const AnsiString& file) {
  try {
    if (HasExtension(file, "exe") || HasExtension(file, "bat") || HasExtension(file, "msi")) {
      const char* wine = std::getenv("WINE");
      // Wine takes the Windows path itself; a host path is handed over as a clean one.
      const std::string target = IsHostPath(file) ? HostPath(file) : ToUtf8(file);
      return Spawn({wine && *wine ? wine : "wine", target}, {"WINEPREFIX=" + WinePrefix()});
    }
    if (HasExtension(file, "url")) {
      const AnsiString url = ShortcutUrl(file);
      if (url.empty()) return false;
      return Spawn({"xdg-open", ToUtf8(url)}, {});
    }
    return Spawn({"xdg-open", DocumentPath(file)}, {});
  } catch (const std::exception&) {
    return false;  // like the shell, a file that cannot be opened is a failed start
  }
}

}  // namespace kv
