/*
 * Turns the command line into recorder options and rejects bad values before the module is opened.
 * The parser walks the arguments once, checks numbers with a shared range test, and looks for what
 * is required only after the last argument. On a false return the options may already be partly
 * filled. A repeated option replaces the earlier value, while a second output name is an error.
 */
#include <arpa/inet.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>

#include "lanclient/ModuleRates.h"
#include "lanxrecord/Recorder.h"

namespace lanxrecord {

const char* RecorderUsage() {
  return "usage: lanx-record --module HOST:PORT --seconds S [options] OUTPUT\n"
         "Records S seconds of an Ethernet module's ADC channels through the network\n"
         "driver, gap-free, into OUTPUT (WAV of 32-bit floats, or CSV), and reports every\n"
         "gap and resynchronisation with its sample position. The scale to volts is in\n"
         "the WAV file's comment and in OUTPUT.txt. Runs beside other programs on the\n"
         "same module; a module already streaming is recorded at its rate.\n"
         "  --module HOST:PORT  the module (dotted IPv4 address, command port)\n"
         "  --device N          the driver's device number 0..137 (default 0)\n"
         "  --seconds S         length to record, above 0, at most 86400\n"
         "  --rate R            samples per second and channel, one of the module's:\n"
         "                      1000000 500000 200000 100000 50000 20000 10000 5000\n"
         "                      2000 1000 500 200 100 (default 1000000)\n"
         "  --format wav|csv    (default: from OUTPUT's extension, else wav)\n"
         "  --no-progress       no progress bar\n"
         "  --help              this text\n";
}

namespace {

// strtod sets errno on a range error but does not clear it, hence the reset. The end test refuses
// trailing text, so "10s" fails while "1e3" gives 1000. NaN would pass both bounds tests, so
// isfinite is needed. out changes only on success.
bool Number(const std::string& text, double low, double high, double& out) {
  if (text.empty()) return false;
  char* end = nullptr;
  errno = 0;
  const double v = std::strtod(text.c_str(), &end);
  if (errno != 0 || end != text.c_str() + text.size() || !std::isfinite(v) || v < low || v > high)
    return false;
  out = v;
  return true;
}

bool EndsWith(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

}  // namespace

bool ParseRecorderOptions(const std::vector<std::string>& args, RecorderOptions& o, bool& help,
                          std::string& error) {
  help = false;
  bool haveModule = false, haveSeconds = false, haveFormat = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Returns before the check for required options, so --help alone succeeds; an error in an
    // earlier argument still wins.
    if (a == "--help" || a == "-h") {
      help = true;
      return true;
    }
    if (a == "--no-progress") {
      o.progress = false;
      continue;
    }
    if (a.rfind("--", 0) != 0) {
      // Needs output to be empty on entry; a name already there would make the first file argument
      // count as a second one.
      if (!o.output.empty()) {
        error = "one output file only";
        return false;
      }
      o.output = a;
      continue;
    }
    if (i + 1 >= args.size()) {
      error = a + " needs a value";
      return false;
    }
    // From here on each option takes a value, and moving i on keeps that value from being read as
    // an argument of its own.
    const std::string& v = args[++i];
    double n = 0;
    if (a == "--module") {
      const auto colon = v.rfind(':');
      in_addr parsed{};
      // The colon test comes first: without a colon, substr would take the whole text as host and
      // as port. The floor test turns down fractions such as 80.5.
      if (colon == std::string::npos || inet_pton(AF_INET, v.substr(0, colon).c_str(), &parsed) != 1 ||
          !Number(v.substr(colon + 1), 1, 65533, n) || n != std::floor(n)) {
        error = "--module: HOST:PORT with a dotted IPv4 address and a port 1..65533";
        return false;
      }
      o.host = v.substr(0, colon);
      o.port = static_cast<int>(n);
      haveModule = true;
    } else if (a == "--device") {
      if (!Number(v, 0, 137, n) || n != std::floor(n)) {
        error = "--device: 0..137";
        return false;
      }
      o.device = static_cast<int>(n);
    } else if (a == "--seconds") {
      if (!Number(v, 1e-6, 86400, n)) {
        error = "--seconds: above 0, at most 86400";
        return false;
      }
      o.seconds = n;
      haveSeconds = true;
    } else if (a == "--rate") {
      if (!Number(v, 1, 1e9, n) || lanclient::RateCodeOf(n) < 0) {
        error = "--rate: one of the module's rates";
        return false;
      }
      o.rate = n;
    } else if (a == "--format") {
      if (v == "wav") {
        o.format = RecorderOptions::Format::Wav;
      } else if (v == "csv") {
        o.format = RecorderOptions::Format::Csv;
      } else {
        error = "--format: wav or csv";
        return false;
      }
      haveFormat = true;
    } else {
      error = "unknown option " + a;
      return false;
    }
  }
  if (!haveModule || !haveSeconds || o.output.empty()) {
    error = "--module, --seconds and an output file are needed";
    return false;
  }
  // An explicit --format wins over the extension wherever it stands, so the choice waits until all
  // arguments are read.
  if (!haveFormat)
    o.format = EndsWith(o.output, ".csv") || EndsWith(o.output, ".CSV") ? RecorderOptions::Format::Csv
                                                                         : RecorderOptions::Format::Wav;
  return true;
}

}  // namespace lanxrecord
