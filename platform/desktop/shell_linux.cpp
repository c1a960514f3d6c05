#include "platform/desktop/shell.h"

#include <fcntl.h>
#include <langinfo.h>
#include <locale.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/console_text.h"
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

// The locale a program started with `env` takes its character type from.
std::string CtypeLocale(const std::vector<std::string>& env) {
  for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"})
    if (const std::string_view value = Lookup(env, name); !value.empty()) return std::string(value);
  return "C";
}

// Buffers reserved before the fork, so that the relay rarely needs memory of its own.
constexpr std::size_t kLongestLine = 1 << 16;

// A started program's output, from standard input to standard output (the log), line by
// line in UTF-8. Runs in a child of the launcher until the program and whatever it started
// have closed the pipe.
void RelayOutput(const ConsoleDecoder& decoder, std::string& pending, std::string& decoded) {
  char chunk[4096];
  for (;;) {
    const ssize_t n = read(STDIN_FILENO, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    const bool end = n <= 0;
    if (!end) pending.append(chunk, std::size_t(n));
    decoded.clear();
    std::size_t start = 0;
    for (std::size_t eol; (eol = pending.find('\n', start)) != std::string::npos; start = eol + 1)
      decoder.Append(std::string_view(pending).substr(start, eol + 1 - start), decoded);
    pending.erase(0, start);
    if (end || pending.size() >= kLongestLine) {
      decoder.Append(pending, decoded);
      pending.clear();
    }
    for (std::size_t done = 0; done < decoded.size();) {
      const ssize_t w = write(STDOUT_FILENO, decoded.data() + done, decoded.size() - done);
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) break;
      done += std::size_t(w);
    }
    if (end) return;
  }
}

// Starts a program detached from the launcher: a child starts a new session, forks the
// program and ends at once, so the program is adopted by init and never becomes a zombie
// of ours. Its output goes to the launcher's log, never to the launcher's own standard
// output and error, which a reader of those would otherwise wait on until the game ends;
// it passes through a relay that keeps the log UTF-8 (console_text.h).
// With a `watch`, the child waits that long for the program to end and tells how it ended:
// a Wine that cannot run the game ends at once, a game that runs does not.
struct SpawnResult {
  int error = 0;        // 0, or the errno of the failed step (the exec's included)
  bool ended = false;   // the program ended within the watch
  int exitStatus = 0;   // its wait status then
};

// What the child and the program tell through the close-on-exec pipe.
struct ChildMessage {
  enum Kind : int { Failed = 1, Ended = 2 } kind;
  int value;  // the errno, or the wait status
};

SpawnResult Spawn(const std::vector<std::string>& args, const std::vector<std::string>& setEnv,
                  std::chrono::milliseconds watch = {}) {
  const std::string program = FindProgram(args[0]);
  if (program.empty()) return {.error = ENOENT};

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
  if (output < 0) return {.error = errno};
  if (output <= STDERR_FILENO) {  // dup2 onto itself would keep it close-on-exec
    const int moved = fcntl(output, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
    const int err = errno;
    close(output);
    if (moved < 0) return {.error = err};
    output = moved;
  }
  const ConsoleDecoder decoder(ConsoleCodePage(CtypeLocale(envStrings)));
  std::string pending, decoded;
  pending.reserve(kLongestLine + 4096);
  decoded.reserve(4 * (kLongestLine + 4096));
  int pipeFds[2];
  if (pipe2(pipeFds, O_CLOEXEC) != 0) {
    const int err = errno;
    close(output);
    return {.error = err};
  }
  const long watchNs = std::chrono::nanoseconds(watch).count();

  const pid_t child = fork();
  if (child < 0) {
    const int err = errno;
    close(pipeFds[0]);
    close(pipeFds[1]);
    close(output);
    return {.error = err};
  }
  if (child == 0) {
    close(pipeFds[0]);
    setsid();
    // The relay, when it starts; else the program writes to the log as it is.
    int programOutput = output;
    int outputFds[2];
    if (pipe2(outputFds, O_CLOEXEC) == 0) {
      const pid_t relay = fork();
      if (relay == 0) {
        dup2(outputFds[0], STDIN_FILENO);
        dup2(output, STDOUT_FILENO);
        dup2(output, STDERR_FILENO);
        close_range(3, ~0U, 0);
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        RelayOutput(decoder, pending, decoded);
        _exit(0);
      }
      close(outputFds[0]);
      if (relay > 0)
        programOutput = outputFds[1];
      else
        close(outputFds[1]);
    }
    const pid_t grandchild = fork();
    if (grandchild != 0) {
      if (grandchild < 0) {
        const ChildMessage failed{ChildMessage::Failed, errno};
        (void)!write(pipeFds[1], &failed, sizeof failed);
      } else if (watchNs > 0) {
        // Only async-signal-safe calls here: a poll of the program, bounded.
        timespec start, now;
        clock_gettime(CLOCK_MONOTONIC, &start);
        const timespec step{0, 10'000'000};
        for (;;) {
          int status;
          if (waitpid(grandchild, &status, WNOHANG) == grandchild) {
            const ChildMessage ended{ChildMessage::Ended, status};
            (void)!write(pipeFds[1], &ended, sizeof ended);
            break;
          }
          clock_gettime(CLOCK_MONOTONIC, &now);
          if ((now.tv_sec - start.tv_sec) * 1'000'000'000L + (now.tv_nsec - start.tv_nsec) >= watchNs)
            break;
          nanosleep(&step, nullptr);
        }
      }
      _exit(0);
    }
    const int null = open("/dev/null", O_RDONLY);
    if (null >= 0 && null != 0) {
      dup2(null, 0);
      close(null);
    }
    dup2(programOutput, STDOUT_FILENO);
    dup2(programOutput, STDERR_FILENO);
    // Nothing of the launcher's (the store's lock, sockets) may live on in the program.
    close_range(3, ~0U, CLOSE_RANGE_CLOEXEC);
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    sigaction(SIGPIPE, &dfl, nullptr);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    execve(program.c_str(), argv.data(), envp.data());
    const ChildMessage failed{ChildMessage::Failed, errno};
    (void)!write(pipeFds[1], &failed, sizeof failed);
    _exit(127);
  }
  close(pipeFds[1]);
  close(output);
  int status;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  SpawnResult result;
  for (;;) {
    ChildMessage message;
    ssize_t n;
    do {
      n = read(pipeFds[0], &message, sizeof message);
    } while (n < 0 && errno == EINTR);
    if (n != static_cast<ssize_t>(sizeof message)) break;
    if (message.kind == ChildMessage::Failed) result.error = message.value;
    if (message.kind == ChildMessage::Ended) {
      result.ended = true;
      result.exitStatus = message.value;
    }
  }
  close(pipeFds[0]);
  return result;
}

std::string Described(const std::vector<std::string>& args) {
  std::string what = args[0];
  for (std::size_t i = 1; i < args.size(); ++i) what += " \"" + args[i] + "\"";
  return what;
}

// Starts a program; a failure is logged with the program and its cause.
bool Start(const std::vector<std::string>& args, const std::vector<std::string>& setEnv = {}) {
  const int err = Spawn(args, setEnv).error;
  if (err != 0)
    log::Error("shell", Utf8String("cannot start " + Described(args) + ": " + std::strerror(err)));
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

// ---- Wine ---------------------------------------------------------------------------------

bool RunsUnderWine(const WinPath& file) {
  return HasExtension(file, "exe") || HasExtension(file, "bat") || HasExtension(file, "msi");
}

// How Wine is asked to start a file: the launcher's Wine, in the launcher's prefix, or, for a
// host path inside a prefix of its own (where Lutris, Bottles or Heroic keep a game), in that
// one.
struct WineStart {
  std::vector<std::string> args;
  std::string program;  // the Wine program as set up
  HostPath host;        // the file's host path; empty when no drive maps it
  HostPath prefix;
};

WineStart PlanWineStart(const WinPath& file) {
  WineStart start;
  start.program = WineProgram().str();
  start.prefix = WinePrefix();
  if (file.IsHost()) {
    start.host = ToHostPath(file);
    if (HostPath own = PrefixHolding(start.host); !own.empty()) start.prefix = own;
  } else {
    try {
      start.host = ToHostPath(file);
    } catch (const IoError&) {
      // a drive the launcher's prefix does not map: Wine may still know it
    }
  }
  // Wine takes the Windows path itself; a host path is handed over as a clean one.
  start.args = {start.program, file.IsHost() ? start.host.str() : ToUtf8(file.text()).str()};
  return start;
}

std::vector<std::string> WineEnvironment(const WineStart& start) {
  return {"WINEPREFIX=" + start.prefix.str()};
}

// The machine a Windows program is built for, from its PE header; 0 when it is none.
unsigned PeMachine(const HostPath& file) {
  std::ifstream in(file.str(), std::ios::binary);
  unsigned char dos[64];
  if (!in.read(reinterpret_cast<char*>(dos), sizeof dos) || dos[0] != 'M' || dos[1] != 'Z')
    return 0;
  const std::uint32_t peAt = dos[0x3c] | dos[0x3d] << 8 | dos[0x3e] << 16 |
                             static_cast<std::uint32_t>(dos[0x3f]) << 24;
  unsigned char pe[6];
  if (!in.seekg(peAt) || !in.read(reinterpret_cast<char*>(pe), sizeof pe) ||
      std::memcmp(pe, "PE\0\0", 4) != 0)
    return 0;
  return pe[4] | pe[5] << 8;
}
constexpr unsigned kMachineI386 = 0x14c;

// Whether a Wine build runs 32-bit programs, by the modules it installed beside it: its 32-bit
// part brings i386-windows/ntdll.dll (also where 64-bit Wine runs them itself). Unknown (true)
// for a layout with no Windows modules found, such as a wrapper script.
bool RunsThirtyTwoBit(const std::string& programFile) {
  std::error_code ec;
  const std::filesystem::path real = std::filesystem::canonical(programFile, ec);
  if (ec) return true;
  const std::filesystem::path root = real.parent_path().parent_path();
  bool layoutKnown = false;
  for (const char* lib : {"lib/wine", "lib64/wine", "lib32/wine", "lib/x86_64-linux-gnu/wine",
                          "lib/i386-linux-gnu/wine"}) {
    const std::filesystem::path folder = root / lib;
    if (std::filesystem::exists(folder / "i386-windows/ntdll.dll", ec)) return true;
    layoutKnown = layoutKnown || std::filesystem::is_directory(folder / "x86_64-windows", ec);
  }
  return !layoutKnown;
}

AnsiString HostText(const std::string& host) { return FromUtf8(Utf8String(host)); }

// Throws what the player is told when Wine cannot start a game: logged, then shown.
[[noreturn]] void CannotStart(const AnsiString& message) {
  log::Error("shell", ToUtf8(message));
  throw WineStartError(message);
}

// What can be known before the start: no Wine program; a 32-bit game and a Wine without
// its 32-bit part.
void CheckBeforeStart(const WineStart& start, const std::string& wine) {
  if (wine.empty() || access(wine.c_str(), F_OK) != 0)
    CannotStart(A("Hru nelze spustit: program Wine (") + HostText(start.program) +
                A(") nebyl nalezen. Nainstalujte Wine (v Debianu a Ubuntu balíček wine), "
                  "nebo v Nastavení na kartě Wine vyberte program Wine."));
  if (PeMachine(start.host) == kMachineI386 && !RunsThirtyTwoBit(wine))
    CannotStart(A("Hru nelze spustit: hra je 32bitový program a Wine ") + HostText(wine) +
                A(" nemá 32bitovou část. Nainstalujte 32bitovou část Wine (v Debianu a Ubuntu "
                  "balíček wine32:i386 po příkazu dpkg --add-architecture i386), nebo v "
                  "Nastavení na kartě Wine vyberte Wine, které 32bitové programy spouští."));
}

// A Wine that cannot run the game ends at once; a game that runs is still running by then.
constexpr std::chrono::milliseconds kStartWatch{750};

}  // namespace

bool ShellOpen(const WinPath& file) {
  try {
    if (RunsUnderWine(file)) {
      const WineStart start = PlanWineStart(file);
      return Start(start.args, WineEnvironment(start));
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

void OpenGame(const WinPath& file) {
  WineStart start;
  try {
    if (!RunsUnderWine(file)) {
      ShellOpen(file);
      return;
    }
    start = PlanWineStart(file);
  } catch (const std::exception& e) {
    log::Error("shell", "cannot open " + ToUtf8(file.text()) + ": " + ToUtf8(e.what()));
    return;
  }
  // Deliberate: a game file that is not there is not reported, pinned by
  // Launch.CloseAfterLaunchClosesAfterTheStartEvenWithoutTheGame
  struct stat st;
  if (start.host.empty() || stat(start.host.c_str(), &st) != 0) {
    Start(start.args, WineEnvironment(start));
    return;
  }
  const std::string wine = FindProgram(start.program);
  CheckBeforeStart(start, wine);
  const SpawnResult result = Spawn(start.args, WineEnvironment(start), kStartWatch);
  if (result.error != 0)
    CannotStart(A("Hru nelze spustit: program Wine ") + HostText(wine) + A(" se nepodařilo spustit (") +
                HostText(std::strerror(result.error)) + A(")."));
  if (result.ended && !(WIFEXITED(result.exitStatus) && WEXITSTATUS(result.exitStatus) == 0)) {
    const std::string code = WIFEXITED(result.exitStatus)
                                 ? std::to_string(WEXITSTATUS(result.exitStatus))
                                 : "signál " + std::to_string(WTERMSIG(result.exitStatus));
    CannotStart(A("Hru nelze spustit: Wine (") + HostText(wine) +
                A(") skončilo hned po spuštění s chybou (") + HostText(code) +
                A("). Co chybí, uvádí záznam ") + HostText(log::FilePath().str()) + A("."));
  }
  log::Info("shell", Utf8String("started " + Described(start.args) + " in the prefix " +
                                start.prefix.str()));
}

}  // namespace kv
