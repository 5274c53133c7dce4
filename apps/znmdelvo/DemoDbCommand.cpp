/*
 * Builds a demonstration database and prints one summary line of what was written. A file name
 * selects a new database file; without one, the connection options lead to a server database,
 * where the schema is created before the rows. Both branches fill the same summary, so the report
 * and exit code are shared.
 */
#include "ExportCommand.h"

#include "demodb/DemoDb.h"
#include "platform/data/sql/Dialect.h"
#include "platform/data/sql/SDatabase.h"
#include "platform/rtl/Exception.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdio>

namespace znmdelvo {

int RunDemoDb(const DemoDbOptions& o) {
  demodb::DemoOptions options;
  options.movements = o.movements;
  // Without a seed given, the default of DemoOptions stays.
  if (o.seed) options.seed = *o.seed;
  // Another file (a text, a real database) is never overwritten unasked.
  if (!o.file.isEmpty() && QFileInfo::exists(o.file) && !o.force) {
    std::fprintf(stderr,
                 "znmdelvo: demo-db: el archivo ya existe (use --force para reemplazarlo): %s\n",
                 o.file.toUtf8().constData());
    return kExitUsage;
  }
  const bool servidor = o.file.isEmpty();
  SConnectionParams params;
  if (servidor) {
    // The true marks the database as new, so an embedded file that does not exist yet is accepted;
    // a failure has already printed its message, and only its code is passed on.
    if (const int code = ParametrosConexion(o, params, true); code != kExitOk) return code;
  }
  try {
    demodb::DemoSummary s;
    if (servidor) {
      // A server's database is filled where it is: its tables must not exist yet.
      SDatabase db(o.driver);
      db.SetParams(params);
      params.Password.fill(u'\0');
      db.Open();
      QSqlDatabase handle = db.Handle();
      demodb::CreateSchema(handle);
      s = demodb::WriteDemoData(handle, options);
    } else {
      if (o.force) QFile::remove(o.file);
      // Missing parent folders are made first, since SQLite creates a file but not its folder.
      QDir().mkpath(QFileInfo(o.file).absolutePath());
      s = demodb::CreateDemoDatabaseFile(o.file, options);
    }
    QString byType;
    // Counts of 3 for N and 2 for P give " N=3 P=2"; the leading blank is trimmed below.
    for (auto it = s.movementsByType.cbegin(); it != s.movementsByType.cend(); ++it)
      byType += QStringLiteral(" %1=%2").arg(it.key()).arg(it.value());
    // A server is named by its alias, or by its DSN when the alias is empty.
    const QString line = QStringLiteral(
                             "%1: %2 movimientos (%3), %4 cuentas, %5 relaciones, "
                             "%6 centros de costo, %7 empresas\n")
                             .arg(servidor ? o.alias.isEmpty() ? o.dsn : o.alias
                                           : QFileInfo(o.file).absoluteFilePath())
                             .arg(s.movements)
                             .arg(byType.trimmed())
                             .arg(s.accounts)
                             .arg(s.relations)
                             .arg(s.costCentres)
                             .arg(s.companies);
    std::fputs(line.toUtf8().constData(), stdout);
    return kExitOk;
  } catch (const rtl::Exception& e) {
    std::fprintf(stderr, "znmdelvo: %s\n", e.Message().toUtf8().constData());
    return kExitNotStarted;
  }
}

}  // namespace znmdelvo
