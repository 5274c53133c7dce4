/*
 * Strips each error text down to its cause with a chain of patterns, then counts equal causes
 * through a hash of positions in the result vector; sorting waits until the counting ends, because
 * it moves the groups and makes those positions stale.
 */
#include "general_library/ErrorReportSummary.h"

#include <QHash>
#include <QRegularExpression>

#include <algorithm>

namespace gnlibre {

QString CausaDeError(const QString& entrada) {
  static const QRegularExpression codigo(QStringLiteral("^\\s*<b>.*?</b>\\s*"));
  static const QRegularExpression comillas(QStringLiteral("'[^']*'|\"[^\"]*\""));
  // Punctuation touching a number goes with it: "cuenta 510505, saldo 1.234,50" becomes "cuenta #
  // saldo #".
  static const QRegularExpression numeros(QStringLiteral("\\d[\\d.,:/-]*"));
  static const QRegularExpression blancos(QStringLiteral("\\s+"));
  QString c = entrada;
  c.remove(codigo);
  // "…: empresa 1, cuenta 510505, fecha …": what follows the last colon names the movement.
  const qsizetype dosPuntos = c.lastIndexOf(QLatin1String(": "));
  // An entry with nothing before its last ": " stays whole, as cutting it would leave an empty
  // cause.
  if (dosPuntos > 0 && !c.left(dosPuntos).trimmed().isEmpty()) c.truncate(dosPuntos);
  c.replace(comillas, QStringLiteral("…"));
  c.replace(numeros, QStringLiteral("#"));
  c.replace(blancos, QStringLiteral(" "));
  return c.trimmed();
}

std::vector<TCausaError> AgruparCausas(const QStringList& entradas) {
  std::vector<TCausaError> grupos;
  QHash<QString, size_t> indice;
  for (const QString& e : entradas) {
    const QString causa = CausaDeError(e);
    const auto it = indice.constFind(causa);
    if (it == indice.constEnd()) {
      // The size before the push is the new group's position, so this insert must come first.
      indice.insert(causa, grupos.size());
      grupos.push_back({causa, 1});
    } else {
      ++grupos[*it].Cantidad;
    }
  }
  std::stable_sort(grupos.begin(), grupos.end(), [](const TCausaError& a, const TCausaError& b) {
    return a.Cantidad > b.Cantidad;
  });
  return grupos;
}

}  // namespace gnlibre
