#pragma once

#include <QString>

namespace generator {

// The module's own work folder below the installation root (C:\Zelmar\Zuzo\nm\wrk), where
// the files go when the caller names no folder, and its error file.
QString CarpetaTrabajoModulo();
QString ArchivoErroresModulo();

// A fresh installation has no work folder yet: it is made when `carpeta` is the module's
// own and missing. A folder the user names is the user's, and must exist already (the run
// refuses it otherwise). Raises rtl::EInOutError when the folder cannot be made.
void CrearCarpetaTrabajoSiFalta(const QString& carpeta);

}  // namespace generator
