#include "host/core/Application.h"

#include <QCoreApplication>
#include <QVariant>

namespace host {

TApplication& TApplication::Instance() {
  static TApplication app;
  return app;
}

namespace {
constexpr const char* kTagProperty = "znmApplicationTag";
}

long long TApplication::Tag() const {
  if (QCoreApplication* app = QCoreApplication::instance()) {
    const QVariant v = app->property(kTagProperty);
    if (v.isValid()) return v.toLongLong();
  }
  return tag_;
}

void TApplication::SetTag(long long tag) {
  tag_ = tag;
  if (QCoreApplication* app = QCoreApplication::instance())
    app->setProperty(kTagProperty, QVariant::fromValue(tag));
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
