/*
 * Stores the form's title and calls OnChange, if bound, after each set.
 */
#include "host/widgets/ZNotas.h"

namespace host {

TZNotas::TZNotas(QObject* owner) : QObject(owner) {}

void TZNotas::SetTituloForma(const QString& value) {
  tituloForma_ = value;
  if (OnChange) OnChange(this);
}

}  // namespace host
