// The commit journal found in an output folder: any bytes are either a journal whose every
// entry is a name of the set or a run's temporary for it (and that writes back to the same
// steps), or a damaged journal named so. Applied to a folder, no file outside the set and the
// run's temporaries is ever touched.

#include "FuzzSupport.h"

#include "generator/CommitJournal.h"
#include "generator/OutputSet.h"
#include "platform/rtl/Exception.h"

#include <QFile>

namespace {

void Write(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) f.write(bytes);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 8192) return 0;
  const QByteArray bytes = fuzz::Bytes(data, size);
  QString falla;
  const auto diario = generator::LeerDiarioConfirmacion(bytes, falla);
  if (!diario) {
    FUZZ_CHECK(
        falla.startsWith(QStringLiteral("El diario de confirmación ZNmDelvo.commit está dañado")) &&
            falla.endsWith(QStringLiteral("no se cambió ningún archivo")),
        falla);
  } else {
    const QStringList gestionados = generator::OutputSet::ManagedNames();
    for (const generator::TPasoDiario& p : diario->Pasos) {
      FUZZ_CHECK(gestionados.contains(p.Hacia), p.Hacia);
      FUZZ_CHECK(p.EsBorrado() || (!p.Desde.contains(u'/') && !p.Desde.startsWith(u'.') &&
                                   generator::NombreDeTemporal(p.Desde) == p.Hacia),
                 p.Desde);
    }
    QString otra;
    const auto releido = generator::LeerDiarioConfirmacion(diario->ToJson(), otra);
    FUZZ_CHECK(releido && releido->Pasos == diario->Pasos, otra);
  }

  // The journal in a folder with a user's file beside the set and a file next to the folder.
  const QString root = fuzz::ScratchDir();
  const QString out = root + QStringLiteral("/out/");
  QDir(out).removeRecursively();
  QDir().mkpath(out);
  const QStringList ajenos = {root + QStringLiteral("/victim"), out + QStringLiteral("notes.txt"),
                              out + QStringLiteral("ZNmDelvo.json.viejo1.tmp")};
  for (const QString& a : ajenos) Write(a, "keep");
  Write(out + generator::OutputSet::JournalName(), bytes);
  try {
    generator::OutputSet s(out);
  } catch (const rtl::Exception&) {
  }
  for (const QString& a : ajenos) {
    QFile f(a);
    FUZZ_CHECK(f.open(QIODevice::ReadOnly) && f.readAll() == "keep", a);
  }
  return 0;
}
