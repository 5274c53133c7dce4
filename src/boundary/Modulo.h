#pragma once

#include <QPointer>
#include <QString>

#include <cstdint>

class TDtmGnLibre;
class TDtmNmDelvo;
class TFrmNmDelvo;

// Loading and unloading of the module behind the exports of CNmDelvo: the session
// parameters into the host's globals, then the objects in their fixed order.
namespace boundary {

// Load parameters 2 to 9, in their order; parameter 1 is the host's and never read.
struct ParametrosCarga {
  QString protocolo;
  QString alias;
  QString servidor;
  QString usuario;
  QString clave;
  QString empresa;
  QString extra;
  QString version;  // version;date
};

// Module references of the most recent load; null before any load and after an unload.
TDtmGnLibre* DtmGnLibre();
TDtmNmDelvo* DtmNmDelvo();
TFrmNmDelvo* FrmNmDelvo();
// The second form reference: the form the load handed out and the resize exports act on.
TFrmNmDelvo* FrmNmDelvoVentana();

// Stores the parameters and creates the three objects; returns the form's window handle.
// An error while creating an object leaves the function; what was made before it stays
// and is released by the next unload.
std::uint32_t Cargar(const ParametrosCarga& p);

// Closes and releases the form, then the generator, then the general library. A second
// load without an unload keeps the earlier set alive (the host may still show its
// window); the unload releases every set, newest first. Unloading with nothing loaded,
// or twice, does nothing. An unload that comes while a run goes on stops the run and
// releases nothing: the next unload does.
void Descargar();

// How many sets of objects are alive (tests and the library's own teardown use it).
int JuegosVivos();

// Frees the module's own bookkeeping when no set is alive: the library's teardown calls
// it, so that a host that opens and closes the library again and again loses nothing.
// The watch on the application (the release when it quits or is destroyed, which the
// first load sets up) ends here in any case, so that no hook outlives the library's code.
void LiberarEstado();

// The base form's resize operations on the form of the most recent load. With no form
// loaded they do nothing: the host may resize its frame before loading or after closing.
void CambiarAltura(std::int32_t alto);
void CambiarTamano(std::int32_t ancho, std::int32_t alto);
// Both texts converted first (rtl::EConvertError on one that is not an integer, the form
// untouched), then resized as CambiarTamano.
void CambiarTamanoTexto(const QString& ancho, const QString& alto);

}  // namespace boundary
