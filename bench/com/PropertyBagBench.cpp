// Loading a property bag from its text form, by the number of values: the
// cost must grow with n, not n² (every value is looked up by name as it is
// read). Reports the fitted complexity.
#include <com/PropertyBag.h>

#include <benchmark/benchmark.h>

#include <string>

namespace {

std::string BagText(int64_t n) {
  com::PropertyBag bag;
  for (int64_t i = 0; i < n; ++i) bag.Write(L"Property" + std::to_wstring(i), com::Variant(static_cast<int32_t>(i)));
  return bag.ToText();
}

void BM_PropertyBagFromText(benchmark::State& state) {
  const std::string text = BagText(state.range(0));
  for (auto _ : state) {
    com::PropertyBag bag;
    if (!bag.FromText(text)) state.SkipWithError("the text did not load");
    benchmark::DoNotOptimize(bag.Size());
  }
  state.SetComplexityN(state.range(0));
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_PropertyBagFromText)->RangeMultiplier(4)->Range(10000, 160000)->Unit(benchmark::kMillisecond)
    ->UseRealTime()->Complexity();

}  // namespace

BENCHMARK_MAIN();
