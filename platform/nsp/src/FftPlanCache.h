// Keeps one FFTW plan per transform kind, order and buffer alignment for the
// life of the process.
#ifndef NSP_FFT_PLAN_CACHE_H
#define NSP_FFT_PLAN_CACHE_H

#include <fftw3.h>

#include <map>
#include <mutex>
#include <tuple>

namespace nsp {

class FftPlanCache {
 public:
  enum class Kind { RealToCcs, CcsToReal };

  // The process-wide cache. It is never destroyed, so its plans stay valid
  // while other static objects are torn down.
  static FftPlanCache& Instance();

  // A plan of length 2^order that may be run (fftw_execute_dft_r2c / _c2r) on
  // arrays with the alignment of in and out. Null when FFTW cannot plan.
  // Planning is serialised here because the FFTW planner is not thread-safe;
  // running a plan on new arrays is, so callers need no lock.
  fftw_plan Get(Kind kind, int order, const void* in, const void* out);

  FftPlanCache(const FftPlanCache&) = delete;
  FftPlanCache& operator=(const FftPlanCache&) = delete;

 private:
  FftPlanCache() = default;
  static fftw_plan Make(Kind kind, int order, int inAlign, int outAlign);

  using Key = std::tuple<Kind, int, int, int>;
  std::mutex mutex_;
  std::map<Key, fftw_plan> plans_;
};

}  // namespace nsp

#endif
