#pragma once

#include <QString>

// Fixed identity of the module's .NET data server (the data server's own identity is in
// process_form/core/IdentidadServidor.h). The zero-terminated texts are the module's own
// constants: the W exports hand out their addresses, which stay the same for as long as the
// library is loaded.
namespace boundary {

extern const char16_t kServerGUIDNet[];
extern const char16_t kServerNameNet[];
extern const char16_t kPublicKeyToken[];

inline QString Texto(const char16_t* constante) { return QString::fromUtf16(constante); }

}  // namespace boundary
