#pragma once

#include "platform/data/FieldTypes.h"
#include "platform/rtl/Variant.h"

#include <QByteArrayView>
#include <QString>
#include <QVariant>

#include <vector>

class QSqlField;
class QSqlQuery;

// Conversions between the system's values and what the Qt SQL drivers take and give.
namespace sql {

// How the driver wants date-times: SQLite and PostgreSQL as ISO text (the column's own
// form in SQLite; a literal PostgreSQL casts to the parameter's type, with no time-zone
// shift on the way), ODBC as a date-time of the same wall-clock parts.
enum class DateBinding { IsoText, QtDateTime };

// "YYYY-MM-DD HH:MM:SS", with ".SSS" only when the milliseconds are not 0.
QString IsoDateTime(rtl::TDateTime value);
// Reads "YYYY-MM-DD", optionally followed by " HH:MM[:SS[.fff]]" (or 'T'); false when the
// text is none of those.
bool ParseIsoDateTime(QStringView text, rtl::TDateTime& value);
bool ParseIsoDateTime(QByteArrayView text, rtl::TDateTime& value);  // UTF-8 or Latin-1
bool ParseIsoTime(QByteArrayView text, rtl::TDateTime& value);      // "HH:MM[:SS[.fff]]"

// The value to bind for a parameter or column of the given type. Raises rtl::EConvertError
// naming the kind and name `what` ("Parameter 'X'") when the value does not convert to that type (a
// text that is no number, a number out of the type's range).
QVariant ToDriverValue(const rtl::Variant& value, data::TFieldType type, DateBinding dates,
                       const QString& what, const char* kind = "Parameter");

// A column as the dataset holds it, from the driver's description: PostgreSQL and ODBC
// by their type codes, SQLite by the declared type (empty for an expression: the field's
// Qt type then decides).
// How a fetched column's type is read: SQLite by its declared type, PostgreSQL by its
// type code, ODBC by its SQL type.
enum class ColumnTypes { SqliteDeclared, PostgresOid, OdbcSqlType };
data::TFieldDef FieldDefFromDriver(const QSqlField& field, ColumnTypes source,
                                   const QString& sqliteDeclType);

// A PostgreSQL column by its type code and the length the driver reads from its type
// modifier; the type stays Unknown for a code not known here (the driver's Qt type then
// decides), with the name already as the dataset holds it.
data::TFieldDef PostgresFieldDef(const QString& name, int oid, int length);

// A column of a statement run straight on SQLite: its declared type decides; an
// expression (no declared type) takes the storage class of its first value (SQLite's
// constants; 0 when there is no row).
data::TFieldDef SqliteFieldDef(const QString& name, const QString& declType, int storage);

// A fetched value as the dataset holds it, for a column of the given type.
rtl::Variant FromDriverValue(const QVariant& value, data::TFieldType type);

// The current row of a query as FromDriverValue gives each value, for columns of `types`.
// With notRead of one text per column, for a dataset that keeps the database's values, a
// value that is none of its column's type (a date text that is none, a date the driver
// could not read) does not raise: its column's text is set to the value as the driver
// gave it (empty when it gave none), and null otherwise.
void FromDriverRow(const QSqlQuery& query, const std::vector<data::TFieldType>& types,
                   std::vector<rtl::Variant>& row, std::vector<QString>& notRead);

}  // namespace sql
