#include "platform/desktop/shell.h"

#include <fcntl.h>
#include <langinfo.h>
#include <locale.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/errors.h"
#include "platform/files/files.h"
#include "platform/log.h"
#include "platform/own_environment.h"
#include "platform/paths.h"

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

// Whether an environment entry ("NAME=value") sets `name`.
bool Assigns(const std::string& entry, std::string_view name) {
  return entry.size() > name.size() && entry.compare(0, name.size(), name) == 0 &&
         entry[name.size()] == '=';
}

// The value of `name` in environment entries, empty when unset.
std::string_view Lookup(const std::vector<std::string>& env, std::string_view name) {
  for (const std::string& e : env)
    if (Assigns(e, name)) return std::string_view(e).substr(name.size() + 1);
  return {};
}

void Unset(std::vector<std::string>& env, std::string_view name) {
  std::erase_if(env, [&](const std::string& e) { return Assigns(e, name); });
}

void Set(std::vector<std::string>& env, const std::string& assignment) {
  Unset(env, std::string_view(assignment).substr(0, assignment.find('=')));
  env.push_back(assignment);
}

// Whether a program started with `env` gets a UTF-8 character type, reading its locale as
// setlocale(LC_ALL, "") does: per category LC_ALL, LC_<category>, LANG, else "C". glibc
// keeps "C" everywhere when any category fails to load, so each must load.
bool LocaleIsUtf8(const std::vector<std::string>& env) {
  static const std::pair<int, const char*> kCategories[] = {
      {LC_CTYPE_MASK, "LC_CTYPE"},
      {LC_NUMERIC_MASK, "LC_NUMERIC"},
      {LC_TIME_MASK, "LC_TIME"},
      {LC_COLLATE_MASK, "LC_COLLATE"},
      {LC_MONETARY_MASK, "LC_MONETARY"},
      {LC_MESSAGES_MASK, "LC_MESSAGES"},
      {LC_PAPER_MASK, "LC_PAPER"},
      {LC_NAME_MASK, "LC_NAME"},
      {LC_ADDRESS_MASK, "LC_ADDRESS"},
      {LC_TELEPHONE_MASK, "LC_TELEPHONE"},
      {LC_MEASUREMENT_MASK, "LC_MEASUREMENT"},
      {LC_IDENTIFICATION_MASK, "LC_IDENTIFICATION"}};
  const std::string_view all = Lookup(env, "LC_ALL");
  const std::string_view lang = Lookup(env, "LANG");
  for (const auto& [mask, variable] : kCategories) {
    std::string name(all.empty() ? Lookup(env, variable) : all);
    if (name.empty()) name = lang.empty() ? "C" : lang;
    const locale_t loc = newlocale(mask, name.c_str(), locale_t{});
    if (!loc) return false;
    const bool ok = mask != LC_CTYPE_MASK || std::strcmp(nl_langinfo_l(CODESET, loc), "UTF-8") == 0;
    freelocale(loc);
    if (!ok) return false;
  }
  return true;
}

// Wine decodes its arguments by its locale and the launcher passes UTF-8 paths, so a
// program never starts under a locale that is not UTF-8: it gets LC_CTYPE=C.UTF-8 (a
// non-UTF-8 LC_ALL would override it and goes), or C.UTF-8 throughout when the rest of
// the locale does not load, which would leave it in "C" anyway.
void GiveUtf8CharacterType(std::vector<std::string>& env) {
  if (LocaleIsUtf8(env)) return;
  Unset(env, "LC_ALL");
  Set(env, "LC_CTYPE=C.UTF-8");
  if (!LocaleIsUtf8(env)) Set(env, "LC_ALL=C.UTF-8");
}

// Starts a program detached from the launcher: a child starts a new session, forks the
// program and ends at once, so the program is adopted by init and never becomes a zombie
// of ours. Its output goes to the launcher's log, never to the launcher's own standard
// output and error, which a reader of those would otherwise wait on until the game ends.
// Returns 0, or the errno of the failed step (the exec's, told by a close-on-exec pipe).
int Spawn(const std::vector<std::string>& args, const std::vector<std::string>& setEnv) {
  const std::string program = FindProgram(args[0]);
  if (program.empty()) return ENOENT;

  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);

  std::vector<std::string> envStrings = EnvironmentForPrograms();
  for (const std::string& s : setEnv) Set(envStrings, s);
  GiveUtf8CharacterType(envStrings);
  std::vector<char*> envp;
  for (std::string& s : envStrings) envp.push_back(s.data());
  envp.push_back(nullptr);

  int output = log::OpenForChildOutput();
  if (output < 0) return errno;
  if (output <= STDERR_FILENO) {  // dup2 onto itself would keep it close-on-exec
    const int moved = fcntl(output, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
    const int err = errno;
    close(output);
    if (moved < 0) return err;
    output = moved;
  }
  int pipeFds[2];
  if (pipe2(pipeFds, O_CLOEXEC) != 0) {
    const int err = errno;
    close(output);
    return err;
  }

  const pid_t child = fork();
  if (child < 0) {
    const int err = errno;
    close(pipeFds[0]);
    close(pipeFds[1]);
    close(output);
    return err;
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
    dup2(output, STDOUT_FILENO);
    dup2(output, STDERR_FILENO);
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
  close(output);
  int status;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  int err = 0;
  ssize_t n;
  do {
    n = read(pipeFds[0], &err, sizeof err);
  } while (n < 0 && errno == EINTR);
  close(pipeFds[0]);
  return n == 0 ? 0 : err;
}

// Starts a program; a failure is logged with the program and its cause.
bool Start(const std::vector<std::string>& args, const std::vector<std::string>& setEnv = {}) {
  const int err = Spawn(args, setEnv);
  if (err != 0) {
    std::string what = "cannot start " + args[0];
    for (std::size_t i = 1; i < args.size(); ++i) what += " \"" + args[i] + "\"";
    log::Error("shell", Utf8String(what + ": " + std::strerror(err)));
  }
  return err == 0;
}

bool HasExtension(const WinPath& path, const char* ext) {
  const AnsiString& file = path.text();
  const std::size_t dot = file.find_last_of('.');
  if (dot == AnsiString::npos) return false;
  const std::size_t sep = file.find_last_of(path.IsHost() ? "\\/" : "\\");
  if (sep != AnsiString::npos && sep > dot) return false;
  return SameText1250(std::string_view(file).substr(dot + 1), ext);
}

// The URL= value of an Internet shortcut's [InternetShortcut] section, or empty.
AnsiString ShortcutUrl(const WinPath& file) {
  TextReader reader(file);
  bool inSection = false;
  while (!reader.AtEnd()) {
    const std::string raw = reader.ReadLine();
    const std::string_view line = Trim(raw);
    if (!line.empty() && line.front() == '[') {
      inSection = SameText1250(line, "[InternetShortcut]");
    } else if (inSection) {
      const std::size_t eq = line.find('=');
      if (eq != std::string_view::npos && SameText1250(Trim(line.substr(0, eq)), "URL"))
        return AnsiString(Trim(line.substr(eq + 1)));
    }
  }
  return {};
}

// A host path for xdg-open: absolute, so that it can never be taken for an option.
std::string DocumentPath(const WinPath& file) {
  const std::string host = ToHostPath(file).str();
  if (!host.empty() && host[0] == '/') return host;
  return (std::filesystem::current_path() / host).string();
}

}  // namespace

bool ShellOpen(const WinPath& file) {
  try {
    if (HasExtension(file, "exe") || HasExtension(file, "bat") || HasExtension(file, "msi")) {
      const char* wine = std::getenv("WINE");
      // Wine takes the Windows path itself; a host path is handed over as a clean one.
      const std::string target = file.IsHost() ? ToHostPath(file).str() : ToUtf8(file.text()).str();
      return Start({wine && *wine ? wine : "wine", target}, {"WINEPREFIX=" + WinePrefix().str()});
    }
    if (HasExtension(file, "url")) {
      const AnsiString url = ShortcutUrl(file);
      if (url.empty()) {
        log::Error("shell", "cannot open " + ToUtf8(file.text()) + ": it names no URL");
        return false;
      }
      return Start({"xdg-open", ToUtf8(url).str()});
    }
    return Start({"xdg-open", DocumentPath(file)});
  } catch (const std::exception& e) {
    // Like the shell, a file that cannot be opened is a failed start.
    log::Error("shell", "cannot open " + ToUtf8(file.text()) + ": " + ToUtf8(e.what()));
    return false;
  }
}

}  // namespace kv
