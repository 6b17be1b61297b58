// Allocation and element-wise buffer operations.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "nsp/nsp.h"

namespace {

// Checks that the allocators return 16-byte aligned buffers, or null for lengths of zero or less,
// and that the buffer operations change just the elements they are given. Each case starts from a
// fresh copy of one shared constant vector, so results do not carry over between steps.
// Comparisons are exact, because the expected values come from the same single rounding as the
// code under test.
const std::vector<double> kSrc = {1.5, -2.0, 4.0, 0.25, 9.0};

TEST(NspAlloc, AlignedBuffersAndNullForEmpty) {
  double* d = nspdMalloc(1001);
  DCplx* z = nspzMalloc(513);
  ASSERT_NE(d, nullptr);
  ASSERT_NE(z, nullptr);
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(d) % 16, 0u);
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(z) % 16, 0u);
  d[1000] = 1.0;  // the whole length is usable (checked by the sanitizer build)
  z[512] = DCplx{1.0, 2.0};
  nspFree(d);
  nspFree(z);
  EXPECT_EQ(nspdMalloc(0), nullptr);
  EXPECT_EQ(nspdMalloc(-5), nullptr);
  EXPECT_EQ(nspzMalloc(0), nullptr);
  nspFree(nullptr);
}

TEST(NspBuffer, ElementWiseOperations) {
  std::vector<double> v = kSrc;
  nspdbSub1(0.5, v.data(), 5);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(v[i], kSrc[i] - 0.5);

  v = kSrc;
  nspdbMpy1(-3.0, v.data(), 5);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(v[i], kSrc[i] * -3.0);

  v = kSrc;
  const std::vector<double> w = {2.0, 0.5, -1.0, 4.0, 0.0};
  nspdbMpy2(w.data(), v.data(), 5);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(v[i], kSrc[i] * w[i]);

  std::vector<float> f = {1.0f, -2.5f, 3.0f};
  nspsbMpy1(2.0f, f.data(), 3);
  EXPECT_EQ(f, (std::vector<float>{2.0f, -5.0f, 6.0f}));

  // 1e-10 has no exact binary form, so its expected root comes from std::sqrt and not from a
  // literal.
  v = {4.0, 0.0, 2.25, 1e-10};
  nspdbSqrt1(v.data(), 4);
  EXPECT_EQ(v, (std::vector<double>{2.0, 0.0, 1.5, std::sqrt(1e-10)}));

  v = kSrc;
  nspdbSet(7.0, v.data(), 3);
  EXPECT_EQ(v, (std::vector<double>{7.0, 7.0, 7.0, 0.25, 9.0}));
  // Starting at index 1 with length 3 clears indexes 1 to 3; the 7.0 before and the 9.0 after must
  // survive.
  nspdbZero(v.data() + 1, 3);
  EXPECT_EQ(v, (std::vector<double>{7.0, 0.0, 0.0, 0.0, 9.0}));

  std::vector<DCplx> z = {{1, 2}, {3, 4}, {5, 6}};
  nspzbZero(z.data(), 2);
  EXPECT_EQ(z[0].re, 0.0);
  EXPECT_EQ(z[1].im, 0.0);
  EXPECT_EQ(z[2].re, 5.0);
}

TEST(NspBuffer, CopyHandlesOverlap) {
  std::vector<double> v = kSrc;
  std::vector<double> out(5, 0.0);
  nspdbCopy(v.data(), out.data(), 5);
  EXPECT_EQ(out, kSrc);
  // A plain ascending loop would read elements it had just overwritten and smear 1.5 over the
  // whole vector.
  nspdbCopy(v.data(), v.data() + 1, 4);  // shift right by one
  EXPECT_EQ(v, (std::vector<double>{1.5, 1.5, -2.0, 4.0, 0.25}));
}

TEST(NspBuffer, EmptyLengthsAndNullBuffersDoNothing) {
  std::vector<double> v = kSrc;
  std::vector<float> f = {1.0f};
  // A negative length must be stopped before nspdbCopy casts it to size_t, where -3 would become a
  // huge byte count.
  for (int n : {0, -3}) {
    nspdbCopy(kSrc.data(), v.data(), n);
    nspdbZero(v.data(), n);
    nspdbSet(1.0, v.data(), n);
    nspdbSub1(1.0, v.data(), n);
    nspdbMpy1(2.0, v.data(), n);
    nspdbMpy2(kSrc.data(), v.data(), n);
    nspdbSqrt1(v.data(), n);
    nspsbMpy1(2.0f, f.data(), n);
  }
  EXPECT_EQ(v, kSrc);
  EXPECT_EQ(f[0], 1.0f);
  nspdbCopy(nullptr, v.data(), 5);
  nspdbCopy(kSrc.data(), nullptr, 5);
  nspdbMpy2(nullptr, v.data(), 5);
  nspzbZero(nullptr, 5);
  nspzbPowerSpectr(nullptr, v.data(), 5);
  EXPECT_EQ(v, kSrc);
}

}  // namespace
