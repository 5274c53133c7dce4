#pragma once

#include "Options.h"

namespace znmdelvo {

// Runs the export headless, as the process form's Accept does; returns the exit code.
int RunExport(const ExportOptions& options);

// Writes a demo database; returns the exit code.
int RunDemoDb(const DemoDbOptions& options);

}  // namespace znmdelvo
