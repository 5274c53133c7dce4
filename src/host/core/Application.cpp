/*
 * Holds this module's application object and shares its tag and session with other modules through
 * dynamic properties of the Qt application. The setters write the local copy and the property; Tag
 * prefers the property, and TomarSesion copies the session into this module's globals, so it must
 * run after SetSesion elsewhere.
 */
#include "host/core/Application.h"

#include "host/core/SessionGlobals.h"

#include <QCoreApplication>
#include <QVariant>

namespace host {

TApplication& TApplication::Instance() {
  static TApplication app;
  return app;
}

namespace {
// These names are the contract between modules: host and plug-ins must use the same ones.
constexpr const char* kTagProperty = "znmApplicationTag";
constexpr const char* kCodiUsuaProperty = "znmCodiUsua";
constexpr const char* kSessionIDProperty = "znmSessionID";
}  // namespace

long long TApplication::Tag() const {
  if (QCoreApplication* app = QCoreApplication::instance()) {
    const QVariant v = app->property(kTagProperty);
    // An unset property is invalid, not 0, so a tag set before the Qt application existed is still
    // found in tag_.
    if (v.isValid()) return v.toLongLong();
  }
  return tag_;
}

void TApplication::SetTag(long long tag) {
  tag_ = tag;
  if (QCoreApplication* app = QCoreApplication::instance())
    app->setProperty(kTagProperty, QVariant::fromValue(tag));
}

void TApplication::SetSesion(const QString& codiUsua, std::int32_t sessionID) {
  gStCodiUsua = codiUsua;
  gInSessionID = sessionID;
  if (QCoreApplication* app = QCoreApplication::instance()) {
    app->setProperty(kCodiUsuaProperty, codiUsua);
    app->setProperty(kSessionIDProperty, QVariant::fromValue(sessionID));
  }
}

bool TApplication::TomarSesion() const {
  QCoreApplication* app = QCoreApplication::instance();
  if (!app) return false;
  const QVariant usuario = app->property(kCodiUsuaProperty);
  const QVariant sesion = app->property(kSessionIDProperty);
  // Both values must be there; otherwise the globals keep what they had.
  if (!usuario.isValid() || !sesion.isValid()) return false;
  gStCodiUsua = usuario.toString();
  gInSessionID = sesion.value<std::int32_t>();
  return true;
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
