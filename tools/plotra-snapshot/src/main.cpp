// plotra-snapshot: renders a display control off screen into a PNG file.
// Every property and method is reached by its name through the control's
// generic invoke, so the command line can set up any picture a host could.
#include "DispatchValue.h"
#include "SyntheticSignal.h"

#include <plotra/DPlotra.h>
#include <plotra/OffscreenHost.h>

#include <com/ClassFactory.h>
#include <com/PropertyBag.h>
#include <com/Registry.h>

#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

const char kUsage[] =
    "usage: plotra-snapshot [options] -o OUTPUT.png\n"
    "  --size WxH              window size in pixels (default 800x600)\n"
    "  --set Name=Value        set a property by name (in command-line order)\n"
    "  --call Method [args]    call a method by name; its arguments run up to the next option\n"
    "  --get Name              print a property after the set-up\n"
    "  --signal CH:KIND[,k=v]  synthetic frames for channel CH: KIND sine, square or noise;\n"
    "                          k = points, amp, periods, zero, phase, drift, jitter, seed\n"
    "  --frames N              frames stored per signal before the paint (default 1)\n"
    "  --library PATH          the control's library, when its ProgID is not registered\n"
    "  -o, --output PATH       the PNG to write\n"
    "Values: 12, 0x696969, #rrggbb (a colour), 0.25, str:text or any other text.\n";

// One --set, --call or --get. They share a list because they run in command-line order, so a --get
// sees what was set before it.
struct Action {
  enum Kind { Set, Call, Get } kind;
  std::string name;
  std::vector<std::string> args;
};

// The defaults here match those the usage text gives; change both together.
struct Options {
  int width = 800;
  int height = 600;
  std::vector<Action> actions;
  std::vector<snapshot::SignalShape> signals;
  int frames = 1;
  std::string library;
  std::string output;
};

// Exit code 2 is a failure while working, 1 from Usage a wrong command line.
int Fail(const std::string& message) {
  std::fprintf(stderr, "plotra-snapshot: %s\n", message.c_str());
  return 2;
}

int Usage(const std::string& message) {
  std::fprintf(stderr, "plotra-snapshot: %s\n%s", message.c_str(), kUsage);
  return 1;
}

bool ParseSize(const std::string& s, int* w, int* h) {
  char* end = nullptr;
  const long a = std::strtol(s.c_str(), &end, 10);
  // In 800x600 the first number ends at the x. A missing width reads as 0 and is refused by the
  // range check below.
  if (*end != 'x' && *end != 'X') return false;
  const char* second = end + 1;
  const long b = std::strtol(second, &end, 10);
  // Comparing end with second catches a missing height, as in 800x.
  if (*end != '\0' || end == second) return false;
  if (a < 1 || b < 1 || a > wgl::OffscreenContext::kMaxSize || b > wgl::OffscreenContext::kMaxSize) return false;
  *w = static_cast<int>(a);
  *h = static_cast<int>(b);
  return true;
}

// Returns 0, or the exit code of a usage error.
int ParseOptions(int argc, char** argv, Options* o) {
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    // Takes the following word as the option's value and moves i past it, so the loop does not
    // read it as an option. Null at the end of the line.
    auto next = [&](const char* what) -> const char* {
      if (i + 1 >= argc) return nullptr;
      (void)what;
      return argv[++i];
    };
    if (a == "-h" || a == "--help") {
      std::fputs(kUsage, stdout);
      // Neither success nor an error code: main ends with 0 without running anything.
      return -1;
    } else if (a == "--size") {
      const char* v = next("size");
      if (!v || !ParseSize(v, &o->width, &o->height)) return Usage("--size wants WxH, e.g. 800x600");
    } else if (a == "--set") {
      const char* v = next("set");
      const std::string s = v ? v : "";
      // Split at the first =, so the value may contain more of them. Name= is allowed and sets an
      // empty text.
      const size_t eq = s.find('=');
      if (eq == std::string::npos || eq == 0) return Usage("--set wants Name=Value");
      o->actions.push_back(Action{Action::Set, s.substr(0, eq), {s.substr(eq + 1)}});
    } else if (a == "--get") {
      const char* v = next("get");
      if (!v) return Usage("--get wants a property name");
      o->actions.push_back(Action{Action::Get, v, {}});
    } else if (a == "--call") {
      const char* v = next("call");
      if (!v) return Usage("--call wants a method name");
      // Only a word starting with -- or exactly -o ends the arguments. A word such as -3, but also
      // -h, goes to the method.
      Action call{Action::Call, v, {}};
      // Arguments up to the next option; negative numbers are arguments.
      while (i + 1 < argc && !(argv[i + 1][0] == '-' && argv[i + 1][1] == '-') &&
             std::strcmp(argv[i + 1], "-o") != 0)
        call.args.push_back(argv[++i]);
      o->actions.push_back(call);
    } else if (a == "--signal") {
      const char* v = next("signal");
      snapshot::SignalShape shape;
      std::string error;
      if (!v || !snapshot::ParseSignal(v, &shape, &error)) return Usage(v ? error : "--signal wants CH:KIND");
      o->signals.push_back(shape);
    } else if (a == "--frames") {
      const char* v = next("frames");
      char* end = nullptr;
      // Without a value n is 0 and end stays null; testing v first keeps end from being read.
      const long n = v ? std::strtol(v, &end, 10) : 0;
      if (!v || *end != '\0' || n < 1 || n > 100000) return Usage("--frames wants a count from 1 to 100000");
      o->frames = static_cast<int>(n);
    } else if (a == "--library") {
      const char* v = next("library");
      if (!v) return Usage("--library wants a path");
      o->library = v;
    } else if (a == "-o" || a == "--output") {
      const char* v = next("output");
      if (!v) return Usage("-o wants a path");
      o->output = v;
    } else {
      return Usage("unknown option '" + a + "'");
    }
  }
  if (o->output.empty()) return Usage("no output file (-o PATH)");
  return 0;
}

std::string ProgramDirectory() {
  char buf[PATH_MAX];
  // readlink adds no terminating zero, so the string is built from the returned length.
  const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return ".";
  std::string path(buf, static_cast<size_t>(n));
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? "." : path.substr(0, slash);
}

// The control by its ProgID; failing that, straight from its library file
// (the build tree's lib/ next to bin/ unless --library names one).
com::HRESULT CreateControl(const std::string& library, com::IUnknown** out, std::string* how) {
  void* p = nullptr;
  com::HRESULT hr = com::E_FAIL;
  // With --library the registration is not consulted at all, so the named file is the one used.
  if (library.empty()) {
    hr = com::CoCreateInstance(plotra::kPlotraProgId, com::IID_IUnknown, &p);
    if (hr == com::S_OK) {
      auto* object = static_cast<com::IUnknown*>(p);
      void* view = nullptr;
      // Asks only whether the object can be displayed. The view's reference is given back at once,
      // while the object's own reference passes to the caller.
      if (object->QueryInterface(plotra::IID_IPlotraView, &view) == com::S_OK) {
        static_cast<plotra::IPlotraView*>(view)->Release();
        *out = object;
        *how = "ProgID PLOTRA.PlotraCtrl.1";
        return hr;
      }
      // A registered library too old to be displayed: use the one built here.
      object->Release();
      std::fprintf(stderr, "plotra-snapshot: the registered control cannot be displayed; using the built one\n");
    }
  }
  const std::string path = library.empty() ? ProgramDirectory() + "/../lib/libplotra.so" : library;
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    *how = dlerror();
    return com::CO_E_DLLNOTFOUND;
  }
  // A library loaded by path is not activated through the registry; its exported entry point
  // supplies the class factory directly.
  auto get = reinterpret_cast<com::DllGetClassObjectFn>(dlsym(handle, "DllGetClassObject"));
  if (!get) {
    *how = path + " has no DllGetClassObject";
    return com::CO_E_ERRORINDLL;
  }
  hr = get(&plotra::CLSID_Plotra, &com::IID_IClassFactory, &p);
  if (hr != com::S_OK) {
    *how = "the class factory of " + path;
    return hr;
  }
  auto* factory = static_cast<com::IClassFactory*>(p);
  // p held the factory and now receives the control. The factory is released whether or not that
  // worked, and on failure the caller's pointer is left alone.
  hr = factory->CreateInstance(nullptr, com::IID_IUnknown, &p);
  factory->Release();
  if (hr == com::S_OK) *out = static_cast<com::IUnknown*>(p);
  *how = path;
  // The library stays loaded for the life of the process.
  return hr;
}

std::string Hex(com::HRESULT hr) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "0x%08X", static_cast<unsigned>(hr));
  return buf;
}

// Looks up the name's id and invokes it with the given kind. On failure error names the member and
// the reason; result may be null where the caller does not want the value.
com::HRESULT InvokeByName(com::IDispatch* d, const std::string& name, com::InvokeKind kind,
                          const std::vector<com::Variant>& args, com::Variant* result, std::string* error) {
  std::wstring wname;
  com::FromUtf8(name, &wname);
  com::DISPID id = 0;
  if (d->GetIDOfName(wname, &id) != com::S_OK) {
    *error = "no property or method named '" + name + "'";
    return com::DISP_E_UNKNOWNNAME;
  }
  const com::HRESULT hr = d->Invoke(id, kind, args.data(), args.size(), result);
  if (hr != com::S_OK) {
    const char* why = hr == com::DISP_E_BADPARAMCOUNT   ? "wrong number of arguments"
                      : hr == com::DISP_E_TYPEMISMATCH  ? "an argument has the wrong type"
                      : hr == com::DISP_E_OVERFLOW      ? "an argument is out of range"
                      : hr == com::DISP_E_MEMBERNOTFOUND ? "not a property that can be used this way"
                                                          : "the call failed";
    *error = name + ": " + why + " (" + Hex(hr) + ")";
  }
  return hr;
}

// Works in a fixed order: GL context, control, actions, signals, final paint, PNG. The first
// failure ends the run, so no picture is written after a failed step.
int Run(const Options& o) {
  std::unique_ptr<plotra::OffscreenHost> host;
  const wgl::ContextStatus cs = plotra::OffscreenHost::Create(o.width, o.height, &host);
  if (cs != wgl::ContextStatus::Ok)
    return Fail(std::string("no off-screen GL context: ") + wgl::contextStatusName(cs));
  com::IUnknown* control = nullptr;
  std::string how;
  const com::HRESULT hr = CreateControl(o.library, &control, &how);
  if (hr != com::S_OK) return Fail("cannot create the control (" + Hex(hr) + "): " + how);
  if (!host->Attach(control)) {
    control->Release();
    return Fail("the object is not a displayable control");
  }
  // Gives back the reference from CreateControl; from here the control is reached through the
  // host, which must outlive d.
  control->Release();
  com::IDispatch* d = host->Dispatch();
  std::string error;

  for (const Action& a : o.actions) {
    std::vector<com::Variant> args;
    for (const std::string& word : a.args) {
      com::Variant v;
      if (!snapshot::ParseValue(word, &v)) return Fail("malformed text '" + word + "'");
      args.push_back(v);
    }
    com::Variant result;
    // The same name can stand for a write, a read or a call, and the kind tells the control which
    // one is meant.
    const com::InvokeKind kind = a.kind == Action::Set    ? com::InvokeKind::PropertyPut
                                 : a.kind == Action::Get  ? com::InvokeKind::PropertyGet
                                                          : com::InvokeKind::Method;
    if (InvokeByName(d, a.name, kind, args, &result, &error) != com::S_OK) return Fail(error);
    if (a.kind == Action::Get) std::printf("%s = %s\n", a.name.c_str(), snapshot::FormatValue(result).c_str());
    // A method without a result prints nothing, whereas --get prints its line in any case.
    if (a.kind == Action::Call && !result.IsEmpty())
      std::printf("%s -> %s\n", a.name.c_str(), snapshot::FormatValue(result).c_str());
  }

  if (!o.signals.empty()) {
    // As in a real window, the control is painted before data arrives: the
    // first paint gives the traces their plot rectangle, without which the
    // afterglow raster has nowhere to go.
    if (!host->Paint()) return Fail("the paint failed");
    // Signals share one point count. With 0:sine,points=500 and 1:square both get 500; two
    // different counts are refused, and 0 for all keeps the control's own number.
    int points = 0;
    for (const auto& s : o.signals) {
      if (s.points == 0) continue;
      if (points != 0 && points != s.points) return Fail("all signals must have the same number of points");
      points = s.points;
    }
    if (points != 0 &&
        InvokeByName(d, "NumPoints", com::InvokeKind::PropertyPut, {com::Variant(int32_t{points})}, nullptr, &error) !=
            com::S_OK)
      return Fail(error);
    // Read back even after it was set: PutPointsChannel gets a bare pointer without a length, so
    // each frame must have as many values as the control itself says.
    com::Variant n;
    if (InvokeByName(d, "NumPoints", com::InvokeKind::PropertyGet, {}, &n, &error) != com::S_OK) return Fail(error);
    points = n.I32();
    std::vector<snapshot::SyntheticSignal> generators;
    for (const auto& s : o.signals) {
      com::Variant ok;
      if (InvokeByName(d, "SetChannelPos", com::InvokeKind::Method,
                       {com::Variant(int32_t{s.channel}), com::Variant(s.zero)}, &ok, &error) != com::S_OK)
        return Fail(error);
      // The call can succeed and still return something other than 1 for a channel the control
      // does not have, so the result is checked as well.
      if (ok.U8() != 1) return Fail("channel " + std::to_string(s.channel) + " does not exist (set ChannelCount)");
      // Added in the order of o.signals, so index i below means the same signal in both lists.
      generators.emplace_back(s);
    }
    std::vector<double> frame;
    // Each frame goes to all channels before the next one starts, so the channels advance
    // together.
    for (int f = 0; f < o.frames; ++f) {
      for (size_t i = 0; i < generators.size(); ++i) {
        generators[i].Frame(f, points, &frame);
        // Fetched after Frame, which may reallocate the buffer. The buffer is refilled for the
        // next signal, so the pointer is good for this one call.
        const double* data = frame.data();
        if (InvokeByName(d, "PutPointsChannel", com::InvokeKind::Method,
                         {com::Variant(int32_t{o.signals[i].channel}), com::Variant(data)}, nullptr, &error) !=
            com::S_OK)
          return Fail(error);
      }
    }
  }

  // Shows the actions and the stored frames, and is the only paint when there are no signals.
  // SavePng comes after it so that the file has the finished picture.
  if (!host->Paint()) return Fail("the paint failed");
  // The control's messages go to the error output, which keeps standard output for the values
  // printed by --get and --call.
  for (const auto& m : host->messages) std::fprintf(stderr, "plotra-snapshot: control says: %s\n", com::ToUtf8(m.text).c_str());
  if (!host->SavePng(o.output, &error)) return Fail("cannot write " + o.output + ": " + error);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  const int rc = ParseOptions(argc, argv, &o);
  // Help has printed its text and counts as success; other codes come from Usage.
  if (rc == -1) return 0;
  if (rc != 0) return rc;
  return Run(o);
}
