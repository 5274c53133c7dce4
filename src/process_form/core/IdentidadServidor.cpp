/*
 * Returns the fixed GUID and name by which the remote data server is identified.
 */
#include "process_form/core/IdentidadServidor.h"

namespace process_form {

QString ServidorDatosGUID() { return QStringLiteral("{5D59D6C8-E153-41E3-A914-351030C2CA12}"); }

QString ServidorDatosNombre() { return QStringLiteral("ZNmDelvo.ZNmDelvoDmr"); }

}  // namespace process_form
