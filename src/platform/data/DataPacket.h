#pragma once

// The XML data-packet form of client datasets: DATAPACKET Version="2.0", the structure in
// METADATA/FIELDS/FIELD (attrname, fieldtype, WIDTH, SUBTYPE, required) and one ROW element
// per row whose attributes hold the values (a missing attribute is null).

#include "platform/data/FieldTypes.h"
#include "platform/rtl/Variant.h"

#include <QByteArray>

#include <vector>

namespace data::detail {

struct PacketData {
  TFieldDefs defs;
  std::vector<std::vector<rtl::Variant>> rows;  // values of the field's type, or null
};

// Reads the whole packet first; raises rtl::EDatabaseError naming the fault (broken XML,
// an unknown field type, a value that does not read as its field's type).
PacketData ParsePacket(const QByteArray& xml);

// Rows hold values as TField::Coerce gives them.
QByteArray WritePacket(const TFieldDefs& defs, const std::vector<std::vector<rtl::Variant>>& rows);

}  // namespace data::detail
