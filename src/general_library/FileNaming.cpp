#include "general_library/UGnLibre.h"

#include "platform/rtl/Conversions.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/IniFile.h"
#include "platform/rtl/InstallRoot.h"
#include "platform/rtl/Patterns.h"
#include "platform/rtl/TextFile.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include <chrono>
#include <limits>
#include <random>

namespace {

// Folder separators of the names the processes give: Windows names keep working here.
bool EsSeparador(QChar c) { return c == u'/' || c == u'\\'; }

// The folder (with its separator), the file name and its extension (the last dot's text).
struct NombreArchivo {
  QString carpeta;
  QString nombre;
  QString extension;
};

NombreArchivo Separar(const QString& ruta) {
  qsizetype corte = ruta.size();
  while (corte > 0 && !EsSeparador(ruta.at(corte - 1))) --corte;
  // A drive alone ("c:datos") keeps its drive as the folder.
  if (corte == 0 && ruta.size() >= 2 && ruta.at(1) == u':' && ruta.at(0).isLetter()) corte = 2;
  NombreArchivo n;
  n.carpeta = ruta.left(corte);
  n.nombre = ruta.mid(corte);
  const qsizetype punto = n.nombre.lastIndexOf(u'.');
  if (punto >= 0) n.extension = n.nombre.mid(punto);
  return n;
}

QString Candidato(const NombreArchivo& n, const QString& base, int k) {
  return QStringLiteral("%1%2_%3%4")
      .arg(n.carpeta, base, QStringLiteral("%1").arg(k, 3, 10, QLatin1Char('0')), n.extension);
}

// A file that nobody may write is read-only, also for root, who could still open it: on the
// suite's own system the read-only mark stops every writer.
bool SoloLectura(const QString& ruta) {
  constexpr QFile::Permissions kEscritura =
      QFile::WriteOwner | QFile::WriteGroup | QFile::WriteOther;
  return (QFileInfo(ruta).permissions() & kEscritura) == 0;
}

// An existing file that another program holds for writing, or that we may not write,
// does not open here.
bool AbreParaEscribir(const QString& ruta) {
  if (SoloLectura(ruta)) return false;
  try {
    rtl::TextFileWriter w = rtl::TextFileWriter::OpenExisting(ruta, rtl::ShareMode::DenyNone);
    w.Close();
    return true;
  } catch (const rtl::EInOutError&) {
    return false;
  }
}

}  // namespace

QString TDtmGnLibre::GenerarSecuenciaArchivo(const QString& pStFileName, bool pBoUseExist) {
  const NombreArchivo n = Separar(pStFileName);
  // Up to the first place the extension occurs in the name; no extension, no base.
  const qsizetype enBase = n.extension.isEmpty() ? 0 : n.nombre.indexOf(n.extension);
  const QString base = n.nombre.left(enBase);

  // The counter is 16-bit: rather than wrap to negative numbers, say that it ran out.
  for (int k = 1; k <= std::numeric_limits<std::int16_t>::max(); ++k) {
    const QString candidato = Candidato(n, base, k);
    if (!rtl::FileExists(candidato)) return candidato;
    if (pBoUseExist && !ArchivoenUso(candidato)) return candidato;
  }
  throw rtl::EInOutError(
      QStringLiteral("No hay un nombre de archivo libre para \"%1\"").arg(pStFileName));
}

void TDtmGnLibre::GenerarSecuenciaArchivo(const QString& pStFileName, const QString& pStFileExt,
                                          QString& pStArchivoError) {
  // The extension is outside text: it must not carry the file into another folder.
  for (QChar c : pStFileExt) {
    if (EsSeparador(c) || c == u':' || c.isNull())
      throw rtl::EInOutError(
          QStringLiteral("Extensión de archivo inválida: \"%1\"").arg(pStFileExt));
  }
  std::mt19937 azar(static_cast<std::mt19937::result_type>(
      std::chrono::high_resolution_clock::now().time_since_epoch().count()));
  std::uniform_int_distribution<int> numero(0, 99);
  auto nombre = [&](int r) {
    return pStFileName + rtl::FormatFloat(QStringLiteral("00#"), r) + u'.' + pStFileExt;
  };
  auto libre = [](const QString& ruta) { return !rtl::FileExists(ruta) || AbreParaEscribir(ruta); };

  // Drawing for as long as every drawn name is held would never end with all hundred
  // held: after a hundred draws every number is tried once in order, and when none is free
  // it is an error.
  for (int intento = 0; intento < 100; ++intento) {
    pStArchivoError = nombre(numero(azar));
    if (libre(pStArchivoError)) return;
  }
  for (int r = 0; r <= 99; ++r) {
    const QString candidato = nombre(r);
    if (libre(candidato)) {
      pStArchivoError = candidato;
      return;
    }
  }
  throw rtl::EInOutError(
      QStringLiteral("No hay un nombre de archivo libre para \"%1\"").arg(pStFileName));
}

bool TDtmGnLibre::ArchivoenUso(const QString& pStFileName) {
  if (!rtl::FileExists(pStFileName)) return false;
  if (SoloLectura(pStFileName)) return true;
  try {
    rtl::TextFileWriter w =
        rtl::TextFileWriter::OpenExisting(pStFileName, rtl::ShareMode::Exclusive);
    w.Close();
    return false;
  } catch (const rtl::EInOutError&) {
    return true;
  }
}

QString TDtmGnLibre::ArchivoTextosIni() { return rtl::InstallationSettingsFile(); }

QString TDtmGnLibre::FechaServidor(rtl::TDateTime pDTFecha) {
  const rtl::IniFile ini(ArchivoTextosIni());
  const QString formato =
      ini.ReadString(QStringLiteral("FormatoFechaServidor"), QStringLiteral("Formato"), QString());
  if (formato.isEmpty())
    throw rtl::Exception(QStringLiteral("No se ha configurado un formato para fecha de servidor"));
  return rtl::FormatDateTime(formato, pDTFecha);
}

std::int16_t TDtmGnLibre::VersionMSSQL() {
  // The name as this operation always wrote it; the root finds it without regard to case.
  const rtl::IniFile ini(
      rtl::UnderInstallationRoot(QStringLiteral("c:\\zelmar\\version\\textos.ini")));
  const QString texto =
      ini.ReadString(QStringLiteral("VERSION"), QStringLiteral("MSSQL"), QStringLiteral("65"));
  std::int32_t version = 0;
  if (!rtl::TryStrToInt(texto, version) || version < std::numeric_limits<std::int16_t>::min() ||
      version > std::numeric_limits<std::int16_t>::max())
    return 65;
  return static_cast<std::int16_t>(version);
}

data::TDataSet* TDtmGnLibre::BuscarDataset(data::TDataSet* pDataset, const QObject* pOwner) {
  if (pDataset == nullptr || pOwner == nullptr) return pDataset;
  const QString dueno = pOwner->objectName();
  if (!dueno.contains(u'_')) return pDataset;
  QCoreApplication* aplicacion = QCoreApplication::instance();
  if (aplicacion == nullptr) return pDataset;
  for (QObject* componente : aplicacion->children()) {
    if (componente->objectName() != dueno) continue;
    auto* contenedor = dynamic_cast<TContenedorDatasets*>(componente);
    return contenedor ? contenedor->BuscarDatasetPorNombre(pDataset->Name()) : nullptr;
  }
  return pDataset;
}

std::int32_t TDtmGnLibre::NumeroColumna(const QStringList& Grilla, const QString& NomCampo) {
  for (qsizetype i = 0; i < Grilla.size(); ++i) {
    if (Grilla.at(i) == NomCampo) return static_cast<std::int32_t>(i);
  }
  throw rtl::EListError(QStringLiteral("Índice de lista fuera de límites (%1)").arg(Grilla.size()));
}
