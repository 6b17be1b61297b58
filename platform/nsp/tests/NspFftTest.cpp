// The transforms against a plain DFT on seeded random input.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdint>
#include <random>
#include <thread>
#include <vector>

#include "nsp/nsp.h"

namespace {

using Cplx = std::complex<long double>;
// The reference sums run in long double, so where that type is wider than double their own
// rounding stays well below the tolerances.
constexpr long double kPi = 3.141592653589793238462643383279502884L;

// A fixed seed repeats the same values in each run, so a failure can be reproduced. Samples lie in
// [-1, 1), which lets the tests use absolute tolerances.
std::vector<double> RandomReals(int n, unsigned seed) {
  std::mt19937 gen(seed);
  std::uniform_real_distribution<double> dist(-1.0, 1.0);
  std::vector<double> v(n);
  for (double& x : v) x = dist(gen);
  return v;
}

// sign = -1 forward, +1 inverse; scale applied to every term.
std::vector<Cplx> PlainRealDft(const std::vector<double>& x, int sign, long double scale) {
  const int n = static_cast<int>(x.size());
  // Bins above n/2 are conjugates of the lower ones for real input, so only n/2 + 1 are computed:
  // 5 for n = 8, 1 for n = 1.
  std::vector<Cplx> out(n / 2 + 1);
  for (int k = 0; k <= n / 2; ++k) {
    Cplx sum = 0;
    for (int t = 0; t < n; ++t) {
      // Reduce k*t mod n first so the angle stays small and exact.
      const long double angle = sign * 2 * kPi * ((static_cast<long long>(k) * t) % n) / n;
      sum += static_cast<long double>(x[t]) * Cplx(std::cos(angle), std::sin(angle));
    }
    out[k] = sum * scale;
  }
  return out;
}

// Real sum over the full conjugate-symmetric extension of the packed spectrum.
std::vector<long double> PlainCcsDft(const std::vector<DCplx>& packed, int n, int sign, long double scale) {
  std::vector<Cplx> full(n);
  for (int k = 0; k <= n / 2; ++k) full[k] = Cplx(packed[k].re, packed[k].im);
  // Bin 0 is its own conjugate partner and must be real for the output to be real. Clearing it
  // here matches a transform that ignores the junk RandomPacked puts there.
  full[0].imag(0);
  // Bin n/2 is also its own partner, but only for even n. With n = 1, n/2 is bin 0, which is
  // already cleared.
  if (n % 2 == 0) full[n / 2].imag(0);
  // Rebuilds the upper half by symmetry: for n = 8, bins 5, 6 and 7 become the conjugates of bins
  // 3, 2 and 1.
  for (int k = n / 2 + 1; k < n; ++k) full[k] = std::conj(full[n - k]);
  std::vector<long double> out(n);
  for (int t = 0; t < n; ++t) {
    Cplx sum = 0;
    for (int k = 0; k < n; ++k) {
      const long double angle = sign * 2 * kPi * ((static_cast<long long>(k) * t) % n) / n;
      sum += full[k] * Cplx(std::cos(angle), std::sin(angle));
    }
    // The imaginary parts of paired bins cancel, so the part dropped here is only rounding
    // residue.
    out[t] = sum.real() * scale;
  }
  return out;
}

// Random packed spectrum, with junk in the imaginary parts the transform must ignore.
std::vector<DCplx> RandomPacked(int n, unsigned seed) {
  // Two reals per packed bin: n = 8 needs 10 values for 5 bins.
  std::vector<double> r = RandomReals(2 * (n / 2 + 1), seed);
  std::vector<DCplx> z(n / 2 + 1);
  for (size_t k = 0; k < z.size(); ++k) z[k] = DCplx{r[2 * k], r[2 * k + 1]};
  return z;
}

// The parameter is the order, so the transform length is 2 to that power.
class RealFftOrders : public ::testing::TestWithParam<int> {};

TEST_P(RealFftOrders, ForwardAndInverseMatchPlainDft) {
  const int order = GetParam();
  const int n = 1 << order;
  const std::vector<double> x = RandomReals(n, 100 + order);
  const std::vector<double> xCopy = x;
  // The allowed error grows with the length, since each output sums n terms: about 1e-9 at order
  // 10.
  const double tol = 1e-12 * n;
  for (int flags : {NSP_FORW, NSP_INV}) {
    SCOPED_TRACE(flags);
    // The huge fill value makes a bin that the transform failed to write show up as a mismatch.
    std::vector<DCplx> out(n / 2 + 1, DCplx{1e300, 1e300});
    ASSERT_EQ(nspdRealFftNip(x.data(), out.data(), order, flags), NSP_OK);
    // The scaling convention under test: the forward sum is unscaled and the inverse carries the
    // whole 1/N.
    const auto ref = flags == NSP_FORW ? PlainRealDft(x, -1, 1) : PlainRealDft(x, +1, 1.0L / n);
    for (int k = 0; k <= n / 2; ++k) {
      EXPECT_NEAR(out[k].re, static_cast<double>(ref[k].real()), tol) << "bin " << k;
      EXPECT_NEAR(out[k].im, static_cast<double>(ref[k].imag()), tol) << "bin " << k;
    }
  }
  EXPECT_EQ(x, xCopy);  // not in place: the input is kept
}

// NSP_NOSCALE leaves out exactly the 1/N of the inverse.
TEST_P(RealFftOrders, NoScaleInverseIsTheUnscaledSum) {
  const int order = GetParam();
  const int n = 1 << order;
  const std::vector<DCplx> z = RandomPacked(n, 300 + order);
  std::vector<double> out(n, 1e300);
  // NSP_NOSCALE is combined with a direction by OR; on its own it would be refused as a bad
  // argument.
  ASSERT_EQ(nspdCcsFftNip(z.data(), out.data(), order, NSP_INV | NSP_NOSCALE), NSP_OK);
  const auto ref = PlainCcsDft(z, n, +1, 1);
  for (int t = 0; t < n; ++t) EXPECT_NEAR(out[t], static_cast<double>(ref[t]), 1e-12 * n) << t;
  const std::vector<double> x = RandomReals(n, 400 + order);
  std::vector<DCplx> packed(n / 2 + 1);
  // The real-to-packed direction has its own scaling code, in which the inverse is the conjugated
  // forward result, so it is checked separately with the same flags.
  ASSERT_EQ(nspdRealFftNip(x.data(), packed.data(), order, NSP_INV | NSP_NOSCALE), NSP_OK);
  const auto refPacked = PlainRealDft(x, +1, 1);
  for (size_t k = 0; k < packed.size(); ++k) {
    EXPECT_NEAR(packed[k].re, static_cast<double>(refPacked[k].real()), 1e-12 * n) << k;
    EXPECT_NEAR(packed[k].im, static_cast<double>(refPacked[k].imag()), 1e-12 * n) << k;
  }
}

TEST_P(RealFftOrders, CcsInverseAndForwardMatchPlainDft) {
  const int order = GetParam();
  const int n = 1 << order;
  const std::vector<DCplx> z = RandomPacked(n, 200 + order);
  const double tol = 1e-12 * n;
  for (int flags : {NSP_FORW, NSP_INV}) {
    SCOPED_TRACE(flags);
    // A fresh copy for each direction keeps z as the untouched original for the comparison below.
    // FFTW's complex-to-real transforms may destroy their input unless planned to preserve it.
    std::vector<DCplx> src = z;
    std::vector<double> out(n, 1e300);
    ASSERT_EQ(nspdCcsFftNip(src.data(), out.data(), order, flags), NSP_OK);
    const auto ref = flags == NSP_FORW ? PlainCcsDft(z, n, -1, 1) : PlainCcsDft(z, n, +1, 1.0L / n);
    for (int t = 0; t < n; ++t) EXPECT_NEAR(out[t], static_cast<double>(ref[t]), tol) << "point " << t;
    for (size_t k = 0; k < z.size(); ++k) {  // the const source is left as it was
      EXPECT_EQ(src[k].re, z[k].re);
      EXPECT_EQ(src[k].im, z[k].im);
    }
  }
}

// Order 0 is the one-point transform, where bin 0 and bin n/2 coincide, and order 1 has no bins
// between those two. The plain DFT costs about n * n / 2 steps, roughly half a million at order
// 10, so much larger orders would be slow here.
INSTANTIATE_TEST_SUITE_P(Orders, RealFftOrders, ::testing::Values(0, 1, 2, 3, 4, 5, 7, 10));

// At 65536 points the quadratic reference is impractical, so the input itself serves as the
// reference. The unscaled forward and the 1/N inverse must cancel exactly in scale; an extra or
// absent factor of N would show at once.
TEST(RealFft, LargeRoundTripGivesInputBack) {
  const int order = 16;
  const int n = 1 << order;
  const std::vector<double> x = RandomReals(n, 7);
  DCplx* spectrum = nspzMalloc(n / 2 + 1);
  double* back = nspdMalloc(n);
  ASSERT_NE(spectrum, nullptr);
  ASSERT_NE(back, nullptr);
  ASSERT_EQ(nspdRealFftNip(x.data(), spectrum, order, NSP_FORW), NSP_OK);
  ASSERT_EQ(nspdCcsFftNip(spectrum, back, order, NSP_INV), NSP_OK);
  double worst = 0;
  for (int i = 0; i < n; ++i) worst = std::max(worst, std::fabs(back[i] - x[i]));
  EXPECT_LT(worst, 1e-13);
  nspFree(spectrum);
  nspFree(back);
}

TEST(RealFft, SineLandsInItsBinWithHalfTheLengthTimesAmplitude) {
  const int order = 9;
  const int n = 1 << order;
  std::vector<double> x(n);
  // Seventeen whole cycles fit in the 512 samples, so nothing leaks into neighbouring bins.
  for (int i = 0; i < n; ++i) x[i] = 0.75 * std::cos(2 * M_PI * 17 * i / n);
  std::vector<DCplx> out(n / 2 + 1);
  ASSERT_EQ(nspdRealFftNip(x.data(), out.data(), order, NSP_FORW), NSP_OK);
  std::vector<double> power(out.size());
  nspzbPowerSpectr(out.data(), power.data(), static_cast<int>(out.size()));
  for (size_t k = 0; k < out.size(); ++k) {
    // A real wave splits its amplitude between bins 17 and 495, and only the first is in the
    // packed half: 0.75 * 512 / 2 = 192.
    const double expected = k == 17 ? 0.75 * n / 2 : 0.0;
    EXPECT_NEAR(std::sqrt(power[k]), expected, 1e-9) << "bin " << k;
  }
}

// Buffers one double off the allocator's alignment get plans of their own; the
// results must not depend on it, and nothing past the ends may be written.
TEST(RealFft, MisalignedBuffersGiveTheSameResultAndStayInBounds) {
  const int order = 8;
  const int n = 1 << order;
  const int m = n / 2 + 1;
  const std::vector<double> x = RandomReals(n, 11);
  std::vector<DCplx> aligned(m);
  ASSERT_EQ(nspdRealFftNip(x.data(), aligned.data(), order, NSP_FORW), NSP_OK);

  const double guard = -12345.0;
  // One guard sits before the n values and two after them. With n = 256 the data fills indexes 1
  // to 256, and index 257 is the first guard past the end.
  std::vector<double> realStore(n + 3, guard);
  double* real = realStore.data() + 1;  // 8 bytes off
  std::copy(x.begin(), x.end(), real);
  // The 129 complex bins take 258 doubles, at indexes 1 to 258, so index 2 * m + 1 = 259 is the
  // first one that must stay untouched.
  std::vector<double> cplxStore(2 * m + 3, guard);
  DCplx* packed = reinterpret_cast<DCplx*>(cplxStore.data() + 1);
  ASSERT_EQ(nspdRealFftNip(real, packed, order, NSP_FORW), NSP_OK);
  for (int k = 0; k < m; ++k) {
    // Another plan (scalar instead of vector code) may round differently.
    EXPECT_NEAR(packed[k].re, aligned[k].re, 1e-12);
    EXPECT_NEAR(packed[k].im, aligned[k].im, 1e-12);
  }
  EXPECT_EQ(cplxStore.front(), guard);
  EXPECT_EQ(cplxStore[2 * m + 1], guard);

  // Wiping the old input ensures the values compared below were written by the inverse and are not
  // left over from the forward call.
  std::fill(realStore.begin(), realStore.end(), guard);
  ASSERT_EQ(nspdCcsFftNip(packed, real, order, NSP_INV), NSP_OK);
  for (int i = 0; i < n; ++i) EXPECT_NEAR(real[i], x[i], 1e-13);
  EXPECT_EQ(realStore.front(), guard);
  EXPECT_EQ(realStore[n + 1], guard);
}

TEST(RealFft, BadArgumentsAreRefusedAndWriteNothing) {
  // The sizes fit order 4, 16 reals and 16 / 2 + 1 = 9 bins, so in each case below only the named
  // argument is wrong.
  std::vector<double> real(16, 3.0);
  std::vector<DCplx> packed(9, DCplx{5.0, 5.0});
  struct Case {
    const char* what;
    int order;
    int flags;
  };
  // Once NSP_NOSCALE is masked off, the flags must equal exactly one direction; none, both or an
  // extra bit all fail that comparison.
  const Case cases[] = {{"negative order", -1, NSP_FORW},
                        {"order too large", NSP_MAX_ORDER + 1, NSP_FORW},
                        {"no direction", 4, 0},
                        {"both directions", 4, NSP_FORW | NSP_INV},
                        {"unknown flag", 4, 16}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(nspdRealFftNip(real.data(), packed.data(), c.order, c.flags), NSP_ERR_ARG);
    EXPECT_EQ(nspdCcsFftNip(packed.data(), real.data(), c.order, c.flags), NSP_ERR_ARG);
  }
  EXPECT_EQ(nspdRealFftNip(nullptr, packed.data(), 4, NSP_FORW), NSP_ERR_ARG);
  EXPECT_EQ(nspdRealFftNip(real.data(), nullptr, 4, NSP_FORW), NSP_ERR_ARG);
  EXPECT_EQ(nspdCcsFftNip(nullptr, real.data(), 4, NSP_INV), NSP_ERR_ARG);
  EXPECT_EQ(nspdCcsFftNip(packed.data(), nullptr, 4, NSP_INV), NSP_ERR_ARG);
  for (double v : real) EXPECT_EQ(v, 3.0);
  for (const DCplx& z : packed) EXPECT_EQ(z.re, 5.0);

  // In place is not supported: the packed output would overrun its input.
  std::vector<double> shared(32, 1.0);
  // The 16 reals cover doubles 0 to 15 and the 9 bins cover 8 to 25, so they share doubles 8 to
  // 15.
  EXPECT_EQ(nspdRealFftNip(shared.data(), reinterpret_cast<DCplx*>(shared.data() + 8), 4, NSP_FORW),
            NSP_ERR_ARG);
  // The packed input ends at double 17 and the output starts there: a single shared element is
  // enough for a refusal.
  EXPECT_EQ(nspdCcsFftNip(reinterpret_cast<DCplx*>(shared.data()), shared.data() + 17, 4, NSP_INV),
            NSP_ERR_ARG);
  for (double v : shared) EXPECT_EQ(v, 1.0);
  EXPECT_STREQ(nspStatusText(NSP_ERR_ARG), "bad argument");
  EXPECT_STREQ(nspStatusText(NSP_OK), "ok");
}

// Plans are made on first use from whichever thread gets there first.
TEST(RealFft, ConcurrentFirstUseFromManyThreads) {
  // No other test here uses orders 6, 11, 12 and 13, so on a first run their plans are still
  // unmade when the threads start.
  const int orders[] = {6, 9, 11, 12, 13};
  std::vector<std::vector<double>> inputs;
  for (int order : orders) inputs.push_back(RandomReals(1 << order, 300 + order));
  // Each thread writes only its own element, so the counters need neither a lock nor atomics.
  std::vector<int> failures(8, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    // t is captured by value because the loop changes it while the thread runs; the vectors
    // captured by reference outlive the threads thanks to the join below.
    threads.emplace_back([&, t] {
      for (int round = 0; round < 20; ++round) {
        for (size_t o = 0; o < std::size(orders); ++o) {
          // Rotating by t makes threads start on different orders: thread 3 goes 12, 13, 6, 9, 11.
          // With eight threads and five orders, threads 0 and 5 still start on the same one and
          // compete for its plan.
          const int order = orders[(o + t) % std::size(orders)];
          const std::vector<double>& x = inputs[(o + t) % std::size(orders)];
          const int n = 1 << order;
          std::vector<DCplx> z(n / 2 + 1);
          std::vector<double> back(n);
          if (nspdRealFftNip(x.data(), z.data(), order, NSP_FORW) != NSP_OK ||
              nspdCcsFftNip(z.data(), back.data(), order, NSP_INV) != NSP_OK) {
            ++failures[t];
            continue;
          }
          for (int i = 0; i < n; ++i)
            if (std::fabs(back[i] - x[i]) > 1e-12) {
              // Stopping at the first bad sample counts a failed round trip once, not once per
              // sample.
              ++failures[t];
              break;
            }
        }
      }
    });
  }
  // The counters may be read only after the joins, which also make the threads' writes visible
  // here.
  for (auto& th : threads) th.join();
  for (int t = 0; t < 8; ++t) EXPECT_EQ(failures[t], 0) << "thread " << t;
}

TEST(PowerSpectrum, IsSquaredMagnitude) {
  const std::vector<DCplx> z = {{3, 4}, {-1, 0}, {0, -2}, {0.5, 0.25}};
  std::vector<double> p(4, -1);
  // Passing 3 for a four-element vector leaves the last slot at its initial -1, which shows that
  // the length is respected.
  nspzbPowerSpectr(z.data(), p.data(), 3);
  EXPECT_EQ(p[0], 25.0);
  EXPECT_EQ(p[1], 1.0);
  EXPECT_EQ(p[2], 4.0);
  EXPECT_EQ(p[3], -1.0);  // only n values
}

}  // namespace
