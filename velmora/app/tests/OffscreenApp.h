// A Qt application on the off-screen platform for one test, with the component
// registry in a temporary folder of its own. What it changes (the two
// variables, the folder) is put back or removed when it goes.
#ifndef APP_TESTS_OFFSCREENAPP_H
#define APP_TESTS_OFFSCREENAPP_H

#include <QApplication>

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace velmora::test {

// A variable set for the life of the object; what was there comes back.
class ScopedEnvironment {
 public:
  ScopedEnvironment(const char* name, const std::string& value) : name_(name) {
    if (const char* old = std::getenv(name))
      saved_ = old;
    ::setenv(name, value.c_str(), 1);
  }
  ~ScopedEnvironment() {
    if (saved_)
      ::setenv(name_, saved_->c_str(), 1);
    else
      ::unsetenv(name_);
  }
  ScopedEnvironment(const ScopedEnvironment&) = delete;
  ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

 private:
  const char* name_;
  std::optional<std::string> saved_;
};

class OffscreenApp {
 public:
  OffscreenApp() = default;
  ~OffscreenApp() {
    if (!folder_.empty())
      std::system(("rm -rf '" + folder_ + "'").c_str());
  }
  OffscreenApp(const OffscreenApp&) = delete;
  OffscreenApp& operator=(const OffscreenApp&) = delete;

  // The temporary folder (the registry lives in its "Tessarin").
  const std::string& Folder() const { return folder_; }

 private:
  static std::string MakeFolder() {
    char tmpl[] = "/tmp/velmora_app_XXXXXX";
    if (!::mkdtemp(tmpl)) {
      ADD_FAILURE() << "no temporary folder";
      return {};
    }
    return tmpl;
  }

  std::string folder_ = MakeFolder();
  ScopedEnvironment platform_{"QT_QPA_PLATFORM", "offscreen"};
  ScopedEnvironment registry_{"VELMORA_COM_REGISTRY_DIR", folder_ + "/Tessarin"};
  int argc_ = 1;
  char name_[18] = "velmora_app_tests";
  char* argv_[2] = {name_, nullptr};
  QApplication app_{argc_, argv_};
};

} // namespace velmora::test

#endif
