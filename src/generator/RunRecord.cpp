/*
 * Turns the result of a run into a JSON record and back, and checks an output folder against that
 * record. ToJson and FromJson are mirror images built on small pairs of helpers, one writing a
 * piece and the other reading it, so a key changed on one side must change on the other.
 * VerificarCarpeta drives the check: it loads the record, reads the files it names, has
 * ReleerArchivos hash and parse them in parallel, and gathers one line of text per difference. A
 * short placeholder record stands in while files are being replaced, and it has to pass FromJson
 * so that the check can recognise it. The last functions format a record's totals and warnings for
 * the user.
 */
#include "generator/RunRecord.h"

#include "generator/FolderFiles.h"
#include "generator/OutputSet.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Patterns.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>

#include <openssl/evp.h>

#include <sys/stat.h>

#include <future>

namespace generator {

namespace {

// The error file holds a line per failing movement: large, but bounded.
constexpr qint64 kMaximoArchivoErrores = qint64(2) * 1024 * 1024 * 1024;

// Amounts travel as the file writes them ("1234.50"): exact, whatever their size.
QJsonObject TotalesJson(const TTotales& t) {
  return {{QStringLiteral("debit"), TextoCentavos(t.Debito)},
          {QStringLiteral("credit"), TextoCentavos(t.Credito)}};
}

// Reads an amount back from its text form. It must be a JSON string, because toString gives empty
// text for a number. Text that CentavosDeTexto refuses raises an exception, which
// LeerRegistroCorrida turns into its reason for rejecting the whole record.
std::int64_t Centavos(const QJsonValue& v) {
  std::int64_t c = 0;
  if (!CentavosDeTexto(v.toString(), c))
    throw rtl::Exception(QStringLiteral("Importe no válido en el registro de corrida: ") +
                         v.toString());
  return c;
}

TTotales TotalesDe(const QJsonValue& v) {
  const QJsonObject o = v.toObject();
  return {Centavos(o.value(QStringLiteral("debit"))), Centavos(o.value(QStringLiteral("credit")))};
}

// The database's totals of a type: the null type as JSON's null.
QJsonObject TotalBaseJson(const TTotalBaseDatos& t) {
  // The flag decides between null and text, so a null type and a type of empty text stay distinct
  // in the record. The sums go through whole cents, the same form the other totals use.
  return {{QStringLiteral("type"), t.Tipo.Nulo ? QJsonValue() : QJsonValue(t.Tipo.Texto)},
          {QStringLiteral("movements"), static_cast<double>(t.Movimientos)},
          {QStringLiteral("pesos"),
           TotalesJson({CentavosDeSuma(t.Debito), CentavosDeSuma(t.Credito)})}};
}

TTotalBaseDatos TotalBaseDe(const QJsonObject& o) {
  TTotalBaseDatos t;
  const QJsonValue tipo = o.value(QStringLiteral("type"));
  // Only an explicit JSON null sets the null flag. A missing key is undefined rather than null, so
  // it reads as a type with empty text.
  t.Tipo = {tipo.isNull(), tipo.toString()};
  t.Movimientos = o.value(QStringLiteral("movements")).toInteger();
  // Kept to the cent, as the record writes them.
  const TTotales pesos = TotalesDe(o.value(QStringLiteral("pesos")));
  // Splits cents into whole pesos and a fraction: 123456 becomes 1234 and 0.56. Division and
  // remainder both truncate toward zero, so -150 gives -1 and -0.50, and the two parts still add
  // up to the amount.
  t.Debito = {pesos.Debito / 100, static_cast<long double>(pesos.Debito % 100) / 100};
  t.Credito = {pesos.Credito / 100, static_cast<long double>(pesos.Credito % 100) / 100};
  return t;
}

// Counts go out as JSON numbers through a double, exact up to 2^53, while amounts go out as text.
// TipoDe reads the same keys and must be kept in step.
QJsonObject TipoJson(const TResumenTipo& t) {
  return {{QStringLiteral("type"), t.Tipo},
          {QStringLiteral("entries"), static_cast<double>(t.Asientos)},
          {QStringLiteral("detail_lines"), static_cast<double>(t.Detalles)},
          {QStringLiteral("pesos"), TotalesJson(t.Pesos)},
          {QStringLiteral("dollars"), TotalesJson(t.Dolares)},
          {QStringLiteral("balancing"), TextoCentavos(t.Ajuste)}};
}

TResumenTipo TipoDe(const QJsonObject& o) {
  TResumenTipo t;
  t.Tipo = o.value(QStringLiteral("type")).toString();
  // toInteger gives 0 when the key is missing or is not a whole number, so an absent count shows
  // up later as a difference in CompararArchivo and not as a read error.
  t.Asientos = o.value(QStringLiteral("entries")).toInteger();
  t.Detalles = o.value(QStringLiteral("detail_lines")).toInteger();
  t.Pesos = TotalesDe(o.value(QStringLiteral("pesos")));
  t.Dolares = TotalesDe(o.value(QStringLiteral("dollars")));
  t.Ajuste = Centavos(o.value(QStringLiteral("balancing")));
  return t;
}

// For display only: 123450 cents become 1234.5 and print with two decimals and the separators of
// fs. The division goes through a double, so very large amounts may lose cents here; the record
// itself uses TextoCentavos.
QString Importe(std::int64_t centavos, const rtl::FormatSettings& fs) {
  return rtl::FormatFloat(QStringLiteral("#,##0.00"), static_cast<double>(centavos) / 100.0, fs);
}

// A field of the types added up for their file. Each type's totals fit (the run checks
// them); their sum for the file is only shown, and a sum that would not fit stops growing.
std::int64_t Mas(std::int64_t a, std::int64_t b) {
  // On overflow the addend is dropped and the sum so far is returned. Suma carries on from there,
  // so later addends that fit are still counted.
  std::int64_t r = 0;
  return __builtin_add_overflow(a, b, &r) ? a : r;
}
// Debit and credit are added independently, so one of them reaching its limit does not hold back
// the other.
TTotales Mas(TTotales a, const TTotales& b) {
  return {Mas(a.Debito, b.Debito), Mas(a.Credito, b.Credito)};
}

// Adds one member over the types of a file. The member's type picks the overload of Mas, for a
// plain count or for a debit and credit pair. The sum starts from a value-initialised T, so a file
// without types gives zero.
template <typename T>
T Suma(const std::vector<TResumenTipo>& tipos, T TResumenTipo::*campo) {
  T s{};
  for (const auto& t : tipos) s = Mas(s, t.*campo);
  return s;
}

QJsonObject OrigenJson(const TOrigenCorrida& o) {
  // Empty parts are left out instead of being written as empty strings. OrigenDe reads a missing
  // key as an empty string, so the origin comes back unchanged.
  QJsonObject j{{QStringLiteral("driver"), o.Driver}};
  if (!o.Archivo.isEmpty()) j.insert(QStringLiteral("file"), o.Archivo);
  if (!o.Servidor.isEmpty()) j.insert(QStringLiteral("server"), o.Servidor);
  if (!o.Alias.isEmpty()) j.insert(QStringLiteral("alias"), o.Alias);
  return j;
}

TOrigenCorrida OrigenDe(const QJsonObject& j) {
  return {j.value(QStringLiteral("driver")).toString(), j.value(QStringLiteral("file")).toString(),
          j.value(QStringLiteral("server")).toString(),
          j.value(QStringLiteral("alias")).toString()};
}

}  // namespace

// These sums are worked out from Tipos at every call and stored nowhere, so they cannot drift from
// the types. Keep the result in a local when it is needed more than once.
std::int64_t TArchivoCorrida::Asientos() const { return Suma(Tipos, &TResumenTipo::Asientos); }
std::int64_t TArchivoCorrida::Detalles() const { return Suma(Tipos, &TResumenTipo::Detalles); }
TTotales TArchivoCorrida::Pesos() const { return Suma(Tipos, &TResumenTipo::Pesos); }
TTotales TArchivoCorrida::Dolares() const { return Suma(Tipos, &TResumenTipo::Dolares); }
std::int64_t TArchivoCorrida::Ajuste() const { return Suma(Tipos, &TResumenTipo::Ajuste); }

// The total comes from the counts by cause. ToJson writes it for whoever reads the record, but
// FromJson ignores the stored figure and leaves it to be added up again here.
std::int64_t TRegistroCorrida::TotalErrores() const {
  std::int64_t n = 0;
  for (const auto& e : Errores) n += e.Cantidad;
  return n;
}

std::int64_t TRegistroCorrida::TotalAdvertencias() const {
  std::int64_t n = 0;
  for (const auto& e : Advertencias) n += e.Cantidad;
  return n;
}

namespace {

// An array keeps the order of the causes, so the order the run gave them survives writing and
// reading.
QJsonArray CausasJson(const std::vector<TCausaError>& causas) {
  QJsonArray a;
  for (const auto& e : causas) {
    a.append(QJsonObject{{QStringLiteral("cause"), e.Causa},
                         {QStringLiteral("count"), static_cast<double>(e.Cantidad)}});
  }
  return a;
}

std::vector<TCausaError> CausasDe(const QJsonValue& v) {
  std::vector<TCausaError> causas;
  for (const QJsonValue& c : v.toArray()) {
    const QJsonObject o = c.toObject();
    causas.push_back({o.value(QStringLiteral("cause")).toString(),
                      o.value(QStringLiteral("count")).toInteger()});
  }
  return causas;
}

}  // namespace

// The totals of each file are written beside its types although they derive from them. FromJson
// reads back only the types, so editing a file's own totals in the JSON changes nothing for the
// check.
QJsonObject TRegistroCorrida::ToJson() const {
  QJsonArray archivos;
  for (const auto& a : Archivos) {
    QJsonArray tipos;
    for (const auto& t : a.Tipos) tipos.append(TipoJson(t));
    archivos.append(QJsonObject{{QStringLiteral("name"), a.Nombre},
                                {QStringLiteral("types"), tipos},
                                {QStringLiteral("entries"), static_cast<double>(a.Asientos())},
                                {QStringLiteral("detail_lines"), static_cast<double>(a.Detalles())},
                                {QStringLiteral("pesos"), TotalesJson(a.Pesos())},
                                {QStringLiteral("dollars"), TotalesJson(a.Dolares())},
                                {QStringLiteral("balancing"), TextoCentavos(a.Ajuste())},
                                {QStringLiteral("bytes"), static_cast<double>(a.Bytes)},
                                {QStringLiteral("sha256"), a.Sha256}});
  }
  const QJsonArray causas = CausasJson(Errores);
  QJsonArray totalesBase;
  for (const TTotalBaseDatos& t : TotalesBaseDatos) totalesBase.append(TotalBaseJson(t));
  QJsonObject errores{{QStringLiteral("total"), static_cast<double>(TotalErrores())},
                      {QStringLiteral("by_cause"), causas}};
  // The key "file" exists only when the run left an error file. Without it FromJson yields an
  // empty name, which VerificarCarpeta takes to mean there is no error file to compare.
  if (!ArchivoErrores.isEmpty()) {
    errores.insert(QStringLiteral("file"), QJsonObject{{QStringLiteral("name"), ArchivoErrores},
                                                       {QStringLiteral("sha256"), Sha256Errores}});
  }
  return {{QStringLiteral("program"), QStringLiteral("ZNmDelvo")},
          {QStringLiteral("version"), Version},
          {QStringLiteral("dry_run"), Ensayo},
          {QStringLiteral("started"), Inicio},
          {QStringLiteral("finished"), Fin},
          {QStringLiteral("user"), Usuario},
          {QStringLiteral("session"), Sesion},
          {QStringLiteral("output"), Salida},
          {QStringLiteral("source"), OrigenJson(Origen)},
          {QStringLiteral("company"), QJsonObject{{QStringLiteral("code"), CodigoEmpresa},
                                                  {QStringLiteral("name"), NombreEmpresa}}},
          {QStringLiteral("rate"),
           QJsonObject{{QStringLiteral("typed"), TasaEscrita}, {QStringLiteral("value"), Tasa}}},
          {QStringLiteral("locale"), Locale},
          {QStringLiteral("restrictions"), QJsonArray::fromStringList(Restricciones)},
          {QStringLiteral("code_page"), CodePage},
          {QStringLiteral("movements"), static_cast<double>(Movimientos)},
          {QStringLiteral("files"), archivos},
          {QStringLiteral("errors"), errores},
          {QStringLiteral("warnings"),
           QJsonObject{{QStringLiteral("total"), static_cast<double>(TotalAdvertencias())},
                       {QStringLiteral("by_cause"), CausasJson(Advertencias)},
                       {QStringLiteral("strict"), Estricto}}},
          {QStringLiteral("database_totals"), totalesBase},
          {QStringLiteral("reconciled"), Conciliado},
          {QStringLiteral("outcome"), QJsonObject{{QStringLiteral("code"), Resultado},
                                                  {QStringLiteral("message"), MensajeResultado}}}};
}

QByteArray TRegistroCorrida::ToJsonBytes() const {
  return QJsonDocument(ToJson()).toJson(QJsonDocument::Indented);
}

// Only the program name and a "files" array are required. Other missing scalars fall back to
// empty, zero or false, which lets the brief record of RegistroConfirmacionEnCurso through.
// Amounts are stricter, since Centavos raises when their text does not convert.
TRegistroCorrida TRegistroCorrida::FromJson(const QJsonObject& o) {
  if (o.value(QStringLiteral("program")).toString() != QLatin1String("ZNmDelvo") ||
      !o.value(QStringLiteral("files")).isArray())
    throw rtl::Exception(QStringLiteral("No es un registro de corrida de ZNmDelvo"));
  TRegistroCorrida r;
  r.Version = o.value(QStringLiteral("version")).toString();
  r.Ensayo = o.value(QStringLiteral("dry_run")).toBool();
  r.Inicio = o.value(QStringLiteral("started")).toString();
  r.Fin = o.value(QStringLiteral("finished")).toString();
  r.Usuario = o.value(QStringLiteral("user")).toString();
  r.Sesion = o.value(QStringLiteral("session")).toInt();
  r.Salida = o.value(QStringLiteral("output")).toString();
  r.Origen = OrigenDe(o.value(QStringLiteral("source")).toObject());
  const QJsonObject empresa = o.value(QStringLiteral("company")).toObject();
  r.CodigoEmpresa = empresa.value(QStringLiteral("code")).toInt();
  r.NombreEmpresa = empresa.value(QStringLiteral("name")).toString();
  const QJsonObject tasa = o.value(QStringLiteral("rate")).toObject();
  r.TasaEscrita = tasa.value(QStringLiteral("typed")).toString();
  r.Tasa = tasa.value(QStringLiteral("value")).toDouble();
  r.Locale = o.value(QStringLiteral("locale")).toString();
  for (const QJsonValue& v : o.value(QStringLiteral("restrictions")).toArray())
    r.Restricciones << v.toString();
  r.CodePage = o.value(QStringLiteral("code_page")).toString();
  r.Movimientos = o.value(QStringLiteral("movements")).toInteger();
  for (const QJsonValue& v : o.value(QStringLiteral("files")).toArray()) {
    const QJsonObject f = v.toObject();
    TArchivoCorrida a;
    a.Nombre = f.value(QStringLiteral("name")).toString();
    a.Bytes = f.value(QStringLiteral("bytes")).toInteger();
    a.Sha256 = f.value(QStringLiteral("sha256")).toString();
    for (const QJsonValue& t : f.value(QStringLiteral("types")).toArray())
      a.Tipos.push_back(TipoDe(t.toObject()));
    r.Archivos.push_back(std::move(a));
  }
  const QJsonObject errores = o.value(QStringLiteral("errors")).toObject();
  r.Errores = CausasDe(errores.value(QStringLiteral("by_cause")));
  const QJsonObject advertencias = o.value(QStringLiteral("warnings")).toObject();
  r.Advertencias = CausasDe(advertencias.value(QStringLiteral("by_cause")));
  r.Estricto = advertencias.value(QStringLiteral("strict")).toBool();
  for (const QJsonValue& v : o.value(QStringLiteral("database_totals")).toArray())
    r.TotalesBaseDatos.push_back(TotalBaseDe(v.toObject()));
  r.Conciliado = o.value(QStringLiteral("reconciled")).toBool();
  // The error file's name and hash sit inside "errors", next to the causes. With no such object
  // both stay empty.
  const QJsonObject archivo = errores.value(QStringLiteral("file")).toObject();
  r.ArchivoErrores = archivo.value(QStringLiteral("name")).toString();
  r.Sha256Errores = archivo.value(QStringLiteral("sha256")).toString();
  const QJsonObject resultado = o.value(QStringLiteral("outcome")).toObject();
  r.Resultado = resultado.value(QStringLiteral("code")).toString();
  r.MensajeResultado = resultado.value(QStringLiteral("message")).toString();
  return r;
}

QString NombreRegistroCorrida() { return QStringLiteral("ZNmDelvo.json"); }
QString NombreArchivoErrores() { return QStringLiteral("ZNmDelvo.Err"); }

QString Sha256Hex(const QByteArray& bytes) {
  // The system's cryptography library uses the processor's own SHA instructions where it
  // has them: the files of a large run are tens of megabytes, hashed at every run.
  unsigned char digest[EVP_MAX_MD_SIZE];
  // EVP_Digest sets this to the number of bytes it wrote, 32 for SHA-256. The buffer is sized for
  // the largest digest the library supports, so only the first size bytes are meaningful.
  unsigned int size = 0;
  if (EVP_Digest(bytes.constData(), static_cast<size_t>(bytes.size()), digest, &size, EVP_sha256(),
                 nullptr) != 1)
    throw rtl::Exception(QStringLiteral("No se pudo calcular el resumen SHA-256"));
  // fromRawData wraps the local buffer without copying it. That holds because toHex makes its own
  // copy within the same expression. The 32 bytes become 64 lower-case characters, and the
  // comparisons elsewhere are case-sensitive.
  return QString::fromLatin1(
      QByteArray::fromRawData(reinterpret_cast<const char*>(digest), static_cast<qsizetype>(size))
          .toHex());
}

QStringList CompararArchivo(const TArchivoCorrida& esperado, const QByteArray& bytes) {
  QStringList d;
  const QString n = esperado.Nombre;
  const TPlanoLeido leido = LeerPlano(bytes);
  // Parse failures are reported but do not end the comparison, so one damaged line can appear both
  // here and as a wrong count or total below.
  for (const QString& f : leido.Fallas) d << n + QStringLiteral(": ") + f;
  // Sections and recorded types are paired by position. With different numbers of them the pairs
  // would not be reliable, so the comparison ends here with this one line.
  if (leido.Secciones.size() != esperado.Tipos.size()) {
    d << QStringLiteral("%1: tiene %2 tipos de contabilización, se esperaban %3")
             .arg(n)
             .arg(leido.Secciones.size())
             .arg(esperado.Tipos.size());
    return d;
  }
  for (std::size_t i = 0; i < esperado.Tipos.size(); ++i) {
    const TResumenTipo& e = esperado.Tipos[i];
    const TSeccionPlano& s = leido.Secciones[i];
    const QString tipo = QStringLiteral("%1, tipo %2").arg(n, e.Tipo);
    // The type name is compared only when the section has detail lines. A section without them is
    // judged by its accounting code alone.
    if (s.CodigoContable != CodigoContableTipo(e.Tipo) ||
        (s.Detalles > 0 && s.NombreTipo != NombreTipoContabilizacion(e.Tipo)))
      d << tipo + QStringLiteral(": los registros no son de este tipo");
    if (s.Asientos != e.Asientos)
      d << tipo + QStringLiteral(": %1 asientos, se esperaban %2").arg(s.Asientos).arg(e.Asientos);
    if (s.Detalles != e.Detalles)
      d << tipo + QStringLiteral(": %1 líneas de detalle, se esperaban %2")
                      .arg(s.Detalles)
                      .arg(e.Detalles);
    if (!(s.Pesos == e.Pesos))
      d << tipo + QStringLiteral(": los totales en pesos no son los registrados");
    if (!(s.Dolares == e.Dolares))
      d << tipo + QStringLiteral(": los totales en dólares no son los registrados");
    // This looks at the file itself and not at the record, so it reports unbalanced dollars even
    // when they match what was recorded. If the record says 100.00 and 100.00 and the file holds
    // 100.00 and 90.00, both this line and the previous one appear.
    if (s.Dolares.Debito != s.Dolares.Credito)
      d << tipo + QStringLiteral(": los dólares no cuadran (débito %1, crédito %2)")
                      .arg(TextoCentavos(s.Dolares.Debito), TextoCentavos(s.Dolares.Credito));
  }
  return d;
}

// bytes must have at least as many elements as esperados, since at() throws otherwise. Two tasks
// start per file, one hashing and one comparing.
std::vector<TArchivoReleido> ReleerArchivos(const std::vector<TArchivoCorrida>& esperados,
                                            const std::vector<QByteArray>& bytes) {
  std::vector<std::future<QString>> hashes;
  std::vector<std::future<QStringList>> diferencias;
  for (std::size_t i = 0; i < esperados.size(); ++i) {
    const QByteArray& b = bytes.at(i);
    // The tasks refer to the caller's vectors without copying. Those outlive the tasks, because
    // the function waits for the results, and if an exception leaves early the destructors of
    // futures made by std::async wait too.
    hashes.push_back(std::async(std::launch::async, [&b] { return Sha256Hex(b); }));
    diferencias.push_back(
        std::async(std::launch::async, [&b, &e = esperados[i]] { return CompararArchivo(e, b); }));
  }
  std::vector<TArchivoReleido> releidos(esperados.size());
  for (std::size_t i = 0; i < esperados.size(); ++i) {
    // Results are collected by index, so they follow the order of esperados whichever task ends
    // first. get() also rethrows here an exception raised inside a task, such as a failed hash.
    releidos[i].Sha256 = hashes[i].get();
    releidos[i].Diferencias = diferencias[i].get();
  }
  return releidos;
}

std::optional<TRegistroCorrida> LeerRegistroCorrida(const QString& carpeta, QString* falla) {
  const TLecturaCarpeta leido =
      LeerArchivoCarpeta(QDir(carpeta).filePath(NombreRegistroCorrida()), kMaximoRegistro);
  // A file that is there but cannot be read gets a different message from one that is absent.
  // falla is written only on failure, and may be null.
  if (!leido.Falla.isEmpty()) {
    if (falla)
      *falla = leido.Existe ? QStringLiteral("El registro de corrida %1 no se puede leer: %2")
                                  .arg(NombreRegistroCorrida(), leido.Falla)
                            : QStringLiteral("No hay registro de corrida %1 en la carpeta")
                                  .arg(NombreRegistroCorrida());
    return std::nullopt;
  }
  QJsonParseError error;
  const QJsonDocument doc = QJsonDocument::fromJson(leido.Bytes, &error);
  // Text that is not JSON, JSON whose top level is not an object, and an object FromJson rejects
  // all end in the same handler, so the caller sees one kind of failure.
  try {
    if (!doc.isObject()) throw rtl::Exception(error.errorString());
    return TRegistroCorrida::FromJson(doc.object());
  } catch (const rtl::Exception& e) {
    if (falla)
      *falla = QStringLiteral("El registro de corrida %1 no se puede leer: %2")
                   .arg(NombreRegistroCorrida(), e.Message());
    return std::nullopt;
  }
}

// Carries the program name and an empty "files" array because FromJson demands both. It therefore
// loads as a record without files whose Resultado is kResultadoConfirmando, the value
// VerificarCarpeta stops on. FromJson does not read the "commit" lists; they are there for whoever
// opens the file.
QByteArray RegistroConfirmacionEnCurso(const QStringList& reemplaza, const QStringList& borra) {
  const QJsonObject o{
      {QStringLiteral("program"), QStringLiteral("ZNmDelvo")},
      {QStringLiteral("files"), QJsonArray()},
      {QStringLiteral("commit"),
       QJsonObject{{QStringLiteral("replaces"), QJsonArray::fromStringList(reemplaza)},
                   {QStringLiteral("removes"), QJsonArray::fromStringList(borra)}}},
      {QStringLiteral("outcome"),
       QJsonObject{{QStringLiteral("code"), kResultadoConfirmando},
                   {QStringLiteral("message"),
                    QStringLiteral("Confirmación en curso: los archivos de la carpeta se están "
                                   "reemplazando; no los importe todavía")}}}};
  return QJsonDocument(o).toJson(QJsonDocument::Indented);
}

namespace {

// A type file read as the record describes it: no larger than its recorded size, which
// verify then compares.
QByteArray LeerPlanoRegistrado(const QString& ruta, const TArchivoCorrida& a, QStringList& d,
                               bool& falta) {
  // The recorded size is the reading limit, so an oversized file is not loaded into memory. With
  // 1000 bytes recorded, a file of 1200 fails here and is described below, while one of 900 is
  // read and its size is reported by VerificarCarpeta.
  const TLecturaCarpeta leido = LeerArchivoCarpeta(ruta, a.Bytes);
  // Set for any failed read, not just for an absent file. The reason has then been added to d, and
  // the caller must not expect bytes.
  falta = !leido.Falla.isEmpty();
  if (!falta) return leido.Bytes;
  // lstat does not follow symbolic links, so a link is not taken for a regular file and gets the
  // reader's own message. The size message is kept for a regular file whose size really differs.
  struct stat st {};
  if (leido.Existe && ::lstat(QFile::encodeName(ruta).constData(), &st) == 0 &&
      S_ISREG(st.st_mode) && st.st_size != a.Bytes)
    d << QStringLiteral("%1: mide %2 bytes; la corrida escribió %3")
             .arg(a.Nombre)
             .arg(static_cast<qint64>(st.st_size))
             .arg(a.Bytes);
  else
    d << leido.Falla;
  return {};
}

// The files an import that takes the folder's names would post and the record does not name.
QStringList ArchivosAjenos(const QString& dir, const QStringList& registrados) {
  QStringList d;
  // The listing includes directories, hidden entries and special ones such as broken links, so
  // whatever occupies one of these names is noticed. It is sorted by name, which keeps the report
  // in a stable order.
  const QStringList gestionados = OutputSet::ManagedNames();
  for (const QString& nombre : QDir(dir).entryList(
           QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name)) {
    if (registrados.contains(nombre)) continue;
    // The set's own names are tested first, so a name that also fits the export pattern gets only
    // one line. Entries that match neither test are ignored as unrelated to the export.
    if (gestionados.contains(nombre))
      d << nombre + QStringLiteral(": no es de la última corrida");
    else if (TieneNombreDeArchivoPlano(nombre))
      d << nombre + QStringLiteral(
                        ": tiene nombre de archivo de la exportación y no es de la última "
                        "corrida; una importación de «%1» lo tomaría")
                        .arg(PatronArchivosPlanos());
  }
  return d;
}

}  // namespace

QStringList VerificarCarpeta(const QString& carpeta) {
  QString dir = carpeta;
  // File names are appended directly to dir below, so it has to end in a slash.
  if (!dir.endsWith(QLatin1Char('/'))) dir += QLatin1Char('/');
  QStringList d;
  if (!QFileInfo(dir).isDir()) return {QStringLiteral("La carpeta no existe: ") + carpeta};
  // A pending journal is reported without stopping, so the differences it left in the folder are
  // listed after it.
  if (OutputSet::HasPendingJournal(dir)) {
    d << QStringLiteral(
             "Una confirmación quedó a medias (%1); la próxima exportación en esta carpeta (o "
             "verify --repair) la termina")
             .arg(OutputSet::JournalName());
  }
  QString falla;
  const std::optional<TRegistroCorrida> leido = LeerRegistroCorrida(dir, &falla);
  if (!leido) {
    d << falla;
    return d;
  }
  const TRegistroCorrida& r = *leido;
  // This record names no files. Going on would report the folder's export files as foreign to the
  // last run, so the check ends here.
  if (r.Resultado == kResultadoConfirmando) {
    d << QStringLiteral(
             "Confirmación en curso: el registro %1 dice que los archivos se están reemplazando; "
             "la "
             "carpeta no tiene todavía un conjunto completo")
             .arg(NombreRegistroCorrida());
    return d;
  }

  // Collects the names the record accounts for, starting with the record itself. ArchivosAjenos
  // skips them at the end.
  QStringList registrados{NombreRegistroCorrida()};
  // The files there are checked together, as the run checks what it wrote.
  std::vector<TArchivoCorrida> presentes;
  // bytes and presentes hold only the files that were read and share one index. falta has an entry
  // for every recorded file and follows r.Archivos.
  std::vector<QByteArray> bytes;
  std::vector<bool> falta;
  for (const TArchivoCorrida& a : r.Archivos) {
    // The name is noted before the read, so a file that cannot be read is reported once, for that
    // reason, and not again as foreign.
    registrados << a.Nombre;
    bool f = false;
    QByteArray b = LeerPlanoRegistrado(dir + a.Nombre, a, d, f);
    falta.push_back(f);
    if (f) continue;
    presentes.push_back(a);
    bytes.push_back(std::move(b));
  }
  const std::vector<TArchivoReleido> releidos = ReleerArchivos(presentes, bytes);
  // i walks the recorded files and j those that were read. With three files and the second
  // missing, i=0 uses j=0, i=1 is skipped and i=2 uses j=1. j must advance only for files that
  // were read, or results would be credited to the wrong file.
  for (std::size_t i = 0, j = 0; i < r.Archivos.size(); ++i) {
    const TArchivoCorrida& a = r.Archivos[i];
    if (falta[i]) continue;
    // A different size already implies different content, so the hash line is given only when the
    // sizes agree. The differences found by parsing are added in both cases.
    if (bytes[j].size() != a.Bytes)
      d << QStringLiteral("%1: mide %2 bytes; la corrida escribió %3")
               .arg(a.Nombre)
               .arg(bytes[j].size())
               .arg(a.Bytes);
    else if (releidos[j].Sha256 != a.Sha256)
      d << a.Nombre + QStringLiteral(": su contenido no es el que escribió la corrida (SHA-256)");
    d << releidos[j].Diferencias;
    ++j;
  }
  if (!r.ArchivoErrores.isEmpty()) {
    registrados << r.ArchivoErrores;
    // The error file is compared by hash alone, with no parsing and no recorded size. Its reading
    // limit is the fixed maximum above.
    const TLecturaCarpeta err = LeerArchivoCarpeta(dir + r.ArchivoErrores, kMaximoArchivoErrores);
    if (!err.Falla.isEmpty())
      d << err.Falla;
    else if (Sha256Hex(err.Bytes) != r.Sha256Errores)
      d << r.ArchivoErrores + QStringLiteral(": su contenido no es el que escribió la corrida");
  }
  // Runs last because registrados has to hold every recorded name, the error file's included,
  // before anything can be called foreign.
  d << ArchivosAjenos(dir, registrados);
  return d;
}

QStringList ResumenArchivos(const TRegistroCorrida& corrida, const rtl::FormatSettings& fs) {
  QStringList out;
  for (const TArchivoCorrida& a : corrida.Archivos) {
    const TTotales p = a.Pesos();
    const TTotales u = a.Dolares();
    out << QStringLiteral(
               "%1: %2 asientos, %3 líneas de detalle; pesos: débito %4, crédito %5; "
               "dólares: débito %6, crédito %7")
               .arg(a.Nombre)
               .arg(a.Asientos())
               .arg(a.Detalles())
               .arg(Importe(p.Debito, fs), Importe(p.Credito, fs), Importe(u.Debito, fs),
                    Importe(u.Credito, fs));
  }
  return out;
}

QString ResumenAdvertencias(const TRegistroCorrida& corrida, const rtl::FormatSettings& fs) {
  // Without warnings the result is empty text rather than a line with a zero, so a caller can test
  // it for emptiness.
  if (corrida.Advertencias.empty()) return {};
  const auto cuenta = [&fs](std::int64_t n) {
    return rtl::FormatFloat(QStringLiteral("#,##0"), static_cast<double>(n), fs);
  };
  // Both texts go into a single arg call, which replaces all markers in one pass. A cause that
  // itself contains something like "%2" is therefore left as it is.
  QStringList causas;
  for (const TCausaError& c : corrida.Advertencias)
    causas << QStringLiteral("%1: %2").arg(c.Causa, cuenta(c.Cantidad));
  return QStringLiteral("Advertencias: %1 — %2")
      .arg(cuenta(corrida.TotalAdvertencias()), causas.join(QStringLiteral("; ")));
}

}  // namespace generator
