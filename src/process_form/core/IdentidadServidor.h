#pragma once

#include <QString>

// The module's remote data server. The plug-in hands it to the host's session, and the
// process form and the command line name it on their connection: one identity for all three.
namespace process_form {

QString ServidorDatosGUID();
QString ServidorDatosNombre();

}  // namespace process_form
