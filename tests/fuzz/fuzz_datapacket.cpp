// The XML data-packet reader. A packet that reads is loaded into a client dataset, written
// back and read again: the rows must come back the same, and writing them once more must
// give the same bytes.

#include "FuzzSupport.h"

#include "platform/data/ClientDataSet.h"
#include "platform/data/DataPacket.h"
#include "platform/rtl/Exception.h"

#include <cmath>
#include <cstring>

namespace {

// Same value and same type; NaN matches NaN, and a double matches bit for bit.
bool Same(const rtl::Variant& a, const rtl::Variant& b) {
  if (a.Type() != b.Type()) return false;
  if (a.IsEmptyOrNull()) return true;
  if (a.IsFloat() || a.Type() == rtl::VarType::Date) {
    const double x = a.ToDouble(), y = b.ToDouble();
    return std::memcmp(&x, &y, sizeof x) == 0 || (std::isnan(x) && std::isnan(y));
  }
  return a.Equals(b) && a.ToString() == b.ToString();
}

QString Describe(const data::detail::PacketData& p) {
  QString s;
  for (const auto& row : p.rows) {
    for (const auto& v : row)
      s += (v.IsNull() ? QStringLiteral("<null>") : v.ToString()) + QLatin1Char('|');
    s += QLatin1Char('\n');
  }
  return s;
}

void CheckSame(const data::detail::PacketData& a, const data::detail::PacketData& b,
               const QByteArray& written) {
  const QString why = QString::fromUtf8(written);
  FUZZ_CHECK(a.defs.Count() == b.defs.Count(), why);
  for (int i = 0; i < a.defs.Count(); ++i) {
    FUZZ_CHECK(a.defs[i].Name == b.defs[i].Name, why);
    FUZZ_CHECK(a.defs[i].DataType == b.defs[i].DataType, why);
    FUZZ_CHECK(a.defs[i].Size == b.defs[i].Size, why);
    FUZZ_CHECK(a.defs[i].Required == b.defs[i].Required, why);
  }
  FUZZ_CHECK(a.rows.size() == b.rows.size(), why);
  for (std::size_t r = 0; r < a.rows.size(); ++r)
    for (std::size_t c = 0; c < a.rows[r].size(); ++c)
      FUZZ_CHECK(Same(a.rows[r][c], b.rows[r][c]),
                 Describe(a) + QStringLiteral(" vs ") + Describe(b) + QStringLiteral(" in ") + why);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 16384) return 0;
  const QByteArray xml = fuzz::Bytes(data, size);
  data::detail::PacketData read;
  try {
    read = data::detail::ParsePacket(xml);
  } catch (const rtl::EDatabaseError& e) {
    FUZZ_CHECK(e.Message().startsWith(QStringLiteral("No se pudo leer el paquete de datos: ")),
               e.Message());
    return 0;
  }
  data::TClientDataSet ds;
  try {
    ds.LoadFromXml(xml);
  } catch (const rtl::Exception& e) {
    FUZZ_CHECK(false, QStringLiteral("read alone but did not load: ") + e.Message());
  }
  QByteArray written;
  try {
    written = ds.SaveToXml();
  } catch (const rtl::EDatabaseError& e) {
    // A field whose name cannot be an XML attribute cannot be written; it says so.
    FUZZ_CHECK(e.Message().startsWith(QStringLiteral("El nombre de campo '")), e.Message());
    return 0;
  }
  data::detail::PacketData back;
  try {
    back = data::detail::ParsePacket(written);
  } catch (const rtl::Exception& e) {
    FUZZ_CHECK(false, QStringLiteral("written packet does not read: ") + e.Message() +
                          QStringLiteral("\n") + QString::fromUtf8(written));
  }
  CheckSame(read, back, written);
  data::TClientDataSet again;
  again.LoadFromXml(written);
  FUZZ_CHECK(again.SaveToXml() == written, QString::fromUtf8(written));
  return 0;
}
