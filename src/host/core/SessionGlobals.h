#pragma once

#include "platform/rtl/Text.h"

#include <QString>

#include <cstdint>
#include <memory>

// The host's session globals, filled by the plug-in's load functions and read by the
// process form, the generator and the connection to the data server. One set per process.
namespace host {

extern QString gStProtocolo;
extern QString gStAliasCnx;
extern QString gStParSrv;
extern QString gStParUsu;
extern QString gStParPas;  // password: reaches the database driver and nothing else
extern QString gStParEmp;
extern QString gStParHpv;
// Replaced (never released) by each parse of the extra parameters.
extern std::shared_ptr<rtl::StringList> gSlParams;
extern QString gStServerGUID;
extern QString gStServerName;
extern QString gStServerGUIDNet;
extern QString gStServerNameNet;
extern QString gStPublicKeyToken;
extern QString gStVersionCliente;
extern QString gStFechaCliente;
extern QString gStNombProg;
// The host's user code and session number: the host sets them with
// Application().SetSesion, and the plug-in's load takes them into its own copy
// (Application().TomarSesion), as the company travels on the application's tag.
extern QString gStCodiUsua;
extern std::int32_t gInSessionID;

// Back to the state of a process that has loaded nothing (tests use it).
void ResetSessionGlobals();

}  // namespace host
