#pragma once

// The components of the database error log and of the process flags, shared by the two
// files that use them (DatabaseLog.cpp, ProcessFlags.cpp).
#include "general_library/UGnLibre.h"
#include "platform/data/sql/SDatabase.h"
#include "platform/data/sql/SQuery.h"

#include <memory>
#include <vector>

struct TDtmGnLibre::TDatabaseLog {
  explicit TDatabaseLog(TDtmGnLibre& owner);
  ~TDatabaseLog();

  // The connection first, so that the queries go before it.
  SDatabase DBGnLibre;
  std::unique_ptr<SQuery> QryUpdGnDloge;
  std::unique_ptr<SQuery> QryGnProgr;
  std::unique_ptr<SQuery> QryGnDlogeCount;
  std::unique_ptr<SQuery> QryGnDlogeIns;
  std::unique_ptr<SQuery> QryInsGnDloge;
  std::unique_ptr<SQuery> QryInsGnDlogeCache;
  std::unique_ptr<SQuery> QryTemporal;
  std::unique_ptr<SQuery> QrTemporalB;  // what gQrTemporalB points at
  QString ArchivoBanderas;              // the path InicBanderas prepared

  // The module's queries that InicLog and InicBanderas move to the caller's connection
  // (the flag query stays on DBGnLibre).
  std::vector<SQuery*> SQueries() const;
};
