#include "boundary/Modulo.h"

#include "boundary/Identidad.h"
#include "boundary/SepararParametros.h"
#include "general_library/UGnLibre.h"
#include "generator/DNmDelvo.h"
#include "host/core/Application.h"
#include "host/core/FormaProcesosDatos.h"
#include "host/core/SClientDataSet.h"
#include "host/core/SessionGlobals.h"
#include "host/core/SessionPassword.h"
#include "host/widgets/WindowHandle.h"
#include "platform/rtl/Conversions.h"
#include "platform/rtl/Text.h"
#include "process_form/core/IdentidadServidor.h"
#include "process_form/window/UNmDelvo.h"

#include <QCoreApplication>

#include <memory>
#include <vector>

namespace boundary {

namespace {

struct Juego {
  QPointer<TDtmGnLibre> libre;
  // The form's non-visual part: made before the generator, which reaches the server
  // through it, and released after everything that uses its connection.
  std::unique_ptr<host::TFormaProcesosDatos> datos;
  QPointer<TDtmNmDelvo> generador;
  QPointer<TFrmNmDelvo> forma;
};

// Every set of objects made by a load and not yet released, oldest first, and the form
// the last load handed out. Plain pointers, made on first use, without destructors of
// their own: the library's teardown may still need them after the other statics are gone,
// and objects left alive must not be released behind its back. LiberarEstado frees them.
std::vector<Juego>* gJuegos = nullptr;
QPointer<TFrmNmDelvo>* gVentana = nullptr;

std::vector<Juego>& Juegos() {
  if (!gJuegos) gJuegos = new std::vector<Juego>;
  return *gJuegos;
}

QPointer<TFrmNmDelvo>& Ventana() {
  if (!gVentana) gVentana = new QPointer<TFrmNmDelvo>;
  return *gVentana;
}

// A host may let its application object go without unloading: the data modules, its
// children, would then go with it while the form's grid is still bound to the generator's
// dataset. Every set is released, form first, when the application is about to quit, or,
// for a host that never runs its event loop to the end, when the application's destructor
// starts: Qt's post routines run there, while the widgets and their style still stand
// (its destroyed signal comes too late for widgets). The watch is an object of ours, not a
// child of the application, and both hooks end with the library's bookkeeping.
QObject* gVigia = nullptr;

// Qt forgets its post routines once it has run them: the watch goes with the application,
// and a later application gets its own at the next load.
void AlCerrarAplicacion() {
  Descargar();
  delete gVigia;
  gVigia = nullptr;
}

void VigilarAplicacion() {
  QCoreApplication* app = QCoreApplication::instance();
  if (gVigia || !app) return;
  gVigia = new QObject;
  QObject::connect(app, &QCoreApplication::aboutToQuit, gVigia, [] { Descargar(); });
  qAddPostRoutine(&AlCerrarAplicacion);
}

void DejarDeVigilar() {
  if (!gVigia) return;
  qRemovePostRoutine(&AlCerrarAplicacion);
  delete gVigia;
  gVigia = nullptr;
}

void Liberar(Juego& j) {
  if (j.forma) {
    j.forma->close();
    delete j.forma.data();
  }
  delete j.generador.data();
  delete j.libre.data();
  j.datos.reset();
}

}  // namespace

TDtmGnLibre* DtmGnLibre() { return JuegosVivos() ? Juegos().back().libre.data() : nullptr; }
TDtmNmDelvo* DtmNmDelvo() { return JuegosVivos() ? Juegos().back().generador.data() : nullptr; }
TFrmNmDelvo* FrmNmDelvo() { return JuegosVivos() ? Juegos().back().forma.data() : nullptr; }
TFrmNmDelvo* FrmNmDelvoVentana() { return gVentana ? gVentana->data() : nullptr; }

std::uint32_t Cargar(const ParametrosCarga& p) {
  host::gStParSrv = p.servidor;
  host::gStParUsu = p.usuario;
  host::gStParPas = p.clave;
  if (!p.clave.isEmpty()) host::ProtegerMemoriaConSecreto();
  host::gStParEmp = p.empresa;
  host::gStParHpv = p.extra;
  host::gStAliasCnx = p.alias;
  if (!rtl::Trim(host::gStParHpv).isEmpty()) {
    auto lista = std::make_shared<rtl::StringList>();
    SepararParametros(host::gStParHpv, *lista);
    host::gSlParams = lista;
  }
  host::gStProtocolo = p.protocolo;
  host::gStServerGUID = process_form::ServidorDatosGUID();
  host::gStServerName = process_form::ServidorDatosNombre();
  host::gStServerGUIDNet = Texto(kServerGUIDNet);
  host::gStServerNameNet = Texto(kServerNameNet);
  host::gStPublicKeyToken = Texto(kPublicKeyToken);
  SepararVersion(p.version, host::gStVersionCliente, host::gStFechaCliente);
  // The user and session the host set in its own copy of the globals reach ours through
  // the application object; a host that published none leaves what this copy holds.
  host::Application().TomarSesion();

  // The data modules belong to the application object, as the host's did; the form is a
  // window of its own until the host embeds it.
  QObject* owner = QCoreApplication::instance();
  VigilarAplicacion();
  Juegos().emplace_back();
  // The new set by index: a reference into the vector would not survive a reallocation.
  const std::size_t n = Juegos().size() - 1;
  Juegos()[n].libre = new TDtmGnLibre(owner);
  // The first run of the session finds an open, empty error list.
  Juegos()[n].libre->InicLog();
  Juegos()[n].datos = std::make_unique<host::TFormaProcesosDatos>();
  host::TFormaProcesosDatos& datos = *Juegos()[n].datos;
  TNmDelvoServicios servicios;
  servicios.DCOMCnction = &datos.DCOMCnction();
  servicios.QryGeneral = &datos.QryGeneral();
  servicios.CdsGnEmpre = &datos.CdsGnEmpre();
  servicios.DtmGnLibre = Juegos()[n].libre;
  Juegos()[n].generador = new TDtmNmDelvo(servicios, owner);
  Juegos()[n].forma = new TFrmNmDelvo(Juegos()[n].libre, Juegos()[n].generador, &datos);
  Ventana() = Juegos()[n].forma;
  return host::WindowHandle(Ventana());
}

void Descargar() {
  if (!gJuegos) return;
  auto& juegos = *gJuegos;
  // The host may close its frame from inside a run, through the messages the progress
  // window lets by: the run's objects are on the stack below. The run is told to stop and
  // the release waits for the next unload (or the library's teardown).
  bool enCurso = false;
  for (Juego& j : juegos) {
    if (j.forma && j.forma->EnProceso()) {
      if (j.generador) j.generador->SetContinuarProceso(false);
      enCurso = true;
    }
  }
  if (enCurso) return;
  while (!juegos.empty()) {
    Juego j = std::move(juegos.back());
    juegos.pop_back();
    Liberar(j);
  }
  if (gVentana) gVentana->clear();
}

int JuegosVivos() { return gJuegos ? static_cast<int>(gJuegos->size()) : 0; }

void LiberarEstado() {
  // The watch goes in any case: its hooks must not outlive the library's code.
  DejarDeVigilar();
  // Sets still alive (no application left to release them in) keep their bookkeeping.
  if (JuegosVivos() > 0) return;
  delete gJuegos;
  gJuegos = nullptr;
  delete gVentana;
  gVentana = nullptr;
}

void CambiarAltura(std::int32_t alto) {
  if (TFrmNmDelvo* f = FrmNmDelvoVentana()) f->CambiarAltura(alto);
}

void CambiarTamano(std::int32_t ancho, std::int32_t alto) {
  if (TFrmNmDelvo* f = FrmNmDelvoVentana()) f->CambiarTamano(ancho, alto);
}

void CambiarTamanoTexto(const QString& ancho, const QString& alto) {
  const std::int32_t a = rtl::StrToInt(ancho);
  const std::int32_t b = rtl::StrToInt(alto);
  CambiarTamano(a, b);
}

}  // namespace boundary
