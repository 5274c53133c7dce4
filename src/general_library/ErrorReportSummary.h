#pragma once

#include <QString>
#include <QStringList>

#include <vector>

// The summary band of the error report: the causes of the errors, each with its count.
namespace gnlibre {

// The cause of an error entry: the entry without its code ("<b>Tipo: N:</b>  "), with the
// movement's details taken out (what follows the last ": ", then numbers become "#" and
// quoted values "…") and its blanks collapsed, so that the same failure on a thousand
// movements reads as one cause.
QString CausaDeError(const QString& entrada);

struct TCausaError {
  QString Causa;
  int Cantidad = 0;
};

// The entries grouped by cause, largest group first (ties in the order first seen).
std::vector<TCausaError> AgruparCausas(const QStringList& entradas);

}  // namespace gnlibre
