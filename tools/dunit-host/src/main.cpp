// dunit-host: the larger system's side of the data-unit link, for people and
// scripts. See README.md.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "DUnitHost.h"
#include "dunit/DUnitResources.h"
#include "dunit/DUnitSocketPlace.h"

namespace {

// Returns 2, which keeps a wrong command line apart from the 1 used for failures at run time.
int Usage() {
  std::fprintf(stderr,
               "usage: dunit-host [--socket PATH] [--full]\n"
               "       dunit-host --resources PROGRAM\n");
  return 2;
}

// Reads the whole file into memory, lets ReadDUnitResources fill the list and prints one "name
// value" line per entry on standard output. Each failure gives a message on standard error and the
// exit status 1.
int PrintResources(const char* program) {
  // A directory, a pipe or a device is no program file: reading one would
  // fail, block or never end.
  struct stat st {};
  // stat follows links, so a link to a plain file is accepted. It runs before the open because
  // opening a pipe for reading can itself block.
  if (::stat(program, &st) != 0) {
    std::fprintf(stderr, "dunit-host: %s: %s\n", program, std::strerror(errno));
    return 1;
  }
  if (!S_ISREG(st.st_mode)) {
    std::fprintf(stderr, "dunit-host: %s: not a plain file\n", program);
    return 1;
  }
  std::ifstream in(program, std::ios::binary);
  std::vector<uint8_t> bytes(static_cast<size_t>(st.st_size));
  if (!in || !in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()))) {
    std::fprintf(stderr, "dunit-host: cannot read %s\n", program);
    return 1;
  }
  std::vector<dunit::DUnitResource> resources;
  std::string why;
  if (!dunit::ReadDUnitResources(bytes.data(), bytes.size(), &resources, &why)) {
    std::fprintf(stderr, "dunit-host: %s: %s\n", program, why.c_str());
    return 1;
  }
  for (const auto& r : resources) std::printf("%s %u\n", r.name.c_str(), r.value);
  return 0;
}

}  // namespace

// Either prints resources and ends, or sets up the host and returns the status of Run.
int main(int argc, char** argv) {
  std::string socketPath;
  bool full = false;
  for (int i = 1; i < argc; ++i) {
    // Accepted only as the sole option with its one argument. Next to other options it falls
    // through to the usage text.
    if (!std::strcmp(argv[i], "--resources") && i + 1 < argc && argc == 3) return PrintResources(argv[i + 1]);
    if (!std::strcmp(argv[i], "--socket") && i + 1 < argc)
      socketPath = argv[++i];
    else if (!std::strcmp(argv[i], "--full"))
      full = true;
    else
      return Usage();
  }
  dunit::SocketPlace place = dunit::DefaultSocketPlace();
  // A path given by the user comes with an empty directory, which makes Listen skip creating and
  // checking one. An empty path counts as none given and keeps the default place.
  if (!socketPath.empty()) place = dunit::SocketPlace{socketPath, {}};
  dunit_host::DUnitHost host(place.path, place.directory, full, stdout, stderr);
  if (!host.Listen()) return 1;
  return host.Run(STDIN_FILENO);
}
