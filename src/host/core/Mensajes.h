#pragma once

#include <QString>

// Message boxes as the logic sees them: a kind, a text and a single OK button. The GUI
// shows a message box, the command line prints; tests record.
namespace host {

enum class TTipoMensaje { Informacion, Advertencia, Error };

class IMensajes {
 public:
  virtual ~IMensajes() = default;
  // Returns when the user has acknowledged the message.
  virtual void Mostrar(TTipoMensaje tipo, const QString& texto) = 0;
};

}  // namespace host
