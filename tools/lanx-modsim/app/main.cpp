// lanx-modsim: the simulated measurement module as a program.

#include <poll.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#include "CommandLine.h"
#include "ControlCommand.h"
#include "modsim/ModuleSimulator.h"

namespace {

// Reads standard input and hands over each complete line.
class LineReader {
 public:
  // false at end of input or on an error.
  template <typename OnLine> bool readAvailable(OnLine onLine) {
    char chunk[4096];
    // Blocks when no input is waiting, so main calls this after poll has reported the descriptor.
    const ssize_t n = ::read(STDIN_FILENO, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR)
      return true;
    if (n <= 0)
      return false;
    buffer_.append(chunk, static_cast<std::size_t>(n));
    // One read can hold several lines or part of one. With "stats\nqu" the first line is delivered
    // and "qu" waits in buffer_ for the next read.
    for (std::size_t nl; (nl = buffer_.find('\n')) != std::string::npos;) {
      std::string line = buffer_.substr(0, nl);
      // Removed before the callback runs, so a line is not handed over twice if the callback stops
      // the loop.
      buffer_.erase(0, nl + 1);
      if (!onLine(line))
        return false;
    }
    // Just an unfinished line is left here, so the cap bounds the memory that input without line
    // breaks can take.
    if (buffer_.size() > 65536)
      buffer_.clear(); // no line is that long
    return true;
  }

 private:
  std::string buffer_;
};

} // namespace

int main(int argc, char** argv) {
  using namespace modsim;
  ProgramOptions options;
  std::string error;
  if (!parseCommandLine(std::vector<std::string>(argv + 1, argv + argc), &options, &error)) {
    std::fprintf(stderr, "lanx-modsim: %s\n%s%s", error.c_str(), usageText(), controlHelp());
    // Exit status 2 marks bad arguments; a failed start gives 1.
    return 2;
  }
  if (options.help) {
    std::printf("%s%s", usageText(), controlHelp());
    return 0;
  }

  // The signals go to a descriptor; block them before any thread starts so
  // every thread inherits the mask.
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);
  const int signalFd = signalfd(-1, &signals, SFD_CLOEXEC);
  if (signalFd < 0) {
    std::perror("lanx-modsim: signalfd");
    return 1;
  }

  ModuleSimulator simulator;
  const SimStatus started = simulator.start(options.config);
  if (started != SimStatus::Ok) {
    std::fprintf(stderr, "lanx-modsim: cannot start on port %u: %s\n",
                 static_cast<unsigned>(options.config.basePort), statusName(started));
    return 1;
  }
  for (const ControlCommand& fault : options.faults) {
    // A fault that cannot be applied is reported, but the program keeps running.
    const ControlResult r = applyControl(simulator, fault);
    if (!r.ok)
      std::fprintf(stderr, "lanx-modsim: %s\n", r.message.c_str());
  }
  // Asked from the simulator because the configured port may be 0, which means that free ports are
  // picked.
  const unsigned base = simulator.basePort();
  std::printf("lanx-modsim: listening on 127.0.0.1 command=%u data=%u dac=%u\n", base, base + 1,
              base + 2);
  // Output to a pipe is buffered, so without the flush a waiting script would not see the ports.
  std::fflush(stdout);

  LineReader reader;
  bool stdinOpen = true;
  bool quit = false;
  while (!quit) {
    pollfd fds[2] = {{signalFd, POLLIN, 0}, {STDIN_FILENO, POLLIN, 0}};
    // After end of input, stdin leaves the poll set; otherwise it would stay ready and the loop
    // would spin. The program then runs on until a signal.
    const int ready = ::poll(fds, stdinOpen ? 2 : 1, -1);
    if (ready < 0) {
      if (errno == EINTR)
        continue;
      std::perror("lanx-modsim: poll");
      break;
    }
    if (fds[0].revents != 0)
      break; // SIGINT or SIGTERM
    if (stdinOpen && fds[1].revents != 0) {
      // False comes back at end of input and also after quit, where the loop condition ends the
      // program.
      stdinOpen = reader.readAvailable([&](const std::string& line) {
        // Blank lines are skipped here, as parseControl would call them an error.
        if (line.find_first_not_of(" \t\r") == std::string::npos)
          return true;
        std::string why;
        const auto command = parseControl(line, &why);
        if (!command) {
          std::printf("error: %s\n", why.c_str());
        } else {
          const ControlResult r = applyControl(simulator, *command);
          quit = r.quit;
          if (!r.message.empty())
            std::printf("%s\n", r.message.c_str());
        }
        std::fflush(stdout);
        return !quit;
      });
    }
  }
  simulator.stop();
  ::close(signalFd);
  std::printf("lanx-modsim: stopped\n");
  return 0;
}
