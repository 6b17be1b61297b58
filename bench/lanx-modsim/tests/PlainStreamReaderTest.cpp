// The yardstick must count right: whole runs, and losses by the counters.

#include <gtest/gtest.h>

#include "modsim/ModuleSimulator.h"
#include "modsim_bench/PlainStreamReader.h"

namespace {

TEST(PlainStreamReader, CountsPacketsAndLosses) {
  modsim::ModuleSimulator sim;
  ASSERT_EQ(sim.start(modsim::SimulatorConfig{}), modsim::SimStatus::Ok);
  modsim_bench::PlainReaderOptions options;
  options.basePort = sim.basePort();
  options.packets = 5000;
  options.timeoutMs = 30000;
  modsim_bench::PlainReaderResult clean = modsim_bench::readPlainStream(options);
  ASSERT_TRUE(clean.ok) << clean.error;
  EXPECT_EQ(clean.packets, 5000u);
  EXPECT_EQ(clean.lost, 0u);
  EXPECT_GT(clean.packetsPerSecond, 0.0);

  // The gap puts the counter 14 past the expected value, which makes 7 lost packets. The jump back
  // adds one to outOfOrder and nothing to lost, since the reader goes on from the lower counter.
  ASSERT_EQ(sim.injectCounterGap(7, 1000), modsim::SimStatus::Ok);
  ASSERT_EQ(sim.injectCounterJump(-10, 2000), modsim::SimStatus::Ok);
  const modsim_bench::PlainReaderResult lossy = modsim_bench::readPlainStream(options);
  ASSERT_TRUE(lossy.ok) << lossy.error;
  EXPECT_EQ(lossy.lost, 7u);
  EXPECT_EQ(lossy.outOfOrder, 1u);
}

// Starting and then stopping a simulator yields a port that was just in use and now has no module
// behind it. The port is read before stop(), and the short timeout bounds the test if the connect
// is not refused.
TEST(PlainStreamReader, ReportsAModuleThatIsNotThere) {
  modsim::ModuleSimulator sim;
  ASSERT_EQ(sim.start(modsim::SimulatorConfig{}), modsim::SimStatus::Ok);
  modsim_bench::PlainReaderOptions options;
  options.basePort = sim.basePort();
  options.timeoutMs = 3000;
  sim.stop();
  const modsim_bench::PlainReaderResult r = modsim_bench::readPlainStream(options);
  EXPECT_FALSE(r.ok);
  EXPECT_FALSE(r.error.empty());
}

} // namespace
