#include "game/realmlist_check.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>

#include "core/constants.h"
#include "game/realmlist.h"
#include "platform/errors.h"
#include "platform/files/files.h"
#include "platform/paths.h"

namespace kv {

namespace {

// Deliberate: 4097-byte blocks, not 4096, pinned by
// RealmlistCheck.BlocksOfAtMost4097BytesMoveTheBarOnFromWhereItWas
constexpr std::size_t CopyBlockSize = 4097;

bool copyRunning = false;

// Marks a template copy as running for its lifetime. Window messages are processed between
// blocks, so a command arriving then must not write the same files.
class CopyRunningMark {
 public:
  CopyRunningMark() {
    if (copyRunning) throw Exception(RealmlistBusyText());
    copyRunning = true;
  }
  ~CopyRunningMark() { copyRunning = false; }
  CopyRunningMark(const CopyRunningMark&) = delete;
  CopyRunningMark& operator=(const CopyRunningMark&) = delete;
};

// The progress bar holds int; larger files saturate rather than wrap.
int ProgressValue(std::uint64_t value) {
  return static_cast<int>(std::min<std::uint64_t>(value, INT_MAX));
}

AnsiString ReadErrorStatus(const IoError& error) {
  switch (error.ErrorCode()) {
    case 2: return A("Soubor nenalezen!");
    case 103: return A("Soubor neotevřen!");
    default: return A("Chyba při práci se souborem: ") + error.Message();
  }
}

}  // namespace

bool RealmlistCopyRunning() { return copyRunning; }

AnsiString RealmlistBusyText() {
  return A("Realmlist se právě přepisuje, zkuste to znovu po dokončení.");
}

void CopyFileWithProgress(const WinPath& source, const WinPath& destination,
                          MainWindowPort& window) {
  CopyRunningMark running;
  InFile in(source);  // a missing source fails before the destination is touched
  OutFile out(destination);
  std::uint64_t remaining = in.Size();

  // Deliberate: the position is not reset, it moves on from where the bar stood, pinned by
  // RealmlistCheck.BlocksOfAtMost4097BytesMoveTheBarOnFromWhereItWas
  window.SetProgressMin(0);
  window.SetProgressMax(ProgressValue(remaining));

  std::array<char, CopyBlockSize> buffer;
  while (remaining > 0) {
    const std::size_t n = in.Read(buffer.data(), buffer.size());
    // The source shrank since its size was taken: end here and report it, so the
    // destination keeps its former content instead of a cut copy.
    if (n == 0) throw IoError(100, ToHostPath(source).str() + " ended before the size it had");
    remaining -= std::min<std::uint64_t>(n, remaining);
    out.Write(buffer.data(), n);
    // The range starts at 0, so the bar's position is never negative here.
    const auto position = static_cast<std::uint64_t>(std::max(window.ProgressPosition(), 0));
    window.SetProgressPosition(ProgressValue(position + n));
    window.ProcessMessages();
  }
  out.Commit();
}

void CheckRealmlist(const LauncherState& state, MainWindowPort& window) {
  if (RealmlistCopyRunning()) {
    window.SetStatus(RealmlistBusyText());
    return;
  }

  AnsiString lastLine;
  try {
    TextReader reader(WinPath(state.GameFolder) / "realmlist.wtf");
    while (!reader.AtEnd()) lastLine = reader.ReadLine();
  } catch (const IoError& error) {
    // The line read before the error still counts.
    window.SetStatus(ReadErrorStatus(error));
  }

  if (lastLine == RealmlistLine(ProjectHost)) {
    window.SetStatus(A("Je nastaven na server Kelvarra"));
    return;
  }
  if (window.Confirm(A("Není nastaven na server Kelvarra, chcete tak učinit?"))) {
    const WinPath gameFolder(state.GameFolder);
    CopyFileWithProgress(WinPath(RealmlistTemplate), gameFolder / "realmlist.wtf", window);
    CopyFileWithProgress(WinPath(RealmlistTemplate), gameFolder / "WoW473519.wtf", window);
    window.SetStatus(A("Realmlist byl přepsán na server Kelvarra."));
  } else {
    window.SetStatus(A("Realmlist je nastaven na: ") + lastLine);
  }
}

}  // namespace kv
