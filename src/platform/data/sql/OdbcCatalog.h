#pragma once

#include <QString>
#include <QStringList>

// What unixODBC knows before any connection: the drivers of odbcinst.ini and the data
// sources of odbc.ini (the user's and the system's, ODBCINI and ODBCSYSINI included).
namespace sql {

QStringList InstalledOdbcDrivers();
bool OdbcDriverInstalled(const QString& name);
bool OdbcDataSourceDefined(const QString& name);

}  // namespace sql
