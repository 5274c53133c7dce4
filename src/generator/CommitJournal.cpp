/*
 * Turns a commit's ordered renames and removals into compact JSON and reads them back, refusing
 * the whole journal at the first entry that does not fit. Both directions rest on one naming rule:
 * NombreDeTemporal undoes PlantillaTemporal, so a rename is accepted only when its temporary file
 * stands for the very name it replaces. No code here touches the disk; the reader hands back
 * either the full list of steps or a message in falla.
 */
#include "generator/CommitJournal.h"

#include "generator/OutputSet.h"
#include "generator/RunText.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

namespace generator {

namespace {

// NombreDeTemporal repeats both marks inside its pattern; change them together, or a run's own
// temporary files are no longer recognised.
const QString kMarcaTemporal = QStringLiteral(".znm-");
const QString kFinTemporal = QStringLiteral(".tmp");

// The journal's name counts as well, so its own temporary file is recognised like those of the
// exported files.
bool EsGestionado(const QString& name) {
  return OutputSet::ManagedNames().contains(name) || name == OutputSet::JournalName();
}

// An entry as the message shows it: quoted, as an error entry shows a value.
QString Citado(const QString& texto) {
  return QLatin1Char('"') + TextoVisible(texto) + QLatin1Char('"');
}

// paso counts from 1. The free text goes in last because a later arg would also replace any %n
// that a quoted name brought along.
QString Danado(int paso, const QString& que) {
  return QStringLiteral(
             "El diario de confirmación %1 está dañado: la entrada %2 %3; no se cambió "
             "ningún archivo")
      .arg(OutputSet::JournalName())
      .arg(paso)
      .arg(que);
}

}  // namespace

QString PlantillaTemporal(const QString& name) {
  return name + kMarcaTemporal + QStringLiteral("XXXXXX") + kFinTemporal;
}

QString NombreDeTemporal(const QString& temporal) {
  static const QRegularExpression forma(QStringLiteral("^(.+)\\.znm-[A-Za-z0-9]{6}\\.tmp$"));
  const QRegularExpressionMatch m = forma.match(temporal);
  if (!m.hasMatch()) return {};
  const QString name = m.captured(1);
  return EsGestionado(name) ? name : QString();
}

QByteArray TDiarioConfirmacion::ToJson() const {
  QJsonArray pasos;
  for (const TPasoDiario& p : Pasos) {
    // An empty Desde selects the one-key form; the reader tells the two forms apart by their
    // number of keys.
    pasos.append(p.EsBorrado() ? QJsonObject{{QStringLiteral("remove"), p.Hacia}}
                               : QJsonObject{{QStringLiteral("rename"), p.Desde},
                                             {QStringLiteral("to"), p.Hacia}});
  }
  return QJsonDocument(QJsonObject{{QStringLiteral("program"), QStringLiteral("ZNmDelvo")},
                                   {QStringLiteral("steps"), pasos}})
      .toJson(QJsonDocument::Compact);
}

// falla is written only on failure. An empty steps array is valid and gives a journal with no
// steps.
std::optional<TDiarioConfirmacion> LeerDiarioConfirmacion(const QByteArray& bytes, QString& falla) {
  const QJsonDocument doc = QJsonDocument::fromJson(bytes);
  const QJsonObject o = doc.object();
  // A journal is renamed into place whole: one that does not parse was never a run's.
  if (!doc.isObject() || o.size() != 2 ||
      o.value(QStringLiteral("program")).toString() != QLatin1String("ZNmDelvo") ||
      !o.value(QStringLiteral("steps")).isArray()) {
    falla = QStringLiteral(
                "El diario de confirmación %1 está dañado: no es un diario de "
                "ZNmDelvo; no se cambió ningún archivo")
                .arg(OutputSet::JournalName());
    return std::nullopt;
  }
  const QStringList gestionados = OutputSet::ManagedNames();
  TDiarioConfirmacion d;
  int n = 0;
  for (const QJsonValue& v : o.value(QStringLiteral("steps")).toArray()) {
    ++n;
    const QJsonObject s = v.toObject();
    // The key counts are exact, so an entry with an extra key is refused. An element that is no
    // object becomes an empty one and fails both tests.
    const bool borrado = s.size() == 1 && s.value(QStringLiteral("remove")).isString();
    const bool renombre = s.size() == 2 && s.value(QStringLiteral("rename")).isString() &&
                          s.value(QStringLiteral("to")).isString();
    if (!borrado && !renombre) {
      falla = Danado(n, QStringLiteral("no es un cambio de nombre ni un borrado"));
      return std::nullopt;
    }
    TPasoDiario p;
    p.Hacia = s.value(borrado ? QStringLiteral("remove") : QStringLiteral("to")).toString();
    if (renombre) p.Desde = s.value(QStringLiteral("rename")).toString();
    // A name of the set is a plain file name of the table: never a path, never "..".
    if (!gestionados.contains(p.Hacia)) {
      falla = Danado(n, Citado(p.Hacia) + QStringLiteral(" no es un archivo de la exportación"));
      return std::nullopt;
    }
    // An empty source gives an empty name, which differs from any real target; a rename thus
    // cannot come back as a removal through EsBorrado.
    if (renombre && NombreDeTemporal(p.Desde) != p.Hacia) {
      falla = Danado(n, Citado(p.Desde) +
                            QStringLiteral(" no es un archivo temporal de una corrida para ") +
                            p.Hacia);
      return std::nullopt;
    }
    d.Pasos.push_back(std::move(p));
  }
  return d;
}

}  // namespace generator
