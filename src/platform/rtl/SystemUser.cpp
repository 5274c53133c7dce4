/*
 * Names the account from the password database, by effective user id, before trying the
 * environment.
 */
#include "platform/rtl/SystemUser.h"

#include <pwd.h>
#include <unistd.h>

#include <vector>

namespace rtl {

QString UsuarioDelSistema() {
  // Holds the strings that the fields of hallada point to, so it must outlive their use.
  std::vector<char> buffer(16384);
  passwd entrada{};
  passwd* hallada = nullptr;
  if (::getpwuid_r(::geteuid(), &entrada, buffer.data(), buffer.size(), &hallada) == 0 && hallada &&
      hallada->pw_name && *hallada->pw_name)
    return QString::fromLocal8Bit(hallada->pw_name);
  for (const char* variable : {"LOGNAME", "USER"}) {
    const QString v = qEnvironmentVariable(variable);
    if (!v.isEmpty()) return v;
  }
  return {};
}

}  // namespace rtl
