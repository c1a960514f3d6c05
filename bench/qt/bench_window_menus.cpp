// Rebuilding the main window's two connect menus (real Qt menus) from a long server list.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTemporaryDir>
#include <string>

#include "platform/gui/application.h"
#include "ui/Unit1.h"

namespace {

void BM_RebuildBothMenus(benchmark::State& state) {
  kv::TMain* main = kv::Main;
  main->Servers.clear();
  for (int i = 0; i < state.range(0); ++i)
    main->Servers.push_back({"Server " + std::to_string(i), "realm" + std::to_string(i) + ".example",
                             "C:\\Games\\WoW" + std::to_string(i) + "\\wow.exe"});
  for (auto _ : state) {
    main->BuildTrayMenu();
    main->BuildServersMenu();
    // Removed items are freed once control is back in the loop: count that too.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  state.counters["items"] = double(main->PopupMenu2->actions().size() + main->Servery1->actions().size());
}

BENCHMARK(BM_RebuildBothMenus)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QTemporaryDir home;  // no store of the user's is read or written
  qputenv("XDG_CONFIG_HOME", home.path().toUtf8());
  qputenv("XDG_CACHE_HOME", home.path().toUtf8());
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  QApplication app(argc, argv);
  new kv::TMain();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
