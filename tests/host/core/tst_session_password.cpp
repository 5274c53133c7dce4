// A password held by a process: no core dump of its memory while it is held, and no copy kept
// by the connection once the session is open.
#include "host/core/DataServer.h"
#include "host/core/SDCOMConnection.h"
#include "host/core/SessionGlobals.h"
#include "host/core/SessionPassword.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cstdlib>

namespace {

// What prctl says of the process after `f`, asked in a child so that this one stays as it is.
int DumpableAfter(void (*f)()) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    f();
    ::_exit(::prctl(PR_GET_DUMPABLE, 0, 0, 0, 0));
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(SessionPassword, AProcessThatTakesAPasswordWritesNoCoreDump) {
  EXPECT_EQ(DumpableAfter([] {}), 1);
  EXPECT_EQ(DumpableAfter([] {
              ::setenv("ZELMAR_PASSWORD", "s3creta", 1);
              (void)host::SessionPassword(QStringLiteral("Contraseña: "));
            }),
            0);
  // An empty password is no secret: the process stays as it was.
  EXPECT_EQ(DumpableAfter([] {
              ::setenv("ZELMAR_PASSWORD", "", 1);
              (void)host::SessionPassword(QStringLiteral("Contraseña: "));
            }),
            1);
}

TEST(SessionPassword, TheConnectionLetsThePasswordGoOnceTheSessionIsOpen) {
  const QString db = testsupport::ScratchDir(QStringLiteral("password")) + QStringLiteral("/x.db");
  testsupport::ExecSqliteFile(db, QStringLiteral("CREATE TABLE T (A INTEGER)"));
  // Given explicitly, as the command line gives it.
  {
    SDCOMConnection cnx;
    SConnectionParams p;
    p.Database = db;
    p.Password = QStringLiteral("s3creta");
    cnx.SetDatabase(QStringLiteral("SQLITE"), p);
    cnx.Open();
    ASSERT_TRUE(cnx.Connected());
    EXPECT_TRUE(cnx.AppServer().Database().Params().Password.isEmpty());
  }
  // From the session globals, as the plug-in's host gives it.
  host::ResetSessionGlobals();
  host::gStProtocolo = QStringLiteral("SQLITE");
  host::gStAliasCnx = db;
  host::gStParPas = QStringLiteral("s3creta");
  SDCOMConnection cnx;
  cnx.Open();
  ASSERT_TRUE(cnx.Connected());
  EXPECT_TRUE(host::gStParPas.isEmpty());
  EXPECT_TRUE(cnx.AppServer().Database().Params().Password.isEmpty());
  host::ResetSessionGlobals();
}

}  // namespace
