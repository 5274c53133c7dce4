#pragma once

// What an SQuery keeps of its statement between runs; shared by the files of SQuery.

#include "platform/data/LoadBlock.h"
#include "platform/data/sql/BatchConvert.h"
#include "platform/data/sql/PgStatement.h"
#include "platform/data/sql/SQuery.h"
#include "platform/data/sql/SqliteStatement.h"
#include "platform/rtl/DateTime.h"

#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// The statement as prepared on one connection.
struct SQuery::Prep {
  SDatabase* db = nullptr;
  std::uint64_t generation = 0;
  QString expanded;                            // markers expanded, ":NAME" kept: for messages
  QString positional;                          // what the driver prepares
  QStringList names;                           // parameter name bound at each "?"
  std::vector<QVariant> values;                // the converted values, one per "?"
  std::vector<bool> textMarkers;               // the parameters prepared with the text marker
  std::vector<data::TFieldType> types;         // of the result columns, for the fetch
  QStringList columnNames;                     // SQLite: as the statement names them
  std::unique_ptr<QSqlQuery> query;            // prepared through the Qt driver (servers)
  std::unique_ptr<sql::SqliteStatement> lite;  // prepared on the SQLite handle
  std::unique_ptr<sql::PgStatement> pg;        // PostgreSQL: also prepared for libpq's reading
  pg_conn* pgConn = nullptr;                   // the session pg was prepared in
  bool pgTried = false;
  bool hasRow = false;  // SQLite: the run stopped on a first row
  bool defsValid = false;
  data::TFieldDefs defs;

  sql::DateTexts dates;    // of the loading thread
  data::TLoadCodes codes;  // of the readers' texts, for the load under way

  ~Prep() { ReleasePg(); }
  bool IsPrepared() const { return query || lite; }
  // Loads a batch of rows read straight from SQLite or libpq into q: the block converted
  // where it was read, or else the cells, column by column, converted as the dataset
  // holds each column.
  void LoadBatch(SQuery& q, const sql::SqliteBatch& batch);
  // What the readers do with each batch for LoadBatch, for the result's columns `defs`:
  // nothing when the loading thread converts every row itself (`threads`, the read
  // threads the setting allows, is 1).
  sql::SqliteStatement::BatchWorkMaker ReaderWork(const data::TFieldDefs& defs, int threads);
  // pg's statement goes from the server while its session is still the connection's.
  void ReleasePg();
  void DropStatement() {
    ReleasePg();
    query.reset();
    lite.reset();
    defsValid = false;
    hasRow = false;
  }
};
