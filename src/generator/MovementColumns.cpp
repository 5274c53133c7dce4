#include "generator/MovementColumns.h"

namespace generator {

QString NombreColumnaMovimiento(TColumnaMovimiento c) {
  return QString::fromLatin1(ColumnaMovimiento(c).nombre);
}

QString EtiquetaColumnaMovimiento(TColumnaMovimiento c) {
  return QString::fromUtf8(ColumnaMovimiento(c).etiqueta);
}

const TDefColumnaMovimiento* BuscarColumnaMovimiento(const QString& nombre) {
  for (const TDefColumnaMovimiento& d : kColumnasMovimiento) {
    if (nombre.compare(QLatin1String(d.nombre), Qt::CaseInsensitive) == 0) return &d;
  }
  return nullptr;
}

QString EtiquetaColumnaMovimiento(const QString& nombre) {
  const TDefColumnaMovimiento* d = BuscarColumnaMovimiento(nombre);
  return d ? QString::fromUtf8(d->etiqueta) : nombre;
}

QStringList NombresColumnasMovimiento() {
  QStringList out;
  for (const TDefColumnaMovimiento& d : kColumnasMovimiento) out << QLatin1String(d.nombre);
  return out;
}

QString ListaColumnasMovimiento() { return NombresColumnasMovimiento().join(QLatin1String(", ")); }

QStringList SentenciaMovimientos() {
  // Four columns a line. The first line keeps the blank after its last comma: the text the
  // server receives, and what the run derives from it, stay as they always were.
  constexpr std::size_t kPorLinea = 4;
  const QStringList nombres = NombresColumnasMovimiento();
  QStringList lineas;
  for (qsizetype i = 0; i < nombres.size(); i += kPorLinea) {
    QString linea = lineas.isEmpty() ? QStringLiteral("SELECT ") : QStringLiteral("       ");
    linea += nombres.mid(i, kPorLinea).join(QLatin1String(", "));
    if (i + static_cast<qsizetype>(kPorLinea) < nombres.size())
      linea += lineas.isEmpty() ? QLatin1String(", ") : QLatin1String(",");
    lineas << linea;
  }
  // A movement without a type is selected too: it must reach the run as an error, not
  // vanish from every file.
  lineas << QStringLiteral("FROM NM_NCMOV")
         << QStringLiteral("WHERE (TIP_CONT <> 'R' OR TIP_CONT IS NULL)") << QStringLiteral(" ");
  return lineas;
}

}  // namespace generator
