#pragma once

#include <QString>

namespace rtl {

// The folder that stands for the installation's "C:\Zelmar": an override set by
// SetInstallationRoot, else the setting ZELMAR_ROOT (environment), else "$HOME/Zelmar"
// ("C:\Zelmar" on Windows). Returned without a trailing separator.
QString InstallationRoot();
// Overrides the root for this process (the command line's --root, tests); empty clears it.
void SetInstallationRoot(const QString& root);

// Maps one of the module's fixed paths below "C:\Zelmar" to the same place below the
// installation root: "C:\Zelmar\Zuzo\nm\wrk\" gives root + "/Zuzo/nm/wrk/". The prefix is
// matched without regard to case; a trailing separator is kept. Folders and files that
// already exist are found without regard to case, as on the system's own file system, so
// "c:\zelmar\version\textos.ini" reads the same file as "C:\Zelmar\Version\Textos.ini".
// Raises EInOutError for a path not below "C:\Zelmar" or with a ".." component.
QString UnderInstallationRoot(const QString& windowsPath);

// The installation settings file, "C:\Zelmar\Version\Textos.ini" below the root.
QString InstallationSettingsFile();

}  // namespace rtl
