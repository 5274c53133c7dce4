/*
 * Opens an in-memory dataset from field definitions or from an XML packet, and writes its rows
 * back as a packet. LoadFromXml parses first, then leaves the packet in pending_ and calls Open,
 * so that DoOpen loads its rows instead of starting from the definitions. The file methods wrap
 * the XML ones.
 */
#include "platform/data/ClientDataSet.h"

#include "platform/data/DataPacket.h"
#include "platform/data/DataSetImpl.h"
#include "platform/rtl/Exception.h"

#include <QFile>

#include <algorithm>

namespace data {

TClientDataSet::TClientDataSet() = default;
TClientDataSet::~TClientDataSet() = default;

void TClientDataSet::CreateDataSet() {
  // Checked before Close, so a call with no fields defined leaves an open dataset as it was.
  if (FieldDefs().Count() == 0 && d_->declared.empty())
    throw rtl::EDatabaseError(QStringLiteral("Falta el proveedor de datos o el paquete de datos"));
  Close();
  Open();
}

void TClientDataSet::EmptyDataSet() { EmptyRows(); }

void TClientDataSet::DoOpen() {
  if (pending_) {
    BeginLoad(pending_->defs);
    for (const auto& row : pending_->rows) LoadRow(row);
    EndLoad();
    return;
  }
  if (FieldDefs().Count() == 0 && d_->declared.empty())
    throw rtl::EDatabaseError(QStringLiteral("Falta el proveedor de datos o el paquete de datos"));
  TDataSet::DoOpen();
}

void TClientDataSet::LoadFromXml(const QByteArray& xml) {
  // Parsing reads every value as its field's type, so a bad packet raises here, before
  // the current rows go.
  const detail::PacketData packet = detail::ParsePacket(xml);
  Close();
  // Points at a local, so it is cleared whether Open returns or throws; a later Open would
  // otherwise read a dead packet.
  pending_ = &packet;
  try {
    Open();
  } catch (...) {
    pending_ = nullptr;
    throw;
  }
  pending_ = nullptr;
}

QByteArray TClientDataSet::SaveToXml() {
  if (!Active())
    throw rtl::EDatabaseError(
        QStringLiteral("No se puede realizar esta operación con un conjunto de datos cerrado"));
  CheckBrowseMode();
  Impl& d = *d_;
  // Every row, in the order it was fetched or inserted, whatever the filter and index.
  std::vector<std::uint32_t> order;
  order.reserve(d.liveRows);
  for (std::uint32_t r = 0; r < d.deleted.size(); ++r)
    if (!d.deleted[r]) order.push_back(r);
  // Row numbers need not follow insertion order, so seq decides: live rows 0, 2 and 3 with seq 4,
  // 1 and 3 are written as 2, 3, 0.
  std::sort(order.begin(), order.end(),
            [&d](std::uint32_t a, std::uint32_t b) { return d.seq[a] < d.seq[b]; });
  std::vector<std::vector<rtl::Variant>> rows;
  rows.reserve(order.size());
  for (std::uint32_t r : order) {
    std::vector<rtl::Variant> row;
    row.reserve(d.columns.size());
    for (const auto& c : d.columns) row.push_back(c.Get(r));
    rows.push_back(std::move(row));
  }
  return detail::WritePacket(d.defs, rows);
}

void TClientDataSet::LoadFromFile(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly))
    throw rtl::EInOutError(
        QStringLiteral("No se pudo abrir el archivo \"%1\". %2").arg(path, f.errorString()));
  LoadFromXml(f.readAll());
}

void TClientDataSet::SaveToFile(const QString& path) {
  // Built before the file is opened, so an error here leaves an existing file untouched.
  const QByteArray xml = SaveToXml();
  QFile f(path);
  // A short write counts as a failure too.
  if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(xml) != xml.size())
    throw rtl::EInOutError(
        QStringLiteral("No se pudo crear el archivo \"%1\". %2").arg(path, f.errorString()));
}

}  // namespace data
