// Library project CNmDelvo: the functions the host calls. Each export runs on the host's
// user-interface thread and catches everything: an exception must not unwind into the
// host's frames, so it goes to the error display and the export returns normally (a load
// then answers 0).
//
// Lifecycle choices of this library:
// - A second load without an unload makes a new set of objects and points the references
//   at it; the earlier set stays alive and is released by the unload with the new one.
// - An unload with nothing loaded, or a second unload, does nothing.
// - The resize exports do nothing while no form is loaded.
// - Parameter texts longer than 32,767 characters are refused: the load fails with a clear
//   error and touches neither the session nor the objects.
// - When the library goes away with objects still alive (the host never unloaded), they
//   are released then, while the application object still exists.

#include "boundary/Identidad.h"
#include "boundary/Modulo.h"
#include "boundary/SepararParametros.h"
#include "boundary/WideString.h"
#include "host/widgets/ErrorDisplay.h"
#include "platform/rtl/Exception.h"

#include <QApplication>
#include <QThread>

#include <cstdint>
#include <cstdio>
#include <functional>

#define ZNM_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// Only a Qt GUI application on its own thread can hold our windows.
bool EnHiloDeInterfaz() {
  auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
  if (!app) {
    host::MostrarError(QStringLiteral("ZNmDelvo necesita la aplicación gráfica del anfitrión"));
    return false;
  }
  if (QThread::currentThread() != app->thread()) {
    // No widget may be made on this thread, not even the message box that would refuse
    // the call; nor is the refusal queued to the interface thread, whose event could come
    // after the host has closed this library. It goes to the standard error stream.
    std::fprintf(stderr, "ZNmDelvo se llama desde un hilo que no es el de la interfaz\n");
    return false;
  }
  return true;
}

void ParametroLargo(int posicion) {
  throw rtl::Exception(QStringLiteral("El parámetro %1 tiene más de %2 caracteres")
                           .arg(posicion)
                           .arg(boundary::kMaxParametro));
}

QString DeWideString(const char16_t* s, int posicion) {
  if (boundary::WideStringLength(s) > boundary::kMaxParametro) ParametroLargo(posicion);
  return boundary::FromWideString(s);
}

QString DeTerminado(const char16_t* s, int posicion) {
  QString out;
  if (!boundary::FromZeroTerminated(s, boundary::kMaxParametro, out)) ParametroLargo(posicion);
  return out;
}

using Lector = QString (*)(const char16_t*, int);

std::uint32_t Cargar(Lector leer, const char16_t* p2, const char16_t* p3, const char16_t* p4,
                     const char16_t* p5, const char16_t* p6, const char16_t* p7, const char16_t* p8,
                     const char16_t* p9) {
  if (!EnHiloDeInterfaz()) return 0;
  std::uint32_t handle = 0;
  host::Protegido([&] {
    boundary::ParametrosCarga p;
    p.protocolo = leer(p2, 2);
    p.alias = leer(p3, 3);
    p.servidor = leer(p4, 4);
    p.usuario = leer(p5, 5);
    p.clave = leer(p6, 6);
    p.empresa = leer(p7, 7);
    p.extra = leer(p8, 8);
    p.version = leer(p9, 9);
    handle = boundary::Cargar(p);
  });
  return handle;
}

void Ejecutar(const std::function<void()>& f) {
  if (!EnHiloDeInterfaz()) return;
  host::Protegido(f);
}

void CopiaDe(char16_t** result, const char16_t* constante) {
  if (!result) return;
  boundary::FreeWideString(*result);
  *result = boundary::AllocWideString(boundary::Texto(constante));
}

void DireccionDe(const char16_t** result, const char16_t* constante) {
  if (result) *result = constante;
}

// Releases what the host left loaded when the library itself goes away.
struct Despedida {
  ~Despedida() {
    if (boundary::JuegosVivos() > 0 && qobject_cast<QApplication*>(QCoreApplication::instance())) {
      try {
        boundary::Descargar();
      } catch (...) {
      }
    }
    boundary::LiberarEstado();
  }
} despedida;

}  // namespace

ZNM_EXPORT std::uint32_t ZOpLoadDll(std::int32_t /*p1*/, const char16_t* p2, const char16_t* p3,
                                    const char16_t* p4, const char16_t* p5, const char16_t* p6,
                                    const char16_t* p7, const char16_t* p8, const char16_t* p9) {
  return Cargar(&DeWideString, p2, p3, p4, p5, p6, p7, p8, p9);
}

ZNM_EXPORT std::uint32_t ZOpLoadDllW(std::int32_t /*p1*/, const char16_t* p2, const char16_t* p3,
                                     const char16_t* p4, const char16_t* p5, const char16_t* p6,
                                     const char16_t* p7, const char16_t* p8, const char16_t* p9) {
  return Cargar(&DeTerminado, p2, p3, p4, p5, p6, p7, p8, p9);
}

ZNM_EXPORT void ZOpUnLoadDll() {
  Ejecutar([] { boundary::Descargar(); });
}

ZNM_EXPORT void getServerGuidNet(char16_t** result) { CopiaDe(result, boundary::kServerGUIDNet); }
ZNM_EXPORT void getServerNameNet(char16_t** result) { CopiaDe(result, boundary::kServerNameNet); }
ZNM_EXPORT void getServerPublicT(char16_t** result) { CopiaDe(result, boundary::kPublicKeyToken); }

ZNM_EXPORT void getServerGuidNetW(const char16_t** result) {
  DireccionDe(result, boundary::kServerGUIDNet);
}
ZNM_EXPORT void getServerNameNetW(const char16_t** result) {
  DireccionDe(result, boundary::kServerNameNet);
}
ZNM_EXPORT void getServerPublicTW(const char16_t** result) {
  DireccionDe(result, boundary::kPublicKeyToken);
}

ZNM_EXPORT void CambiarAltura(std::int32_t alto) {
  Ejecutar([&] { boundary::CambiarAltura(alto); });
}

ZNM_EXPORT void CambiarTamano(std::int32_t ancho, std::int32_t alto) {
  Ejecutar([&] { boundary::CambiarTamano(ancho, alto); });
}

ZNM_EXPORT void CambiarTamanoW(const char16_t* ancho, const char16_t* alto) {
  Ejecutar([&] {
    // The first text, then the second: the error names the first one that is wrong.
    const QString a = DeWideString(ancho, 1);
    const QString b = DeWideString(alto, 2);
    boundary::CambiarTamanoTexto(a, b);
  });
}

ZNM_EXPORT char16_t* ZnmAllocWideString(const char16_t* text, std::uint32_t length) {
  return boundary::AllocWideString(text, length);
}

ZNM_EXPORT void ZnmFreeWideString(char16_t* s) { boundary::FreeWideString(s); }
