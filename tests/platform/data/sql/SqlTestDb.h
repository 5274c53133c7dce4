/*
 * Opens the suite's SDatabase with a test database's parameters, and sets ZNM_READ_THREADS for a
 * scope, putting the earlier state back at its end.
 */
#pragma once

#include "platform/data/sql/SDatabase.h"
#include "support/TestDatabase.h"

#include <QByteArray>
#include <QtGlobal>

#include <memory>

namespace sqltest {

// An SDatabase on a scratch test database of the chosen backend, opened.
inline std::unique_ptr<SDatabase> Connect(const testsupport::TestDatabase& tdb,
                                          const QString& password = QString()) {
  const testsupport::DbParams& p = tdb.Params();
  auto db = std::make_unique<SDatabase>(p.driverName);
  SConnectionParams cp;
  cp.Database = p.database;
  cp.Server = p.server;
  cp.Port = p.port;
  cp.UserName = p.user;
  // An empty argument stands for the test database's own password, so a test can pass a different
  // one but not an empty one.
  cp.Password = password.isEmpty() ? p.password : password;
  db->SetParams(cp);
  db->Open();
  return db;
}

// ZNM_READ_THREADS for the life of the object.
class ReadThreads {
 public:
  explicit ReadThreads(const char* value) : old_(qgetenv("ZNM_READ_THREADS")) {
    had_ = qEnvironmentVariableIsSet("ZNM_READ_THREADS");
    qputenv("ZNM_READ_THREADS", value);
  }
  ~ReadThreads() {
    if (had_)
      qputenv("ZNM_READ_THREADS", old_);
    else
      qunsetenv("ZNM_READ_THREADS");
  }

 private:
  QByteArray old_;
  // Kept apart from `old_` because qgetenv returns an empty array both for an unset variable and
  // for an empty one.
  bool had_ = false;
};

}  // namespace sqltest
