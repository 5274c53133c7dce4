/*
 * Builds the totals query and turns its rows, once held as TTotalBaseDatos, into a list of
 * disagreements with the run's own counts. Conciliar merges the rows by type, then looks for
 * differences in both directions. Sums are compared as whole and fractional parts, and become
 * cents only for the message text.
 */
#include "generator/Reconciliation.h"

#include "generator/JournalFormat.h"
#include "generator/RunText.h"

#include <cmath>

namespace generator {

QString TClaveTipo::Visible() const {
  return Nulo ? QStringLiteral("(nulo)") : TextoVisible(Texto);
}

// The wholes cancel as integers before the fractions join, so different splits of one amount
// agree: -1.25 is -2 and 0.75 by FLOOR, -1 and -0.25 by truncation, difference 0.
bool TSuma::AlCentavo(const TSuma& otra) const {
  const long double diferencia =
      static_cast<long double>(Enteros - otra.Enteros) + (Fracciones - otra.Fracciones);
  return std::fabs(diferencia) * 100 < 0.5L;
}

QString SentenciaTotalesPorTipo() {
  // Each nature's amounts as their whole pesos and their fractions, as TSuma keeps them.
  const auto partes = [](char naturaleza) {
    // The limit matches Sumable. A row outside it yields NULL, which SUM skips, though COUNT(*)
    // still counts it.
    const QString cuando =
        QStringLiteral("CASE WHEN M.NAT_TRAN = '%1' AND ABS(M.VAL_TRAN) < 1e15 THEN ")
            .arg(QLatin1Char(naturaleza));
    return QStringLiteral("SUM(%1FLOOR(M.VAL_TRAN) END), SUM(%1M.VAL_TRAN - FLOOR(M.VAL_TRAN) END)")
        .arg(cuando);
  };
  // This "%1" stays in the result for the movement selection.
  return QStringLiteral("SELECT M.TIP_CONT, COUNT(*), ") + partes('D') + QStringLiteral(", ") +
         partes('C') + QStringLiteral(" FROM (%1) M GROUP BY M.TIP_CONT");
}

std::int64_t CentavosDeSuma(const TSuma& pesos) {
  // Fractions may add up past one peso: 3 and 2.5 give 300 + 250 = 550 cents.
  return pesos.Enteros * 100 + std::llroundl(pesos.Fracciones * 100);
}

QStringList Conciliar(const std::vector<TTotalBaseDatos>& base,
                      const std::map<TClaveTipo, TCuentaTipo>& corrida) {
  QStringList d;
  std::map<TClaveTipo, TTotalBaseDatos> porTipo;
  for (const TTotalBaseDatos& t : base) {
    TTotalBaseDatos& p = porTipo[t.Tipo];
    p.Tipo = t.Tipo;
    p.Movimientos += t.Movimientos;
    p.Debito.Enteros += t.Debito.Enteros;
    p.Debito.Fracciones += t.Debito.Fracciones;
    p.Credito.Enteros += t.Credito.Enteros;
    p.Credito.Fracciones += t.Credito.Fracciones;
  }
  for (const auto& [clave, c] : corrida) {
    if (!porTipo.count(clave) && (c.Lineas || c.Errores))
      d << QStringLiteral(
               "tipo %1: %2 líneas y %3 errores de movimientos que la base de datos no tiene")
               .arg(clave.Visible())
               .arg(c.Lineas)
               .arg(c.Errores);
  }
  for (const auto& [clave, t] : porTipo) {
    const auto it = corrida.find(clave);
    // A type the run never saw counts as zeros, so its movements are reported.
    const TCuentaTipo c = it == corrida.end() ? TCuentaTipo{} : it->second;
    // One error entry stands for many movements here, so the counts can't be compared.
    if (c.FallaDelTipo) continue;
    const QString tipo = QStringLiteral("tipo %1").arg(clave.Visible());
    if (c.Lineas + c.Errores != t.Movimientos)
      d << QStringLiteral(
               "%1: la base de datos tiene %2 movimientos; los archivos %3 líneas y los "
               "errores %4")
               .arg(tipo)
               .arg(t.Movimientos)
               .arg(c.Lineas)
               .arg(c.Errores);
    if (!t.Debito.AlCentavo(c.Debito) || !t.Credito.AlCentavo(c.Credito))
      d << QStringLiteral(
               "%1: la base de datos suma débito %2 y crédito %3; los movimientos leídos "
               "débito %4 y crédito %5")
               .arg(tipo, TextoCentavos(CentavosDeSuma(t.Debito)),
                    TextoCentavos(CentavosDeSuma(t.Credito)),
                    TextoCentavos(CentavosDeSuma(c.Debito)),
                    TextoCentavos(CentavosDeSuma(c.Credito)));
  }
  return d;
}

}  // namespace generator
