#pragma once

#include "platform/data/DataSet.h"
#include "platform/data/Param.h"

#include <QByteArray>
#include <QString>

namespace data {

namespace detail {
struct PacketData;
}

// The in-memory client dataset. Its rows come from CreateDataSet (empty, from
// FieldDefs), from a data packet (LoadFromXml) or from a subclass's source (the host's
// SClientDataSet overrides DoOpen to ask its provider). Closing drops the rows.
class TClientDataSet : public TDataSet {
 public:
  TClientDataSet();
  ~TClientDataSet() override;

  // Creates an empty, open dataset of FieldDefs(); raises EDatabaseError when there are
  // none.
  void CreateDataSet();
  // Removes every row; the dataset stays open.
  void EmptyDataSet();

  TParams& Params() { return params_; }
  const TParams& Params() const { return params_; }

  // XML data packets (DATAPACKET Version="2.0"). Loading replaces structure and rows and
  // opens the dataset; a packet that cannot be read raises rtl::EDatabaseError before
  // anything changes.
  void LoadFromXml(const QByteArray& xml);
  QByteArray SaveToXml();  // raises EDatabaseError when closed
  QByteArray XMLData() { return SaveToXml(); }
  void SetXMLData(const QByteArray& xml) { LoadFromXml(xml); }
  void LoadFromFile(const QString& path);
  void SaveToFile(const QString& path);

 protected:
  // Without a source of its own a client dataset opens empty from FieldDefs(); with no
  // FieldDefs it raises "Falta el proveedor de datos o el paquete de datos".
  void DoOpen() override;

 private:
  TParams params_;
  const detail::PacketData* pending_ = nullptr;  // rows of the packet being loaded
};

}  // namespace data
