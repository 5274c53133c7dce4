#pragma once

#include "host/core/Mensajes.h"

class QWidget;

namespace host {

// The GUI's message boxes: modal over the given window, one OK button, the icon of the
// kind, the application's name as title.
class TMensajesVentana : public IMensajes {
 public:
  explicit TMensajesVentana(QWidget* parent = nullptr) : parent_(parent) {}
  void Mostrar(TTipoMensaje tipo, const QString& texto) override;

 private:
  QWidget* parent_;
};

}  // namespace host
