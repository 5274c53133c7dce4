#pragma once

// Helpers of the dataset tests: readable QString output, a fixed locale, small datasets.

#include "platform/data/ClientDataSet.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/FormatSettings.h"

#include <gtest/gtest.h>

#include <QString>

#include <ostream>

inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace datatest {

// Number and date texts in the tests are en_US: '.' decimals, M/d/yyyy dates.
class LocaleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = rtl::CurrentFormatSettings();
    rtl::SetCurrentFormatSettings(rtl::FormatSettings::ForLocale(QStringLiteral("en_US")));
  }
  void TearDown() override { rtl::SetCurrentFormatSettings(saved_); }

 private:
  rtl::FormatSettings saved_;
};

// COD_EMPR (SmallInt), COD_CUEN (String 10), TIP_CONT (String 1), FEC_PROC (DateTime),
// VAL_TRAN (Float), COD_TERC (String 15, may be null), in this fetch order.
inline void FillMovements(data::TClientDataSet& ds) {
  ds.FieldDefs().Clear();
  ds.FieldDefs().Add(QStringLiteral("COD_EMPR"), data::TFieldType::SmallInt);
  ds.FieldDefs().Add(QStringLiteral("COD_CUEN"), data::TFieldType::String, 10);
  ds.FieldDefs().Add(QStringLiteral("TIP_CONT"), data::TFieldType::String, 1);
  ds.FieldDefs().Add(QStringLiteral("FEC_PROC"), data::TFieldType::DateTime);
  ds.FieldDefs().Add(QStringLiteral("VAL_TRAN"), data::TFieldType::Float);
  ds.FieldDefs().Add(QStringLiteral("COD_TERC"), data::TFieldType::String, 15);
  ds.CreateDataSet();
  struct Row {
    int empr;
    const char* cuen;
    const char* tip;
    int day;
    double val;
    const char* terc;
  };
  const Row rows[] = {
      {1, "110505", "N", 3, 100.5, "800"},  {1, "510506", "P", 1, 20, nullptr},
      {2, "110505", "N", 2, -7.25, "900"},  {1, "233595", "S", 1, 0, "800"},
      {2, "510506", "N", 3, 1000, nullptr}, {1, "110505", "P", 2, 55, "abc"},
  };
  for (const Row& r : rows) {
    ds.Append();
    ds.FieldByName(QStringLiteral("COD_EMPR")).SetAsInteger(r.empr);
    ds.FieldByName(QStringLiteral("COD_CUEN")).SetAsString(QString::fromLatin1(r.cuen));
    ds.FieldByName(QStringLiteral("TIP_CONT")).SetAsString(QString::fromLatin1(r.tip));
    ds.FieldByName(QStringLiteral("FEC_PROC")).SetAsDateTime(rtl::EncodeDate(2024, 5, r.day));
    ds.FieldByName(QStringLiteral("VAL_TRAN")).SetAsFloat(r.val);
    if (r.terc) ds.FieldByName(QStringLiteral("COD_TERC")).SetAsString(QString::fromLatin1(r.terc));
    ds.Post();
  }
  ds.First();
}

// The values of one field along the view, joined with ','.
inline QString Column(data::TDataSet& ds, const QString& field) {
  QStringList out;
  for (ds.First(); !ds.Eof(); ds.Next()) out << ds.FieldByName(field).AsString();
  return out.join(u',');
}

}  // namespace datatest
