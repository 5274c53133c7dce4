#pragma once

#include <QString>

namespace testsupport {

// Folder of the small data files the tests share.
QString FixturePath(const QString& name);

// A fresh, empty folder below the program's temporary folder, unique per call, removed at
// exit of the test program only when every test passed.
QString ScratchDir(const QString& tag);

// Bytes of a file, empty when it cannot be read.
QByteArray ReadAll(const QString& path);

// Runs one statement on a SQLite database file (a fixture's), through a connection of its
// own that is gone when it returns; raises rtl::EDatabaseError with the driver's message.
void ExecSqliteFile(const QString& path, const QString& sql);

}  // namespace testsupport
