// What the caller asked, as the run record keeps it.
#include "generator/DNmDelvo.h"

#include "host/core/Application.h"
#include "host/core/SessionDatabase.h"
#include "host/core/SessionGlobals.h"
#include "platform/rtl/SystemUser.h"

#include <QLocale>

void TDtmNmDelvo::AnotarSolicitud(generator::TRegistroCorrida& c) const {
  const TSolicitud& s = solicitud_;
  c.Usuario = !s.Usuario.isEmpty() ? s.Usuario : host::gStCodiUsua;
  // A session without a user of the suite is still somebody's: the account it runs as.
  if (c.Usuario.isEmpty()) c.Usuario = rtl::UsuarioDelSistema();
  c.Sesion = s.Sesion >= 0 ? s.Sesion : host::gInSessionID;
  c.CodigoEmpresa =
      s.CodigoEmpresa >= 0 ? s.CodigoEmpresa : static_cast<int>(host::Application().Tag());
  c.NombreEmpresa = s.NombreEmpresa;
  c.Tasa = FValorDolar;
  c.TasaEscrita = s.TasaEscrita.isEmpty() ? QString::number(FValorDolar, 'g', 17) : s.TasaEscrita;
  c.Locale = s.Locale.isEmpty() ? QLocale().name() : s.Locale;
  c.Restricciones = s.Restricciones;
  c.Salida = FPathArchivoSalida;
  if (!s.Origen.Driver.isEmpty()) {
    c.Origen = s.Origen;
  } else {
    // The session's database, as the host connected to it; its password stays out.
    c.Origen.Driver = host::gStProtocolo.toUpper();
    if (host::BaseDeLaSesionEsArchivo()) {
      c.Origen.Archivo = host::gStAliasCnx;
    } else {
      c.Origen.Servidor = host::gStParSrv;
      c.Origen.Alias = host::gStAliasCnx;
    }
  }
}
