#pragma once

#include <QString>
#include <QStringList>

// Texts the generation run derives from statements and paths; free of datasets so that
// each rule can be checked alone.
namespace generator {

// The movement statement as one text: its lines joined, each followed by CR LF, and then
// every CR and every LF replaced by a blank.
QString SentenciaEnUnaLinea(const QStringList& lineas);

// The lines of the type query: "SELECT TIP_CONT", the movement statement from its first
// "FROM " (found without regard to case, the text kept in its own case, so the user's
// restriction comes along), "GROUP BY TIP_CONT" and "ORDER BY TIP_CONT". Raises rtl::Exception
// "No fue posible encontrar la sentencia "FROM " en la sentencia SQL " + the text when
// there is no "FROM ".
QStringList SentenciaMovPorTipo(const QStringList& sentenciaMovimientos);

// The rule question: both flags of an account in one statement, with three parameters.
QString SentenciaReglasCuenta();

// A value as an error entry shows it: control characters by their code, so that the entry
// itself stays one line, and a very long text by its start and its length.
QString TextoVisible(const QString& texto);

}  // namespace generator
