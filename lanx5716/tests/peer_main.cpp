// lanx_test_peer: a process that loads the driver and runs the commands it
// reads from stdin, one per line, printing "= <result>" for each, and
// "& <id> <result>" when a command started with "async <id> ..." ends.
// LANX_TEST_LINK=instant makes its owner role use the test link.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "device_server.h"
#include "driver.h"
#include "instant_link.h"
#include "lanx5716/lanx5716.h"

namespace {

// main splits each input line at white space and hands the words to Run, which picks a branch by
// the first word, makes one driver call or a short series, and returns the result as text for
// Print. Plain commands run on the main thread one after another, so their answers keep the input
// order. Async ones get a thread each and may answer at any point in between. Both kinds work on
// the same driver instance, and ringhash reads the view that an earlier mapadc of the same device
// stored.
std::mutex g_out;
// Entries have no lock: when mapadc is sent as async, wait for its answer before sending ringhash
// for that device.
int16_t* g_adcViews[LANX_DEVICE_COUNT] = {};

// The lock covers text, newline and flush together, so lines from async threads never mix. Without
// the flush a reader on a pipe would wait for an answer still held in the stdio buffer.
void Print(const std::string& line) {
  std::lock_guard<std::mutex> lock(g_out);
  std::fputs(line.c_str(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

// The fallback stands in only for a missing word; a word that is not a number reads as 0.
int Arg(const std::vector<std::string>& w, size_t i, int fallback) {
  return i < w.size() ? std::atoi(w[i].c_str()) : fallback;
}

// Needs at least one word, which main ensures by skipping blank lines. The block is local and
// zeroed, so concurrent commands do not share it and fields a call leaves alone read as 0.
std::string Run(const std::vector<std::string>& w) {
  const std::string& c = w[0];
  const int dev = Arg(w, 1, 0);
  std::vector<uint8_t> block(2048, 0);
  // The words are device, address, port, connect limit, reply limit, while the driver takes the
  // limits before the address. A bare "open 3" passes an empty address, port 0 and limits of 10000
  // and 2000 ms.
  if (c == "open") {
    return std::to_string(LanxOpen_5716(dev, Arg(w, 4, 10000), Arg(w, 5, 2000),
                                        w.size() > 2 ? w[2].c_str() : "", Arg(w, 3, 0)));
  }
  if (c == "openwhenclosed") {  // as open, but first spins until the device no longer reads open (at most 5 s)
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // Yielding instead of sleeping keeps the gap between the close and this open short. After 5 s
    // the open is made all the same.
    while (LanxGetReady_5716(dev) == LANX_LINK_OPEN && std::chrono::steady_clock::now() < end) {
      std::this_thread::yield();
    }
    return std::to_string(LanxOpen_5716(dev, Arg(w, 4, 10000), Arg(w, 5, 2000),
                                        w.size() > 2 ? w[2].c_str() : "", Arg(w, 3, 0)));
  }
  if (c == "close") return std::to_string(LanxClose_5716(dev, Arg(w, 2, 2000)));
  if (c == "ready") return std::to_string(LanxGetReady_5716(dev));
  if (c == "readyext") {
    char text[16];
    // The 7 and the x filling show whether the call wrote its outputs: untouched, they print as
    // sixteen x and 7. strnlen keeps the read inside text when no terminator was written.
    uint32_t port = 7;
    std::memset(text, 'x', sizeof text);
    const int r = LanxGetReadyExt_5716(dev, text, &port);
    return std::to_string(r) + " " + std::string(text, strnlen(text, 16)) + " " + std::to_string(port);
  }
  if (c == "getinfo") return std::to_string(LanxGetInfo_5716(dev, Arg(w, 2, 2000), block.data()));
  if (c == "getinfofields") {  // result adcWordsPerPacket adcActiveCount adcChannelMask
    const int r = LanxGetInfo_5716(dev, Arg(w, 2, 2000), block.data());
    uint32_t mask;
    std::memcpy(&mask, block.data() + 12, 4);
    return std::to_string(r) + " " + std::to_string(block[1124] | (block[1125] << 8)) + " " +
           std::to_string(block[24] | (block[25] << 8)) + " " + std::to_string(mask);
  }
  if (c == "getinfolat") {  // getinfolat dev count pauseMs: p50 and p99 of the calls in us, or "failed"
    // At least one round is made, so the percentiles below have a sample to index. The pause comes
    // after the time is taken and does not count.
    const int count = std::max(1, Arg(w, 2, 100)), pause = Arg(w, 3, 0);
    std::vector<double> us;
    for (int i = 0; i < count; ++i) {
      const auto t0 = std::chrono::steady_clock::now();
      if (LanxGetInfo_5716(dev, 2000, block.data()) != 0) return "failed";
      us.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count());
      if (pause > 0) std::this_thread::sleep_for(std::chrono::milliseconds(pause));
    }
    // With 100 samples this picks indexes 50 and 99, the latter being the slowest call; with 1000
    // it picks 500 and 990.
    std::sort(us.begin(), us.end());
    return std::to_string(us[us.size() / 2]) + " " + std::to_string(us[std::min(us.size() - 1, us.size() * 99 / 100)]);
  }
  if (c == "setout") {  // setout dev value timeout: result and the outputs the answer holds
    const uint32_t value = static_cast<uint32_t>(Arg(w, 2, 0));
    std::memcpy(block.data() + 1104, &value, 4);
    const int r = LanxSetDigOutput_5716(dev, Arg(w, 3, 2000), block.data());
    // The outputs are read from the bytes that carried the request, so if the call leaves them
    // alone the requested value comes back; look at the result first.
    uint32_t outputs;
    std::memcpy(&outputs, block.data() + 1104, 4);
    return std::to_string(r) + " " + std::to_string(outputs);
  }
  if (c == "getdata") {
    const int r = LanxGetData_5716(dev, 0, block.data());
    // Result, adcChannelCount, changeCounter.
    return std::to_string(r) + " " + std::to_string(block[832] | (block[833] << 8)) + " " +
           std::to_string(block[884] | (block[885] << 8));
  }
  if (c == "mapadc") {  // maps the ADC ring and keeps it for ringhash
    const int r = LanxBuffer_5716(dev, 0, block.data());
    int16_t* view = nullptr;
    std::memcpy(&view, block.data() + LANX_BLOCK_ADC_RING_VIEW, sizeof view);
    if (r == 0 && view == nullptr) return "no view";
    if (dev >= 0 && dev < LANX_DEVICE_COUNT) g_adcViews[dev] = view;
    return std::to_string(r);
  }
  if (c == "adcpos") {  // adcWriteIndex adcPacketCounter
    if (LanxGetData_5716(dev, 0, block.data()) != 0) return "failed";
    // This w hides the command words for the rest of the branch. Both numbers come from one
    // LanxGetData_5716 call.
    uint32_t w;
    uint64_t e;
    std::memcpy(&w, block.data() + 784, 4);
    std::memcpy(&e, block.data() + 840, 8);
    return std::to_string(w) + " " + std::to_string(e);
  }
  if (c == "ringhash") {  // FNV-1a over the samples [from, from + count) of the mapping
    if (dev < 0 || dev >= LANX_DEVICE_COUNT || g_adcViews[dev] == nullptr) return "not mapped";
    const uint32_t from = static_cast<uint32_t>(Arg(w, 2, 0)), count = static_cast<uint32_t>(Arg(w, 3, 0));
    // The sum is made in 64 bits because 32 would wrap: from -1 (4294967295) and count 2 would
    // give 1 and pass.
    if (uint64_t{from} + count > 1048576) return "out of range";
    uint64_t hash = 1469598103934665603ull;
    for (uint32_t i = 0; i < count; ++i) {
      // Each step folds in a whole 16-bit sample, not a byte, so a hash to compare with must do
      // the same. The unsigned cast stops a negative sample from spreading its sign into the upper
      // bits.
      hash = (hash ^ static_cast<uint16_t>(g_adcViews[dev][from + i])) * 1099511628211ull;
    }
    return std::to_string(hash);
  }
  if (c == "start" || c == "stop") {  // start|stop dev [dir] [timeout]
    // The block is filled from the device first and only bytes 2 and 3 are changed, so the rest of
    // what goes out is not zeros.
    if (LanxGetData_5716(dev, 0, block.data()) != 0) return "not open";
    block[2] = static_cast<uint8_t>(Arg(w, 2, 0));
    block[3] = 0;
    const int t = Arg(w, 3, 3000);
    return std::to_string(c == "start" ? LanxStart_5716(dev, t, block.data()) : LanxStop_5716(dev, t, block.data()));
  }
  if (c == "lock") return std::to_string(LanxLockCommands_5716(dev));
  if (c == "unlock") return std::to_string(LanxUnLockCommands_5716(dev));
  if (c == "stopdsp") return std::to_string(LanxStopDSP_5716(dev, 0));
  if (c == "started") return lanx::Driver::Get().Started() ? "1" : "0";
  if (c == "receive") {  // receive dev timeout: result and the u32 at 8 of the reply
    uint8_t reply[512] = {};
    void* buffer = reply;
    // The block carries the address of reply, which lives until this branch returns, and its size,
    // which must stay equal to the array's.
    std::memcpy(block.data() + 1536, &buffer, sizeof buffer);
    const uint32_t size = 512;
    std::memcpy(block.data() + 896, &size, 4);
    const int r = LanxReceiveCommand_5716(dev, Arg(w, 2, 2000), block.data());
    uint32_t v;
    std::memcpy(&v, reply + 8, 4);
    return std::to_string(r) + " " + std::to_string(v);
  }
  if (c == "replystats") {  // replies queued, replies dropped
    lanx::ClientDevice* d = lanx::Driver::Get().Device(dev);
    if (d == nullptr) return "none";
    // Held until the text is built, since other threads may change the queue while its size is
    // read.
    std::lock_guard<std::mutex> lock(d->queueLock);
    return std::to_string(d->replyQueue.size()) + " " + std::to_string(d->repliesDropped.load());
  }
  if (c == "attachments") return std::to_string(lanx::Driver::Get().Client().Attachments());
  if (c == "role") return std::to_string(lanx::Driver::Get().Server().Role());
  if (c == "hang") {
    // Word 1 is a switch here, not a device: "hang 1" sets it, "hang 0" or a bare "hang" clears
    // it.
    lanx::testing::g_instantLinkHangs = dev != 0;
    return "0";
  }
  return "unknown";
}

}  // namespace

int main() {
  const char* link = std::getenv("LANX_TEST_LINK");
  // Done before the first command is read, so that no open can come before the factory is set.
  if (link != nullptr && std::strcmp(link, "instant") == 0) {
    lanx::SetDeviceLinkFactory(&lanx::testing::MakeInstantLink);
  }
  std::vector<std::thread> asyncs;
  std::string line;
  while (std::getline(std::cin, line)) {
    std::istringstream in(line);
    std::vector<std::string> words;
    for (std::string w; in >> w;) words.push_back(w);
    if (words.empty()) continue;
    if (words[0] == "quit") break;
    // An async without a command falls through to Run, which answers "unknown".
    if (words[0] == "async" && words.size() > 2) {
      const std::string id = words[1];
      words.erase(words.begin(), words.begin() + 2);
      // The words are captured by copy because the loop goes on to the next line. The "&" line may
      // be printed before "= started", so a reader must accept either order.
      asyncs.emplace_back([id, words] { Print("& " + id + " " + Run(words)); });
      Print("= started");
      continue;
    }
    Print("= " + Run(words));
  }
  // Reached by quit or end of input. Commands still running are waited for, as destroying a
  // joinable thread would end the process abnormally.
  for (auto& t : asyncs) t.join();
  return 0;
}
