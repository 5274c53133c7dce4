#pragma once

#include "platform/data/sql/SDatabase.h"
#include "support/TestDatabase.h"

namespace testsupport {

// The test database's connection parameters in the form SDatabase and SDCOMConnection take.
inline SConnectionParams ToConnectionParams(const DbParams& p) {
  SConnectionParams c;
  c.Database = p.database;
  c.Server = p.server;
  c.Port = p.port;
  c.UserName = p.user;
  c.Password = p.password;
  c.OdbcDriver = p.odbcDriver;
  return c;
}

}  // namespace testsupport
