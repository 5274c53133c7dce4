#pragma once

#include "host/core/Mensajes.h"

class QWidget;

namespace host {

// The GUI's message boxes: modal over the given window, the icon of the kind, the
// application's name as title.
class TMensajesVentana : public IMensajes {
 public:
  explicit TMensajesVentana(QWidget* parent = nullptr) : parent_(parent) {}
  void Mostrar(TTipoMensaje tipo, const QString& texto) override;
  // Sí and No, No the default: Enter or Escape never confirm.
  bool Confirmar(const QString& texto) override;
  // OK and "Abrir carpeta", which opens the folder in the desktop's file manager.
  void MostrarConCarpeta(TTipoMensaje tipo, const QString& texto, const QString& carpeta) override;

 private:
  QWidget* parent_;
};

}  // namespace host
