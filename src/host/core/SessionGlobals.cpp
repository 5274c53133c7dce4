/*
 * Defines the process-wide session values and puts them back to empty texts, a null parameter list
 * and session number 0.
 */
#include "host/core/SessionGlobals.h"

namespace host {

QString gStProtocolo;
QString gStAliasCnx;
QString gStParSrv;
QString gStParUsu;
QString gStParPas;
QString gStParEmp;
QString gStParHpv;
std::shared_ptr<rtl::StringList> gSlParams;
QString gStServerGUID;
QString gStServerName;
QString gStServerGUIDNet;
QString gStServerNameNet;
QString gStPublicKeyToken;
QString gStVersionCliente;
QString gStFechaCliente;
QString gStNombProg;
QString gStCodiUsua;
std::int32_t gInSessionID = 0;

void ResetSessionGlobals() {
  // A text global added later must also be listed here, or its old value survives the reset.
  for (QString* s :
       {&gStProtocolo, &gStAliasCnx, &gStParSrv, &gStParUsu, &gStParPas, &gStParEmp, &gStParHpv,
        &gStServerGUID, &gStServerName, &gStServerGUIDNet, &gStServerNameNet, &gStPublicKeyToken,
        &gStVersionCliente, &gStFechaCliente, &gStNombProg, &gStCodiUsua}) {
    s->clear();
  }
  // Drops this reference only; another holder of the list keeps it alive.
  gSlParams.reset();
  gInSessionID = 0;
}

}  // namespace host
