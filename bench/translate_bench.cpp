// What collecting warnings costs the conversion of a large ringtone in the
// usual form: ConvertRingtone in memory, with and without warnings, so
// that neither reading nor writing files blurs the difference.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "ringtone/ringtone.h"

namespace {

// About `size` bytes of notes as the benchmark's large ringtones hold them.
std::vector<uint8_t> Ringtone(size_t size) {
  const std::string unit = "8c#.6,4p,16e,a,2g#5,32f,b.,1p,c8,d#,";
  std::string text = "Benchmark:d=4,o=5,b=140:";
  while (text.size() < size)
    text += unit;
  text += "\r\n";
  return std::vector<uint8_t>(text.begin(), text.end());
}

void Convert(benchmark::State& state, bool collect) {
  const std::vector<uint8_t> text = Ringtone(8 << 20);
  for (auto _ : state) {
    Conversion conversion = ConvertRingtone(text.data(), text.size(),
                                            ConvertOptions{collect, false});
    if (!conversion.ok || !conversion.warnings.empty())
      state.SkipWithError("the ringtone did not convert cleanly");
    benchmark::DoNotOptimize(conversion.track.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(text.size()));
}

void ConvertWithoutWarnings(benchmark::State& state) {
  Convert(state, false);
}
void ConvertCollectingWarnings(benchmark::State& state) {
  Convert(state, true);
}

BENCHMARK(ConvertWithoutWarnings)->Unit(benchmark::kMillisecond);
BENCHMARK(ConvertCollectingWarnings)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
