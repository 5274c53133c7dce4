// The read-back of a flat file: any bytes give sections and failures, never a crash, and
// every failure names a line of the file ("línea N: …"). Sections count no more entries
// and details than the file has lines.

#include "FuzzSupport.h"

#include "generator/JournalRecords.h"

#include <QRegularExpression>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 65536) return 0;
  const QByteArray bytes = fuzz::Bytes(data, size);
  const generator::TPlanoLeido leido = generator::LeerPlano(bytes);
  const qsizetype lineas = bytes.count("\r\n") + 1;
  static const QRegularExpression lugar(QStringLiteral("^línea (\\d+): \\S"));
  for (const QString& falla : leido.Fallas) {
    const auto m = lugar.match(falla);
    FUZZ_CHECK(m.hasMatch(), falla);
    const qsizetype n = m.captured(1).toLongLong();
    FUZZ_CHECK(n >= 1 && n <= lineas, falla);
  }
  std::int64_t registros = 0;
  for (const generator::TSeccionPlano& s : leido.Secciones) {
    FUZZ_CHECK(s.Asientos >= 0 && s.Detalles >= 0, s.NombreTipo);
    registros += 2 * s.Asientos + s.Detalles;  // an entry is its mark and its header
  }
  FUZZ_CHECK(registros <= lineas, QString::number(registros));
  return 0;
}
