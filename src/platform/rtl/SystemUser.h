#pragma once

#include <QString>

namespace rtl {

// The operating-system account the process runs as: the password database's name for the
// effective user, else LOGNAME or USER (cron sets only LOGNAME); empty when none says.
QString UsuarioDelSistema();

}  // namespace rtl
