#pragma once

namespace host {

// The session's database is a file (its alias, gStAliasCnx, is the file's path), as the
// driver the session names tells: SQLite's. Otherwise the alias names a database on the
// server gStParSrv. An unknown driver is no file.
bool BaseDeLaSesionEsArchivo();

}  // namespace host
