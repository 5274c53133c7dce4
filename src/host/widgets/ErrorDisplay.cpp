/*
 * Turns exceptions into a message for the user: Protegido catches what leaves a handler,
 * MostrarExcepcion picks the text, and MostrarError writes it to stderr and, in a widgets
 * application, to a message box.
 */
#include "host/widgets/ErrorDisplay.h"

#include "host/widgets/Idioma.h"

#include "platform/rtl/Exception.h"

#include <QApplication>
#include <QMessageBox>

#include <cstdio>

namespace host {

void MostrarError(const QString& mensaje, QWidget* parent) {
  std::fprintf(stderr, "%s\n", mensaje.toLocal8Bit().constData());
  // Widgets need a QApplication; with a plain QCoreApplication, or none, the message ends at
  // stderr.
  if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return;
  auto* box = new QMessageBox(QMessageBox::Critical, QApplication::applicationDisplayName(),
                              mensaje, QMessageBox::Ok, parent);
  box->setObjectName(QLatin1String(kErrorDisplayName));
  PrepararCajaMensaje(*box, parent);
  // show() returns at once, so the box lives on the heap and deletes itself when closed.
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->setWindowModality(Qt::ApplicationModal);
  box->show();
}

void MostrarExcepcion(const std::exception& e, QWidget* parent) {
  if (const auto* r = dynamic_cast<const rtl::Exception*>(&e)) {
    MostrarError(r->Message(), parent);
  } else {
    MostrarError(QString::fromLocal8Bit(e.what()), parent);
  }
}

bool Protegido(const std::function<void()>& handler, QWidget* parent) {
  try {
    handler();
    return true;
  } catch (const std::exception& e) {
    MostrarExcepcion(e, parent);
  } catch (...) {
    MostrarError(QStringLiteral("Error desconocido"), parent);
  }
  return false;
}

}  // namespace host
