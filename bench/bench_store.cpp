// The store's saves with 1,000 servers against one plain write + fsync + rename of the same
// bytes, each a ratio measured in this one run: the Settings save ("Uložit") unchanged and
// after deleting the first server, and the close-time save (list, program path, placement).
// A second ratio is against the same plain write with the folder's fsync, which the store's
// replacement also does.
// Run: build/bench/bench_store   (the store lives in a fresh folder under $TMPDIR)
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/constants.h"
#include "core/settings_store.h"
#include "platform/store/registry.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kServers = 1000;
constexpr int kRuns = 15;
const kv::AnsiString kProgram = "C:\\Games\\Kelvarra\\kelvarra-client";

kv::TServerList Servers() {
  kv::TServerList list;
  for (int i = 0; i < kServers; ++i) {
    const std::string n = std::to_string(i);
    list.push_back({"Realm " + n + " (PvP, x5)", "logon.realm-" + n + ".example.net",
                    "C:\\Games\\Realm " + n + "\\World of Warcraft\\wow.exe"});
  }
  return list;
}

kv::SettingsDialogValues Dialog() {
  kv::SettingsDialogValues v;
  v.GameFolder = "C:\\Games\\World of Warcraft\\";
  v.SkinFile = "C:\\Games\\Kelvarra\\skins\\zlato.skn";
  v.ShowSkins = true;
  v.StartWithWindows = false;  // the autostart entry would need a Wine prefix to map the path
  return v;
}

// What the dialog's save does: its values, then the list, stored together.
void SettingsSave(const kv::TServerList& servers) {
  kv::SaveDialogAndServerList(Dialog(), true, kProgram, servers);
}

// What the close does: the list, the program path, the placement.
void CloseSave(const kv::TServerList& servers, int run) {
  kv::StoreOnCloseWithServerList(servers, {100 + run % 2, 200, 600, 800, false}, kProgram);
}

// One plain replacement of a file by `bytes`; `syncFolder` adds the fsync of the folder that
// makes the rename itself durable, as every replacement of the launcher does.
void PlainWrite(const std::string& path, const std::string& bytes, bool syncFolder = false) {
  const std::string temp = path + ".plain";
  const int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0 || write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()) ||
      fsync(fd) != 0 || close(fd) != 0 || rename(temp.c_str(), path.c_str()) != 0)
    throw std::runtime_error("plain write failed");
  if (!syncFolder) return;
  const int folder = open(fs::path(path).parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder < 0 || fsync(folder) != 0 || close(folder) != 0)
    throw std::runtime_error("folder sync failed");
}

std::string ReadAll(const fs::path& path) {
  std::string bytes(fs::file_size(path), '\0');
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0 || read(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
    throw std::runtime_error("cannot read " + path.string());
  close(fd);
  return bytes;
}

struct Times {
  double ms;
  double plainMs;
  double syncedMs;  // plain with the folder's fsync
};

double Median(std::vector<double> ms) {
  std::sort(ms.begin(), ms.end());
  return ms[ms.size() / 2];
}

// Medians of `timed` (each run after `prepare`, not timed) and of the plain writes, run in
// turns so that all meet the same disk.
Times Medians(const std::function<void(int)>& prepare, const std::function<void(int)>& timed,
              const std::function<void(bool)>& plain) {
  std::vector<double> ms, plainMs, syncedMs;
  const auto time = [](std::vector<double>& into, const std::function<void()>& f) {
    const auto start = Clock::now();
    f();
    into.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
  };
  for (int run = 0; run < kRuns; ++run) {
    prepare(run);
    time(ms, [&] { timed(run); });
    time(plainMs, [&] { plain(false); });
    time(syncedMs, [&] { plain(true); });
  }
  return {Median(ms), Median(plainMs), Median(syncedMs)};
}

}  // namespace

int main() {
  std::string pattern = (fs::temp_directory_path() / "kvbench-store-XXXXXX").string();
  if (!mkdtemp(pattern.data())) return 1;
  const fs::path root = pattern;
  setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
  setenv("XDG_STATE_HOME", (root / "state").c_str(), 1);
  const fs::path store = root / "config" / "kelvarra-client" / "user.reg";

  const kv::TServerList servers = Servers();
  kv::TServerList shifted(servers.begin() + 1, servers.end());
  SettingsSave(servers);
  CloseSave(servers, 0);
  const std::string full = ReadAll(store);

  // The launcher reads its store before a save (the dialog's activation): a warm copy.
  const auto restore = [&](const std::string& bytes) {
    PlainWrite(store.string(), bytes);
    kv::TRegistry reg(kv::KEY_READ);
    reg.OpenKey(kv::SettingsRoot(), false);
  };
  struct Row {
    const char* name;
    Times t;
    std::size_t bytes;
  };
  std::vector<Row> rows;
  const auto measure = [&](const char* name, const std::function<void(int)>& timed) {
    restore(full);
    timed(0);
    const std::string after = ReadAll(store);
    const Times t = Medians(
        [&](int) { restore(full); }, timed,
        [&](bool syncFolder) { PlainWrite((root / "plain.reg").string(), after, syncFolder); });
    rows.push_back({name, t, after.size()});
  };
  measure("Ulozit, nothing changed", [&](int) { SettingsSave(servers); });
  measure("Ulozit after deleting the first server", [&](int) { SettingsSave(shifted); });
  measure("close-time save (list, path, placement)", [&](int run) { CloseSave(servers, run + 1); });

  std::printf("%-40s %8s %8s %7s %10s %7s %8s\n", "save (1,000 servers)", "store ms", "plain ms",
              "ratio", "+folder ms", "ratio", "bytes");
  for (const Row& r : rows)
    std::printf("%-40s %8.2f %8.2f %6.2fx %10.2f %6.2fx %8zu\n", r.name, r.t.ms, r.t.plainMs,
                r.t.ms / r.t.plainMs, r.t.syncedMs, r.t.ms / r.t.syncedMs, r.bytes);
  fs::remove_all(root);
  return 0;
}
