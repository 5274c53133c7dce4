#pragma once

#include <QString>

// Message boxes as the logic sees them: a kind, a text and a single OK button; a question
// with Sí and No; an outcome that names a folder. The GUI shows message boxes, the command
// line prints; tests record.
namespace host {

enum class TTipoMensaje { Informacion, Advertencia, Error };

class IMensajes {
 public:
  virtual ~IMensajes() = default;
  // Returns when the user has acknowledged the message.
  virtual void Mostrar(TTipoMensaje tipo, const QString& texto) = 0;
  // True when the user answers Sí. No is the default answer, and the answer of a front
  // that cannot ask.
  virtual bool Confirmar(const QString& /*texto*/) { return false; }
  // A message about the files in `carpeta`, with a way to open the folder where the front
  // has one.
  virtual void MostrarConCarpeta(TTipoMensaje tipo, const QString& texto,
                                 const QString& /*carpeta*/) {
    Mostrar(tipo, texto);
  }
};

}  // namespace host
