#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

// The journal of a commit ("ZNmDelvo.commit"): the renames and removals that put a run's
// staged files in place of the previous set, in the order they are made. The folder is shared
// ground, so a journal found there is taken only when every entry names a file of the set the
// suite manages or a temporary file of the form only a run makes; anything else is a damaged
// journal and nothing of it is applied.
namespace generator {

// The template of a run's temporary file for the managed name `name` ("<name>.znm-XXXXXX.tmp",
// the X's replaced by the system), and the managed name a temporary file stands for (empty when
// `temporal` has not exactly that form, or its name is no managed one).
QString PlantillaTemporal(const QString& name);
QString NombreDeTemporal(const QString& temporal);

struct TPasoDiario {
  QString Desde;  // a rename's temporary file; empty for a removal
  QString Hacia;  // the managed name replaced or removed

  bool EsBorrado() const { return Desde.isEmpty(); }
  bool operator==(const TPasoDiario&) const = default;
};

struct TDiarioConfirmacion {
  std::vector<TPasoDiario> Pasos;

  QByteArray ToJson() const;
};

// The journal in `bytes`; nothing when it is damaged, and then `falla` names the entry.
std::optional<TDiarioConfirmacion> LeerDiarioConfirmacion(const QByteArray& bytes, QString& falla);

// A journal is a few hundred bytes; one far larger was never written by a run.
inline constexpr qint64 kMaximoDiario = 64 * 1024;

}  // namespace generator
