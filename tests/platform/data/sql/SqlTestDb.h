#pragma once

#include "platform/data/sql/SDatabase.h"
#include "support/TestDatabase.h"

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
  cp.Password = password.isEmpty() ? p.password : password;
  db->SetParams(cp);
  db->Open();
  return db;
}

}  // namespace sqltest
