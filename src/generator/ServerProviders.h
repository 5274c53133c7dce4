#pragma once

#include <QStringList>

namespace host {
class DataServer;
}

// The providers of the data module's selections: the server answers with these statements
// when a client sends none.
namespace generator {

// The type query at design time, the relations and the cost-centre name; the movement
// selection is generator::SentenciaMovimientos().
QStringList SentenciaTiposMovimiento();
QStringList SentenciaRelaciones();
QStringList SentenciaCentroCosto();

// Gives the server each selection's provider ("DtsP...") and its twin ("DSP..."). A
// provider the server has already is kept: a data module on the same connection may hold
// its statement.
void RegistrarProveedores(host::DataServer& server);

}  // namespace generator
