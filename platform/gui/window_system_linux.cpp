#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <QDir>
#include <QLibraryInfo>
#include <QStringList>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string_view>
#include <utility>

#include "platform/gui/window_system.h"
#include "platform/log.h"

namespace kv {

namespace {

std::string Env(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

// Why a windowing system cannot be used: in Czech for the player, in English for the log.
struct Problem {
  std::string cs;
  std::string en;
};

std::optional<Problem> TryX11() {
  const std::string display = Env("DISPLAY");
  if (display.empty()) return Problem{"není nastaveno DISPLAY", "DISPLAY is not set"};
  int screen = 0;
  xcb_connection_t* c = xcb_connect(display.c_str(), &screen);
  const bool opened = xcb_connection_has_error(c) == 0;
  xcb_disconnect(c);  // also for a failed connection, which it leaves alone
  if (opened) return std::nullopt;
  return Problem{"displej X11 „" + display + "“ nelze otevřít", "cannot open X display " + display};
}

bool Connects(const std::string& socketPath) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (socketPath.size() >= sizeof address.sun_path) return false;
  std::memcpy(address.sun_path, socketPath.c_str(), socketPath.size() + 1);
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  const bool connected =
      ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  ::close(fd);
  return connected;
}

// Qt's Wayland platform comes in its own package, which a desktop without Wayland lacks.
bool QtHasWaylandPlugin() {
  QStringList folders =
      qEnvironmentVariable("QT_QPA_PLATFORM_PLUGIN_PATH").split(':', Qt::SkipEmptyParts);
  QStringList roots = qEnvironmentVariable("QT_PLUGIN_PATH").split(':', Qt::SkipEmptyParts);
  roots << QLibraryInfo::path(QLibraryInfo::PluginsPath);
  for (const QString& root : roots) folders << root + "/platforms";
  for (const QString& folder : folders)
    if (!QDir(folder).entryList({"libqwayland*.so"}, QDir::Files).isEmpty()) return true;
  return false;
}

std::optional<Problem> TryWayland() {
  if (!QtHasWaylandPlugin())
    return Problem{"chybí podpora Waylandu pro Qt (balíček qt6-wayland)",
                   "no Qt Wayland platform plugin (package qt6-wayland)"};
  // A connection handed over by the compositor cannot be tried without using it up.
  if (!Env("WAYLAND_SOCKET").empty()) return std::nullopt;
  std::string display = Env("WAYLAND_DISPLAY");
  if (display.empty()) display = "wayland-0";  // as the Wayland library takes it
  std::string socketPath = display;
  if (display.front() != '/') {
    const std::string runtime = Env("XDG_RUNTIME_DIR");
    if (runtime.empty())
      return Problem{"není nastaveno XDG_RUNTIME_DIR pro Wayland „" + display + "“",
                     "XDG_RUNTIME_DIR is not set for Wayland display " + display};
    socketPath = runtime + "/" + display;
  }
  if (Connects(socketPath)) return std::nullopt;
  return Problem{"Wayland „" + display + "“ nepřijímá spojení",
                 "cannot connect to Wayland display " + socketPath};
}

// The problem of a platform Qt is asked for, or none for one that is not tried here.
std::optional<Problem> TryPlatform(std::string_view entry) {
  const std::string_view name = entry.substr(0, entry.find(':'));  // "name:options"
  if (name == "xcb") return TryX11();
  if (name.starts_with("wayland")) return TryWayland();
  return std::nullopt;
}

bool HasPlatformArgument(int argc, char** argv) {
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], "-platform") == 0 || std::strcmp(argv[i], "--platform") == 0)
      return true;
  return false;
}

void Add(Problem& all, const Problem& one) {
  all.cs += (all.cs.empty() ? "" : "; ") + one.cs;
  all.en += (all.en.empty() ? "" : "; ") + one.en;
}

}  // namespace

WindowSystem::WindowSystem(int argc, char** argv) : arguments_(argv, argv + argc) {
  std::string chosen;
  Problem problems;
  const std::string asked = Env("QT_QPA_PLATFORM");
  if (HasPlatformArgument(argc, argv)) {
    usable_ = true;
  } else if (!asked.empty()) {
    // The user's choice, maybe a list ("wayland;xcb"), of which Qt takes the first that starts.
    for (std::string_view rest = asked; !usable_ && !rest.empty();) {
      const std::string_view entry = rest.substr(0, rest.find(';'));
      rest.remove_prefix(std::min(rest.size(), entry.size() + 1));
      const auto problem = TryPlatform(entry);
      usable_ = !problem;
      if (problem) {
        const std::string name = "QT_QPA_PLATFORM=" + std::string(entry) + ": ";
        Add(problems, {name + problem->cs, name + problem->en});
      }
    }
  } else {
    // X11 first: on a Wayland desktop that is XWayland, where the launcher behaves as tested.
    const std::pair<const char*, bool> offered[] = {
        {"xcb", !Env("DISPLAY").empty()},
        {"wayland", !Env("WAYLAND_DISPLAY").empty() || !Env("WAYLAND_SOCKET").empty()}};
    for (const auto& [platform, given] : offered) {
      if (!given) continue;
      const auto problem = TryPlatform(platform);
      if (!problem) {
        chosen = platform;
        usable_ = true;
        break;
      }
      Add(problems, *problem);
    }
    if (problems.en.empty() && !usable_)
      problems = {"není nastaveno DISPLAY ani WAYLAND_DISPLAY",
                  "neither DISPLAY nor WAYLAND_DISPLAY is set"};
  }
  if (!usable_)
    log::Error("start", Utf8String("Chybí grafické prostředí (" + problems.cs +
                                   ") / no display: " + problems.en));
  if (!chosen.empty()) arguments_.insert(arguments_.begin() + 1, {"-platform", chosen});
  for (std::string& argument : arguments_) argv_.push_back(argument.data());
  argc_ = int(argv_.size());
  argv_.push_back(nullptr);
}

}  // namespace kv
