#include "FftPlanCache.h"

#include <cstddef>
#include <cstdint>

namespace nsp {
namespace {

// Bytes of slack so a scratch array can be placed at any alignment offset
// FFTW distinguishes (its SIMD alignment is at most 64 bytes).
constexpr std::size_t kAlignSlack = 64;

int AlignmentOf(const void* p) {
  return fftw_alignment_of(reinterpret_cast<double*>(const_cast<void*>(p)));
}

// Scratch array for planning, placed at the given alignment offset.
class PlanningArray {
 public:
  PlanningArray(std::size_t bytes, int offset)
      : base_(static_cast<char*>(fftw_malloc(bytes + kAlignSlack))), offset_(offset) {}
  ~PlanningArray() { fftw_free(base_); }
  PlanningArray(const PlanningArray&) = delete;
  PlanningArray& operator=(const PlanningArray&) = delete;
  bool ok() const { return base_ != nullptr; }
  template <typename T>
  T* as() const { return reinterpret_cast<T*>(base_ + offset_); }

 private:
  char* base_;
  int offset_;
};

}  // namespace

FftPlanCache& FftPlanCache::Instance() {
  static FftPlanCache* cache = new FftPlanCache;
  return *cache;
}

fftw_plan FftPlanCache::Get(Kind kind, int order, const void* in, const void* out) {
  const int inAlign = AlignmentOf(in);
  const int outAlign = AlignmentOf(out);
  const Key key{kind, order, inAlign, outAlign};
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = plans_.find(key);
  if (it != plans_.end()) return it->second;
  fftw_plan plan = Make(kind, order, inAlign, outAlign);
  if (plan != nullptr) plans_.emplace(key, plan);
  return plan;
}

fftw_plan FftPlanCache::Make(Kind kind, int order, int inAlign, int outAlign) {
  const int n = 1 << order;
  const std::size_t reals = static_cast<std::size_t>(n) * sizeof(double);
  const std::size_t complexes = (static_cast<std::size_t>(n) / 2 + 1) * sizeof(fftw_complex);
  // Estimated plans touch no data and take no time to make, so the first
  // transform of a new length does not stall the caller.
  if (kind == Kind::RealToCcs) {
    PlanningArray in(reals, inAlign);
    PlanningArray out(complexes, outAlign);
    if (!in.ok() || !out.ok()) return nullptr;
    return fftw_plan_dft_r2c_1d(n, in.as<double>(), out.as<fftw_complex>(), FFTW_ESTIMATE);
  }
  PlanningArray in(complexes, inAlign);
  PlanningArray out(reals, outAlign);
  if (!in.ok() || !out.ok()) return nullptr;
  // The caller's spectrum is const: ask for an algorithm that leaves it alone.
  return fftw_plan_dft_c2r_1d(n, in.as<fftw_complex>(), out.as<double>(),
                              FFTW_ESTIMATE | FFTW_PRESERVE_INPUT);
}

}  // namespace nsp
