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

  // The host and each plug-in carry their own copy of this object but share one Qt
  // application: the tag lives on it, so the company the host sets is the one the
  // plug-in reads.
  long long Tag() const;
  void SetTag(long long tag);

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
