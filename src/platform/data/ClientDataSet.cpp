#include "platform/data/ClientDataSet.h"

#include "platform/rtl/Exception.h"

namespace data {

TClientDataSet::TClientDataSet() = default;
TClientDataSet::~TClientDataSet() = default;

void TClientDataSet::CreateDataSet() {
  if (FieldDefs().Count() == 0)
    throw rtl::EDatabaseError(QStringLiteral("Missing data provider or data packet"));
  Close();
  Open();
}

void TClientDataSet::EmptyDataSet() { EmptyRows(); }

void TClientDataSet::DoOpen() {
  if (FieldDefs().Count() == 0)
    throw rtl::EDatabaseError(QStringLiteral("Missing data provider or data packet"));
  TDataSet::DoOpen();
}

void TClientDataSet::LoadFromXml(const QByteArray&) {
  throw rtl::EDatabaseError(QStringLiteral("Data packets not supported yet"));
}
QByteArray TClientDataSet::SaveToXml() { return QByteArray(); }
void TClientDataSet::LoadFromFile(const QString&) {
  throw rtl::EDatabaseError(QStringLiteral("Data packets not supported yet"));
}
void TClientDataSet::SaveToFile(const QString&) {}

}  // namespace data
