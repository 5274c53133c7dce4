#pragma once

// Keeps every test program away from the files of the user who runs it, and lets a test
// start copies of its own program as helper processes.

#include <QString>
#include <QStringList>

#include <functional>

namespace testing {
class Environment;
}

namespace testsupport {

// Points ZELMAR_ROOT, HOME and XDG_CONFIG_HOME at folders below a fresh temporary folder
// of this program, remembering the real home first (ZNM_REAL_HOME, kept for child
// processes). Called by the test main before the application object exists.
void IsolateFromTheUsersFiles();
// The temporary folder of this program, and the home of the user it was started for.
QString IsolationRoot();
QString RealHome();
// Removes the temporary folder when every test passed; keeps it, and says where, otherwise.
void FinishIsolation(bool passed);

// A gtest environment that fails the program when anything below the real home's
// installation root or settings folder was created, changed or removed while it ran.
::testing::Environment* NewRealHomeGuard();

// Helper processes: a role registered by name at start-up (a static initializer of a test
// file) runs instead of the tests when the program is started with ChildArguments(name, …).
// It runs before any application object exists: it makes the one it needs.
using ChildRole = std::function<int(const QStringList& args)>;
bool RegisterChildRole(const char* name, ChildRole role);
QStringList ChildArguments(const QString& name, const QStringList& args);
// The test main's side: true when argv asks for a role, with its exit code in exitCode.
bool RunChildRole(int argc, char** argv, int& exitCode);

}  // namespace testsupport
