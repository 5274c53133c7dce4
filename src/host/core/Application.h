#pragma once

#include <QString>

#include <cstdint>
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

  // The suite's user code and session number of the host, the session globals
  // gStCodiUsua and gInSessionID. The host and each plug-in have a copy of those globals
  // of their own: SetSesion fills this copy's and publishes them on the Qt application,
  // as the tag is; TomarSesion fills this copy's from what the host published (the
  // plug-in's load calls it) and answers whether there was anything to take.
  void SetSesion(const QString& codiUsua, std::int32_t sessionID);
  bool TomarSesion() const;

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
