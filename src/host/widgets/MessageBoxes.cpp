/*
 * Shows a message in a modal box and returns only once the user has closed it.
 */
#include "host/widgets/MessageBoxes.h"

#include "host/widgets/Idioma.h"

#include <QApplication>
#include <QMessageBox>

namespace host {

void TMensajesVentana::Mostrar(TTipoMensaje tipo, const QString& texto) {
  // A kind other than Advertencia or Error keeps this icon.
  QMessageBox::Icon icono = QMessageBox::Information;
  if (tipo == TTipoMensaje::Advertencia) icono = QMessageBox::Warning;
  if (tipo == TTipoMensaje::Error) icono = QMessageBox::Critical;
  QMessageBox box(icono, QApplication::applicationDisplayName(), texto, QMessageBox::Ok, parent_);
  box.setObjectName(QStringLiteral("ZnmMensaje"));
  PrepararCajaMensaje(box, parent_);
  box.exec();
}

}  // namespace host
