/*
 * Builds a message box on the stack, gives it an object name, has PrepararCajaMensaje style it and
 * runs it with exec(), so a call returns only once the user has closed the box. The three methods
 * differ in their buttons and in what those do: a plain notice, a question whose answer becomes a
 * bool, and a notice with an extra button that acts while the box stays open.
 */
#include "host/widgets/MessageBoxes.h"

#include "host/widgets/Idioma.h"

#include <QApplication>
#include <QDesktopServices>
#include <QMessageBox>
#include <QPushButton>
#include <QUrl>

namespace host {

namespace {

// Any kind other than Advertencia and Error gets the information icon.
QMessageBox::Icon Icono(TTipoMensaje tipo) {
  if (tipo == TTipoMensaje::Advertencia) return QMessageBox::Warning;
  if (tipo == TTipoMensaje::Error) return QMessageBox::Critical;
  return QMessageBox::Information;
}

}  // namespace

void TMensajesVentana::Mostrar(TTipoMensaje tipo, const QString& texto) {
  QMessageBox box(Icono(tipo), QApplication::applicationDisplayName(), texto, QMessageBox::Ok,
                  parent_);
  box.setObjectName(QStringLiteral("ZnmMensaje"));
  PrepararCajaMensaje(box, parent_);
  box.exec();
}

bool TMensajesVentana::Confirmar(const QString& texto) {
  QMessageBox box(QMessageBox::Question, QApplication::applicationDisplayName(), texto,
                  QMessageBox::Yes | QMessageBox::No, parent_);
  box.setObjectName(QStringLiteral("ZnmPregunta"));
  box.setDefaultButton(QMessageBox::No);
  // Closing the window counts as Escape, so it answers No as well.
  box.setEscapeButton(QMessageBox::No);
  PrepararCajaMensaje(box, parent_);
  return box.exec() == QMessageBox::Yes;
}

void TMensajesVentana::MostrarConCarpeta(TTipoMensaje tipo, const QString& texto,
                                         const QString& carpeta) {
  QMessageBox box(Icono(tipo), QApplication::applicationDisplayName(), texto, QMessageBox::Ok,
                  parent_);
  box.setObjectName(QStringLiteral("ZnmResultado"));
  QPushButton* abrir = box.addButton(QStringLiteral("Abrir carpeta"), QMessageBox::ActionRole);
  abrir->setObjectName(QStringLiteral("BAbrirCarpeta"));
  // Without a folder the button stays visible but cannot be pressed.
  abrir->setEnabled(!carpeta.isEmpty());
  box.setDefaultButton(QMessageBox::Ok);
  PrepararCajaMensaje(box, parent_);
  // The box stays open: the clerk reads the totals beside the folder's window. The folder
  // goes to the desktop as a file URL, never through a command line built from its path.
  QObject::disconnect(abrir, &QAbstractButton::clicked, nullptr, nullptr);
  // The lambda keeps its own copy of the path, and box as context object ends the connection with
  // the box.
  QObject::connect(abrir, &QAbstractButton::clicked, &box,
                   [carpeta] { QDesktopServices::openUrl(QUrl::fromLocalFile(carpeta)); });
  box.exec();
}

}  // namespace host
