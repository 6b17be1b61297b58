/*
 * Counts the packets of one simulator stream on a private libuv loop and times them from the first
 * to the last. The command channel is connected first; its greeting triggers the data connection,
 * and the data greeting triggers the start command. From then on each read on the data channel is
 * cut into units, whose counters show losses and steps backwards. Success, an error and the
 * timeout all end in finish(), which closes every open handle and so lets the loop run out.
 * Everything happens on the calling thread, so the shared state needs no lock.
 */
#include "modsim_bench/PlainStreamReader.h"

#include <sys/resource.h>
#include <uv.h>

#include <array>
#include <cstring>
#include <vector>

#include "modsim/ByteOrder.h"
#include "modsim/ModuleProtocol.h"

namespace modsim_bench {

namespace {

using modsim::kUnitBytes;

// User plus system time of the calling thread alone, so work on other threads of the process, such
// as a simulator running beside the reader, is not charged to it.
double threadCpuSeconds() {
  rusage u{};
  getrusage(RUSAGE_THREAD, &u);
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) * 1e-6;
}

struct Reader;

// One TCP channel and its parsing state. The libuv handles point back to the Link through their
// data fields, so it must stay at one address while the loop runs.
struct Link {
  uv_tcp_t tcp{};
  uv_connect_t connect{};
  Reader* reader = nullptr;
  bool isData = false;
  bool initialised = false;
  bool greeted = false;
  std::uint32_t greetingLeft = 0;
  std::uint8_t lengthBytes[4]{};
  int lengthHave = 0;
  // Holds a unit cut by the end of a read until later reads complete it.
  std::array<std::uint8_t, kUnitBytes> partial{};
  std::size_t partialHave = 0;
  std::vector<std::uint8_t> buffer = std::vector<std::uint8_t>(64 * 1024);
};

struct Reader {
  PlainReaderOptions options;
  PlainReaderResult result;
  uv_loop_t loop{};
  uv_timer_t timeout{};
  Link command, data;
  uv_write_t write{};
  std::array<std::uint8_t, kUnitBytes> startUnit{};
  bool finished = false;
  bool haveCounter = false;
  std::uint64_t lastCounter = 0;
  std::uint64_t firstNs = 0;
  double firstCpu = 0;

  // The first outcome wins: closing a socket cancels its pending connect, whose callback then
  // arrives here with an error that must not replace the result.
  void fail(const std::string& why) {
    if (finished)
      return;
    result.error = why;
    finish();
  }

  void finish() {
    if (finished)
      return;
    finished = true;
    uv_timer_stop(&timeout);
    uv_close(reinterpret_cast<uv_handle_t*>(&timeout), nullptr);
    // Closing the command channel also tells the module to stop streaming.
    for (Link* l : {&command, &data})
      if (l->initialised && !uv_is_closing(reinterpret_cast<uv_handle_t*>(&l->tcp)))
        uv_close(reinterpret_cast<uv_handle_t*>(&l->tcp), nullptr);
  }

  // Counters rise by 2 per packet. After 10 the next should be 12; if 26 comes, (26 - 12) / 2 = 7
  // packets are lost. The first packet only sets the baseline.
  void packet(const std::uint8_t* unit) {
    const std::uint64_t counter =
        modsim::readU64(modsim::ConstBytes{unit, kUnitBytes}, modsim::kPacketCounterOffset);
    if (result.packets == 0) {
      firstNs = uv_hrtime();
      firstCpu = threadCpuSeconds();
    }
    if (haveCounter) {
      const std::uint64_t expected = lastCounter + 2;
      if (counter > expected)
        result.lost += (counter - expected) / 2;
      if (counter < expected)
        ++result.outOfOrder;
    }
    haveCounter = true;
    // Taken over even after a step backwards, so one jump counts once and the packets after it are
    // in order again.
    lastCounter = counter;
    // The run ends on packets received, not on the counter reached, so lost packets do not shorten
    // it.
    if (++result.packets == options.packets) {
      result.seconds = static_cast<double>(uv_hrtime() - firstNs) * 1e-9;
      result.cpuSeconds = threadCpuSeconds() - firstCpu;
      result.ok = true;
      finish();
    }
  }

  // Greeting bytes first, then whole units.
  void bytes(Link& link, const std::uint8_t* p, std::size_t n) {
    while (n > 0 && !link.greeted) {
      // The length is gathered byte by byte because a read may end inside it.
      if (link.lengthHave < 4) {
        link.lengthBytes[link.lengthHave++] = *p++;
        --n;
        if (link.lengthHave == 4) {
          link.greetingLeft = modsim::readU32(modsim::ConstBytes{link.lengthBytes, 4}, 0);
          if (link.greetingLeft > modsim::kDriverGreetingMax)
            return fail("greeting too long");
          if (link.greetingLeft == 0)
            greeted(link);
        }
        continue;
      }
      const std::size_t take = std::min<std::size_t>(n, link.greetingLeft);
      p += take;
      n -= take;
      link.greetingLeft -= static_cast<std::uint32_t>(take);
      if (link.greetingLeft == 0)
        greeted(link);
    }
    // Opening the data channel or sending the start command can fail inside greeted(), so finished
    // is checked again here.
    if (!link.isData || finished)
      return; // the command reply is not looked at
    while (n > 0 && !finished) {
      // A whole unit is read in place, but only when no partial one is waiting. With 1024-byte
      // units, a read of 1500 bytes counts one and keeps 476; the next 548 bytes complete the
      // second.
      if (link.partialHave == 0 && n >= kUnitBytes) {
        packet(p);
        p += kUnitBytes;
        n -= kUnitBytes;
        continue;
      }
      const std::size_t take = std::min(n, kUnitBytes - link.partialHave);
      std::memcpy(link.partial.data() + link.partialHave, p, take);
      link.partialHave += take;
      p += take;
      n -= take;
      if (link.partialHave == kUnitBytes) {
        link.partialHave = 0;
        packet(link.partial.data());
      }
    }
  }

  void greeted(Link& link) {
    link.greeted = true;
    if (!link.isData) {
      open(data, 1);
      return;
    }
    // Both channels up: start the ADC.
    modsim::MutableBytes b{startUnit.data(), startUnit.size()};
    modsim::writeU16(b, modsim::field::kCode, modsim::kCmdSetParameters);
    modsim::writeU16(b, modsim::field::kAdcAction, modsim::kActionStart);
    modsim::writeU32(b, modsim::field::kAdcChannelMask, 1);
    modsim::writeU16(b, modsim::field::kAdcWordsPerPacket, options.wordsPerPacket);
    const uv_buf_t buf = uv_buf_init(reinterpret_cast<char*>(startUnit.data()), kUnitBytes);
    // libuv uses the request and the bytes until the write completes, after this method has
    // returned, so both are members of Reader.
    if (uv_write(&write, reinterpret_cast<uv_stream_t*>(&command.tcp), &buf, 1, nullptr) != 0)
      fail("cannot send the start command");
  }

  void open(Link& link, int offset) {
    link.reader = this;
    link.isData = offset == 1;
    uv_tcp_init(&loop, &link.tcp);
    // finish() closes only channels marked here; the data channel stays unmarked if the command
    // channel never gets through its greeting.
    link.initialised = true;
    link.tcp.data = &link;
    link.connect.data = &link;
    sockaddr_in addr{};
    uv_ip4_addr("127.0.0.1", options.basePort + offset, &addr);
    if (uv_tcp_connect(&link.connect, &link.tcp, reinterpret_cast<sockaddr*>(&addr), onConnect) !=
        0)
      fail("cannot connect");
  }

  static void onConnect(uv_connect_t* req, int status) {
    auto* link = static_cast<Link*>(req->data);
    if (status != 0)
      return link->reader->fail(std::string("connect: ") + uv_strerror(status));
    uv_read_start(reinterpret_cast<uv_stream_t*>(&link->tcp), onAlloc, onRead);
  }

  static void onAlloc(uv_handle_t* h, std::size_t, uv_buf_t* buf) {
    auto* link = static_cast<Link*>(h->data);
    *buf = uv_buf_init(reinterpret_cast<char*>(link->buffer.data()),
                       static_cast<unsigned>(link->buffer.size()));
  }

  static void onRead(uv_stream_t* s, ssize_t n, const uv_buf_t* buf) {
    auto* link = static_cast<Link*>(s->data);
    // End of stream also arrives as a negative n, so a module that closes before the wanted count
    // fails the run.
    if (n < 0)
      return link->reader->fail(std::string("read: ") + uv_err_name(static_cast<int>(n)));
    link->reader->bytes(*link, reinterpret_cast<const std::uint8_t*>(buf->base),
                        static_cast<std::size_t>(n));
  }

  static void onTimeout(uv_timer_t* t) { static_cast<Reader*>(t->data)->fail("timed out"); }
};

} // namespace

PlainReaderResult readPlainStream(const PlainReaderOptions& options) {
  Reader r;
  r.options = options;
  if (uv_loop_init(&r.loop) != 0) {
    r.result.error = "cannot start a loop";
    return r.result;
  }
  uv_timer_init(&r.loop, &r.timeout);
  r.timeout.data = &r;
  // Started before the first connect so that it covers the whole run; a repeat of 0 makes it fire
  // once.
  uv_timer_start(&r.timeout, Reader::onTimeout, static_cast<std::uint64_t>(options.timeoutMs), 0);
  r.open(r.command, 0);
  // Returns only after finish() has closed the handles, so none of them still refers to r when it
  // goes out of scope.
  uv_run(&r.loop, UV_RUN_DEFAULT);
  uv_loop_close(&r.loop);
  // After a failure the rates stay 0, though packets and lost keep what was counted so far.
  if (r.result.ok && r.result.seconds > 0) {
    r.result.packetsPerSecond = static_cast<double>(r.result.packets) / r.result.seconds;
    r.result.cpuNsPerPacket = r.result.cpuSeconds * 1e9 / static_cast<double>(r.result.packets);
  }
  return r.result;
}

} // namespace modsim_bench
