/*
 * Classifies the session's database by its driver's dialect; an empty protocol stands for the
 * first known driver name.
 */
#include "host/core/SessionDatabase.h"

#include "host/core/SessionGlobals.h"
#include "platform/data/sql/Dialect.h"

namespace host {

bool BaseDeLaSesionEsArchivo() {
  const std::unique_ptr<sql::Dialect> dialecto = sql::MakeDialect(
      gStProtocolo.isEmpty() ? sql::KnownDriverNames().value(0) : gStProtocolo.toUpper());
  return dialecto && dialecto->EngineKind() == sql::Engine::Sqlite;
}

}  // namespace host
