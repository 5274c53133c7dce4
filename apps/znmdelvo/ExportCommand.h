#pragma once

#include "Options.h"

namespace znmdelvo {

// Runs the export headless, as the process form's Accept does; returns the exit code.
int RunExport(const ExportOptions& options);

// Compares the files of a folder with its run record; 0 when they agree, 1 when not.
int RunVerify(const VerifyOptions& options);

// Writes a demo database; returns the exit code.
int RunDemoDb(const DemoDbOptions& options);

}  // namespace znmdelvo
