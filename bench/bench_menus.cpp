// Building both connect menus from a long server list.
#include <benchmark/benchmark.h>

#include <string>

#include "core/server_menus.h"

namespace {

// The index goes into all three fields, so no two entries are alike.
kv::TServerList Servers(int count) {
  kv::TServerList servers;
  for (int i = 0; i < count; ++i)
    servers.push_back({"Server " + std::to_string(i), "realm" + std::to_string(i) + ".example",
                       "C:\\Games\\WoW" + std::to_string(i) + "\\wow.exe"});
  return servers;
}

void BM_BuildTrayMenu(benchmark::State& state) {
  // Made before the timed loop, so only the menu building is measured. DoNotOptimize keeps the
  // compiler from dropping the unused result.
  const kv::TServerList servers = Servers(static_cast<int>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(kv::BuildTrayMenu(servers));
}

void BM_BuildServersMenu(benchmark::State& state) {
  const kv::TServerList servers = Servers(static_cast<int>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(kv::BuildServersMenu(servers));
}

// The argument becomes range(0). With the fixed items added, the tray menu has 1,007 items and the
// servers menu 1,002.
BENCHMARK(BM_BuildTrayMenu)->Arg(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BuildServersMenu)->Arg(1000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
