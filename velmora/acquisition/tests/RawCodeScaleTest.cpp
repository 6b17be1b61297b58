/*
 * Checks that raw 16-bit codes become screen fractions by a division by 65536, negated for an
 * inverted channel: 16384 gives 0.25.
 */
#include <gtest/gtest.h>

#include "acquisition/RawCodeScale.h"

namespace velmora {
namespace {

TEST(RawCodeScale, CodeRangeSpansOneScreenHeightSignedByInversion) {
  EXPECT_EQ(ChannelScale(0, false), 1.0);
  EXPECT_EQ(ChannelScale(0, true), 1.0);  // the math channel is never scaled
  // Powers of two divide exactly, so plain equality holds.
  for (int ch : {1, 2}) {
    EXPECT_EQ(ScaleCode(-32768, ChannelScale(ch, false)), -0.5);
    EXPECT_EQ(ScaleCode(16384, ChannelScale(ch, false)), 0.25);
    EXPECT_EQ(ScaleCode(16384, ChannelScale(ch, true)), -0.25);
    EXPECT_EQ(ScaleCode(-32768, ChannelScale(ch, true)), 0.5);
  }
}

}  // namespace
}  // namespace velmora
