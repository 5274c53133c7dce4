#pragma once

#include "Options.h"

struct SConnectionParams;

namespace znmdelvo {

// Runs the export headless, as the process form's Accept does; returns the exit code.
int RunExport(const ExportOptions& options);

// Compares the files of a folder with its run record; 0 when they agree, 1 when not.
int RunVerify(const VerifyOptions& options);

// The connection parameters of the options, the password asked as the options say; a
// connection that cannot be tried (an SQLite file missing unless `nueva`, an ODBC driver
// or data source unixODBC does not know) is told on stderr and gives its exit code.
int ParametrosConexion(const ConnectionOptions& options, SConnectionParams& params,
                       bool nueva = false);

// Writes a demo database; returns the exit code.
int RunDemoDb(const DemoDbOptions& options);

}  // namespace znmdelvo
