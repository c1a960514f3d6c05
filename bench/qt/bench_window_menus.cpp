// Rebuilding the main window's two connect menus (real Qt menus) from a long server list,
// beside filling two bare menus with as many items.
// Run: build/bench_window_menus --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QMenu>
#include <QTemporaryDir>
#include <string>

#include "platform/gui/application.h"
#include "ui/Unit1.h"

namespace {

// state.range(1): 0 rebuilds the same list; 1 takes the first server off and puts it back
// in turns, so every item below it changes each time (a save after a delete).
void BM_RebuildBothMenus(benchmark::State& state) {
  kv::TMain* main = kv::Main;
  main->Servers.clear();
  for (int i = 0; i < state.range(0); ++i)
    main->Servers.push_back({"Server " + std::to_string(i),
                             "realm" + std::to_string(i) + ".example",
                             "C:\\Games\\WoW" + std::to_string(i) + "\\wow.exe"});
  const kv::TServerList full = main->Servers;
  kv::TServerList shorter(full.begin() + 1, full.end());
  bool flip = false;
  for (auto _ : state) {
    if (state.range(1)) main->Servers = (flip = !flip) ? shorter : full;
    main->BuildTrayMenu();
    main->BuildServersMenu();
    // Removed items are freed once control is back in the loop: count that too.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  state.counters["items"] =
      double(main->PopupMenu2->actions().size() + main->Servery1->actions().size());
}

// The floor: two bare menus made and filled with as many items (captions only) and freed.
// The ratio of the two is what the window's own building adds.
void BM_FillTwoBareMenus(benchmark::State& state) {
  const int count = int(state.range(0));
  QStringList captions;
  for (int i = 0; i < count; ++i) captions << QString("Server %1").arg(i);
  double items = 0;
  for (auto _ : state) {
    QMenu tray, servers;
    for (QMenu* menu : {&tray, &servers})
      for (const QString& caption : captions) menu->addAction(caption);
    for (int i = 0; i < 7; ++i) tray.addAction(QString("Fixed %1").arg(i));
    for (int i = 0; i < 2; ++i) servers.addAction(QString("Fixed %1").arg(i));
    items = double(tray.actions().size() + servers.actions().size());
  }
  state.counters["items"] = items;
}

BENCHMARK(BM_RebuildBothMenus)->Args({1000, 0})->Args({1000, 1})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FillTwoBareMenus)->Arg(1000)->Unit(benchmark::kMillisecond);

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
