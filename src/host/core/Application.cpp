#include "host/core/Application.h"

#include <QCoreApplication>

namespace host {

TApplication& TApplication::Instance() {
  static TApplication app;
  return app;
}

QString TApplication::ExeName() const {
  return QCoreApplication::instance() ? QCoreApplication::applicationFilePath() : QString();
}

void TApplication::ProcessMessages() {
  if (pump_) {
    pump_();
  } else if (QCoreApplication::instance()) {
    QCoreApplication::processEvents();
  }
}

TApplication& Application() { return TApplication::Instance(); }

}  // namespace host
