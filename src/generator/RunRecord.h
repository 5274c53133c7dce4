#pragma once

#include "generator/JournalRecords.h"
#include "generator/Reconciliation.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <vector>

// The record of a run, written last into the output folder as "ZNmDelvo.json": what was
// asked, what was written (per file its types, entries, lines, totals and SHA-256), the
// errors by cause and the outcome. The read-back check of a run and the verify command
// compare files against it.
namespace generator {

// One flat file of a run and the types it holds, in the order they were written.
struct TArchivoCorrida {
  QString Nombre;
  std::vector<TResumenTipo> Tipos;
  std::int64_t Bytes = 0;
  QString Sha256;  // lower-case hex

  std::int64_t Asientos() const;
  std::int64_t Detalles() const;
  TTotales Pesos() const;
  TTotales Dolares() const;
  std::int64_t Ajuste() const;
};

struct TCausaError {
  QString Causa;
  std::int64_t Cantidad = 0;
};

// The database a run read: the driver and the file, or the server and the alias. Never the
// password.
struct TOrigenCorrida {
  QString Driver;   // "SQLITE", "PG", "MSSQL", "ORA"
  QString Archivo;  // SQLite's file
  QString Servidor;
  QString Alias;  // the database's name on the server
};

struct TRegistroCorrida {
  // What was asked.
  QString Version;
  QString Usuario;
  std::int32_t Sesion = 0;  // the host's session
  QString Salida;           // the output folder
  TOrigenCorrida Origen;
  int CodigoEmpresa = 0;
  QString NombreEmpresa;
  QString TasaEscrita;
  double Tasa = 0;
  QString Locale;
  QStringList Restricciones;
  QString CodePage;
  bool Ensayo = false;
  // What happened.
  QString Inicio;  // ISO 8601, local time with its offset
  QString Fin;
  std::int64_t Movimientos = 0;
  std::vector<TArchivoCorrida> Archivos;
  QString ArchivoErrores;  // empty when the run had no error
  QString Sha256Errores;
  std::vector<TCausaError> Errores;       // largest first
  std::vector<TCausaError> Advertencias;  // largest first
  bool Estricto = false;                  // warnings were errors of their movements
  // The database's count and sums per type, and whether the files and errors account for
  // them to the cent.
  std::vector<TTotalBaseDatos> TotalesBaseDatos;
  bool Conciliado = false;
  QString Resultado;  // "exitoso" or "con_errores"
  QString MensajeResultado;

  std::int64_t TotalErrores() const;
  std::int64_t TotalAdvertencias() const;
  QJsonObject ToJson() const;
  QByteArray ToJsonBytes() const;
  // Raises rtl::Exception when the object is no run record.
  static TRegistroCorrida FromJson(const QJsonObject& json);
};

QString NombreRegistroCorrida();  // "ZNmDelvo.json"
QString NombreArchivoErrores();   // "ZNmDelvo.Err"

// SHA-256 of bytes, lower-case hex.
QString Sha256Hex(const QByteArray& bytes);

// What differs between a file's bytes and what its run says it wrote; empty when they
// agree. Every line must parse, the entries of each type run from 1, and each type's dollar
// debits equal its credits.
QStringList CompararArchivo(const TArchivoCorrida& esperado, const QByteArray& bytes);

// What reading a written file back found: the hash of its bytes and how they differ from
// what the run recorded.
struct TArchivoReleido {
  QString Sha256;
  QStringList Diferencias;
};
// Sha256Hex and CompararArchivo of each file (bytes[i] read back for esperados[i]); every
// file is hashed and parsed at the same time as the others, each on a thread of its own.
std::vector<TArchivoReleido> ReleerArchivos(const std::vector<TArchivoCorrida>& esperados,
                                            const std::vector<QByteArray>& bytes);

// The outcome code of the record that stands in the folder while a commit replaces the files:
// the files of the folder are then no set, neither the old one nor the new.
inline const QString kResultadoConfirmando = QStringLiteral("confirmando");
// That record's bytes: the names about to be replaced and removed.
QByteArray RegistroConfirmacionEnCurso(const QStringList& reemplaza, const QStringList& borra);

// A record is a few kilobytes; one far larger was never a run's.
inline constexpr qint64 kMaximoRegistro = 16 * 1024 * 1024;

// The run record of `carpeta`; nothing when there is none or it is no run record (then
// `falla`, when given, says which).
std::optional<TRegistroCorrida> LeerRegistroCorrida(const QString& carpeta,
                                                    QString* falla = nullptr);

// The verify command: the files and the run record of `carpeta`, compared. Empty when they
// agree; otherwise one line per difference: a commit under way or left half done, a file that
// is missing, is no regular file, or whose size or content is not the recorded one, and every
// file of the names an import takes ("ZNmDelvo - *.txt", the set's own) the record lacks.
QStringList VerificarCarpeta(const QString& carpeta);

// Lines for the user: per file its entries, detail lines and the peso and dollar totals.
QStringList ResumenArchivos(const TRegistroCorrida& corrida, const rtl::FormatSettings& fs);
// The warnings by cause in one line ("Advertencias: 3 — causa: 2; causa: 1"); empty without.
QString ResumenAdvertencias(const TRegistroCorrida& corrida, const rtl::FormatSettings& fs);

}  // namespace generator
