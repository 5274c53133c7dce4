#pragma once

#include <QString>

#include <functional>

namespace host {

// The host's application object, as the plug-in sees it: owner of the module's objects
// (a QObject), its tag holding the current company code, the executable's name, and the
// message pump that lets pending window messages through during long runs. The GUI
// installs a pump; without one, ProcessMessages runs Qt's event loop once when an
// application instance exists, and does nothing otherwise.
class TApplication {
 public:
  static TApplication& Instance();

  long long Tag() const { return tag_; }
  void SetTag(long long tag) { tag_ = tag; }

  // Full path of the running executable.
  QString ExeName() const;

  void ProcessMessages();
  void SetMessagePump(std::function<void()> pump) { pump_ = std::move(pump); }

 private:
  TApplication() = default;
  long long tag_ = 0;
  std::function<void()> pump_;
};

// Shorthand for TApplication::Instance().
TApplication& Application();

}  // namespace host
