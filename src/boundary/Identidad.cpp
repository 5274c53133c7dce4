/*
 * Gives storage to the constants that Cargar turns into QStrings for the host's globals.
 */
#include "boundary/Identidad.h"

namespace boundary {

const char16_t kServerGUIDNet[] = u"{E10C887D-BA4F-48B4-B77C-FFA9354DE272}";
const char16_t kServerNameNet[] = u"ZNmDelvoBD.ZNmDelvo";
const char16_t kPublicKeyToken[] = u"7c1e5a90d3f4b28e";

}  // namespace boundary
