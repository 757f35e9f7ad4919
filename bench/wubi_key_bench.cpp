// Per-key latency of Wubi typing through the C interface on real-size
// tables, and the cost and memory of building an engine.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "bench_data.h"
#include "engine/core.h"
#include "engine/lexicon_image.h"
#include "interface/wubi_pinyin.h"

namespace {

quvo_bench::DataDir& data() {
  static quvo_bench::DataDir d;
  return d;
}

constexpr uint32_t kPageDown = 0xff56;

// One realistic session: codes of 1 to 4 letters, sometimes a page down,
// committed by space or by a digit.
std::vector<uint32_t> session_keys() {
  std::vector<uint32_t> keys;
  const auto& codes = data().codes();
  for (size_t i = 0; i < codes.size() && i < 4000; ++i) {
    const size_t len = 1 + i % 4;
    for (size_t k = 0; k < len; ++k) keys.push_back(static_cast<unsigned char>(codes[i][k]));
    if (i % 7 == 0) keys.push_back(kPageDown);
    keys.push_back(i % 3 == 0 ? '2' : ' ');
  }
  return keys;
}

void report(benchmark::State& state, const std::string& prefix, std::vector<double> us) {
  if (us.empty()) return;
  std::sort(us.begin(), us.end());
  state.counters[prefix + "median_us"] = us[us.size() / 2];
  state.counters[prefix + "p99_us"] = us[us.size() * 99 / 100];
  state.counters[prefix + "max_us"] = us.back();
}

// CPU time of this thread in microseconds: a busy machine does not add the
// time other processes had the processor.
double thread_cpu_us() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) * 1e6 + static_cast<double>(ts.tv_nsec) / 1e3;
}

// A user with some history: 500 learned texts, so frequency saves follow
// the periodic rule (every 20 commits or 5 seconds) rather than the rule
// for a new user's small store (every commit).
void seed_history(const std::string& dir) {
  std::ofstream out(dir + "/user.freq");
  const auto& codes = data().codes();
  for (size_t i = 0; i < 500; ++i)
    out << "史" << i << (i < codes.size() ? codes[i] : "") << "\t3\n";
}

// Typing through the engine as the addon starts it (its compiled image in
// the directory, the word data installed before timing), for a user with
// some history (/heavy:0) or with years of it (/heavy:1: 200,000 learned
// texts, 100,000 learned phrases, 50,000 added words). The times are CPU
// times of the key (the periodic save only hands the changes to the writer
// thread); commit keys are reported apart too.
void BM_WubiKeys(benchmark::State& state) {
  const bool heavy = state.range(0) != 0;
  quvo_bench::DataDir dir;
  if (heavy)
    quvo_bench::add_heavy_user(dir.path());
  else
    seed_history(dir.path());
  wubi_pinyin::engine::rebuild_image(dir.path());
  auto engine = wubi_pinyin::engine::Core::new_background(dir.path());
  engine->wait_pinyin_ready();
  const std::vector<uint32_t> keys = session_keys();
  std::vector<double> us, commit_us, other_us, wall_us;
  size_t i = 0;
  for (auto _ : state) {
    const auto w0 = std::chrono::steady_clock::now();
    const double c0 = thread_cpu_us();
    auto r = engine->key_event(keys[i]);
    const double d = thread_cpu_us() - c0;
    const auto w1 = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(r);
    us.push_back(d);
    wall_us.push_back(std::chrono::duration<double, std::micro>(w1 - w0).count());
    (keys[i] == ' ' || keys[i] == '2' ? commit_us : other_us).push_back(d);
    state.SetIterationTime(std::chrono::duration<double>(w1 - w0).count());
    i = (i + 1) % keys.size();
  }
  report(state, "", us);
  report(state, "commit_", commit_us);
  report(state, "other_", other_us);
  report(state, "wall_", wall_us);
}
BENCHMARK(BM_WubiKeys)
    ->ArgName("heavy")
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Iterations(40000)
    ->Unit(benchmark::kMicrosecond);

void BM_CreateEngine(benchmark::State& state) {
  const std::string dir = data().path();
  for (auto _ : state) {
    WPEngine* e = wp_create_engine(dir.c_str());
    state.PauseTiming();
    wp_destroy_engine(e);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_CreateEngine)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_EngineMemory(benchmark::State& state) {
  const std::string dir = data().path();
  for (auto _ : state) {
    const size_t before = quvo_bench::resident_bytes();
    auto core = wubi_pinyin::engine::Core::new_background(dir);
    const size_t constructed = quvo_bench::resident_bytes();
    const auto t0 = std::chrono::steady_clock::now();
    core->wait_pinyin_ready();
    const auto t1 = std::chrono::steady_clock::now();
    state.counters["rss_after_create_MiB"] = double(constructed - before) / (1 << 20);
    state.counters["rss_full_MiB"] = double(quvo_bench::resident_bytes() - before) / (1 << 20);
    state.counters["rss_process_MiB"] = double(quvo_bench::resident_bytes()) / (1 << 20);
    state.counters["pinyin_ready_ms"] = std::chrono::duration<double, std::milli>(t1 - t0).count();
  }
}
BENCHMARK(BM_EngineMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
