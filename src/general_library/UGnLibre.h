#pragma once

#include "general_library/ErrorReportSummary.h"
#include "platform/data/ClientDataSet.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/TextFile.h"
#include "platform/rtl/Variant.h"

#include <QChar>
#include <QObject>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class SClientDataSet;
class SDatabase;
class SDCOMConnection;
class SProvider;
class SQuery;
namespace sql {
class Dialect;
}
namespace report {
class IReportPreview;
class PreparedReport;
class Report;
}  // namespace report

// A dynamic array of texts: the words of a phrase (SepararPalabras) and the like.
using TArrayPalabras = QStringList;

// Rounding mode of RedondearValor: nearest (halves up), upward, downward.
enum TTipoRedondeo { trNormal, trPorArriba, trPorAbajo };
// A range: element 0 the lower bound, element 1 the upper one.
using TArrayVar = std::array<rtl::Variant, 2>;

// A component of the application that holds datasets by name (a data module, a form):
// what BuscarDataset asks once it has found the component by its name.
class TContenedorDatasets {
 public:
  virtual ~TContenedorDatasets() = default;
  virtual data::TDataSet* BuscarDatasetPorNombre(const QString& pStNombre) = 0;
};

// The suite's general library: one data module compiled into every plug-in, created at load
// time with the host's application object as owner and living until the unload. Error
// services and utilities, one source file per topic; the file of each group is named beside
// it. The utilities keep no state of their own and are static: any caller may use them at
// any time, with or without an instance.
class TDtmGnLibre : public QObject {
  Q_OBJECT

 public:
  explicit TDtmGnLibre(QObject* owner = nullptr);  // UGnLibre.cpp
  ~TDtmGnLibre() override;

  // --- Components -------------------------------------------------------------------
  // Political-division caches QryPais, QryDpto, QryMpio, QryLoca (SClientDataSet):
  //   come with the political-division lookups.
  // Error list CdsRptErrores (TXT_ERRO, 1024 characters; not open at creation) and
  //   CdsRptErrorAux (TEX_EROR memo), server rows QryGnDloge (SClientDataSet on
  //   "DtsPGnDloge"), report RptErrores and its data sources frxDtsErrorres,
  //   frxDtsGnDloge, frxDtsGnEmpre: come with the error list and report (ErrorList.cpp,
  //   ErrorReport.cpp).
  // Own connection DBGnLibre (SDatabase), statements QryUpdGnDloge, QryGnProgr,
  //   QryGnDlogeCount, QryGnDlogeIns, QryInsGnDloge (SQuery), cached writer
  //   QryInsGnDlogeCache, scratch query QryTemporal: come with the database error log
  //   (DatabaseLog.cpp).

  // --- Public fields: start empty, zero or false; nothing else sets them at creation ---
  std::int16_t gSmCodigoEmpresa = 0;  // company of the logs and flags
  // The error text file GrabarTitulo writes to: the processes that use it assign and open it
  // (rtl::TextFileWriter::Create or OpenExisting); empty means not open.
  std::optional<rtl::TextFileWriter> gTxArcErro;
  // The flag file: opened by AbrirBanderas or by the process itself; empty means not open.
  std::optional<rtl::TextFileWriter> gTxArcBand;
  bool gBoBanderasAbierto = false;  // the flag file is open
  bool gBoIndErro = false;          // an error was recorded since the last InicLog
  bool gBoArchivoAbierto = false;   // open mark of the error text file, kept for the processes
  // The flag statement's query on DBGnLibre: made by InicBanderas, released (null) by
  // CerrarBanderas; the module owns it.
  SQuery* gQrTemporalB = nullptr;
  // A provider slot for the processes: they set and use it; the module never does.
  SProvider* gDtsProvider = nullptr;
  QString gStCodUsua;             // user written into logs and flags, shown in the report
  QString gStCodProg;             // program written into logs and flags, shown in the report
  QString gStRptDefinicion;       // second title line of the report
  QString gStTituloRpt;           // first title line of the report
  rtl::TDateTime gDtFecProc = 0;  // processing date of logs and flags
  std::int32_t gInRmtLogP = 0;    // log number: the session number
  std::int32_t gInRmtThrd = 0;    // thread number of the log
  rtl::Variant gDataIB;           // record-number request of the flags

  // --- Text and number formatting (Formatting.cpp) -----------------------------------
  // Fits a text into exactly pSmLongitud characters. pChTruncamiento for a longer text:
  // 'D' keeps the first characters, 'I' the last. pChJustificacion for a shorter one: 'D'
  // puts the fill in front, 'I' after. Codes are upper case and compared exactly; an
  // unrecognised code for the case at hand, or a length of 0 or less, gives the empty text.
  static QString CorregirLongitud(std::int16_t pSmLongitud, const QString& pStCadena,
                                  QChar pChTruncamiento, QChar pChRelleno, QChar pChJustificacion);
  // Integer part, separator, and exactly pSmDecimales decimals, no grouping, whatever the
  // locale. A rounding that reaches a whole unit carries into the integer part (0.999 with
  // two decimals gives "1,00"); a negative value gets one leading minus ("-3,50") unless
  // everything rounds to zero; with 0 decimals the fraction rounds into the whole part and
  // with fewer it is dropped, the separator closing the number ("4," and "3," for 3.7). Raises
  // rtl::EMathError for an infinite or NaN value and for more decimals than a 32-bit float power of
  // ten can hold (over 38).
  static QString FormatearNumero(long double pExNumero, const QString& pStSeparador,
                                 std::int16_t pSmDecimales);
  // The general float-to-text conversion, always with a decimal point.
  static QString FStFormatearFlotante(long double PExValFlot);
  // The number cut to the precision the pattern shows (formatted, then read back in the
  // locale's format); rtl::EConvertError when the formatted text does not read back.
  static long double FormatearFloat(const QString& pStFormato, long double pExNumero);
  // The value formatted with the pattern when it is a number, else Default.
  static QString FormatFloatDef(const QString& Format, const rtl::Variant& Value,
                                long double Default);
  // The date-time formatted with the pattern lowered first, so "DD/MM/YYYY" works.
  static QString FormatearFecha(rtl::TDateTime pTDFecha, const QString& pStFormato);
  // True when the value converts to a number by the variant rules; never raises.
  static bool EsNumero(const rtl::Variant& pVrNumero) noexcept;
  // True when the value converts to a date-time by the variant rules; false on a variant
  // conversion error (rtl::EVariantError); any other error reaches the caller.
  static bool EsFecha(const rtl::Variant& pVrFecha);

  // --- Re-query (ReConsultar.cpp) ------------------------------------------------------
  // Gives the values to the dataset's parameters by position and runs it again, but only
  // when forced, when the dataset is closed, or when a value is empty or null or differs
  // from its parameter's current value; otherwise it only moves to the first row. An empty
  // or null value leaves its parameter as it was. An input parameter still null raises
  // "No se ha asignado el parámetro %d de la consulta %s" and leaves the dataset closed;
  // more values than parameters raise the collection's index error (rtl::EListError).
  static void ReConsultar(SClientDataSet& pQry, const rtl::VariantArray& pVaValores);
  static void ReConsultar(SQuery& pQry, const rtl::VariantArray& pVaValores);
  static void ReConsultar(SClientDataSet& pQry, const rtl::VariantArray& pVaValores,
                          bool pBoForzar);
  static void ReConsultar(SQuery& pQry, const rtl::VariantArray& pVaValores, bool pBoForzar);

  // --- SQL text helpers (SqlText.cpp; the two on datasets in ReConsultar.cpp) ---------
  // The WHERE clause of the client dataset's command text (SentenciaWhereTexto).
  static QString SentenciaWhere(SClientDataSet& pQry);
  // Closes the query, replaces its ordering (VerOrdenTexto) and opens it again.
  static void VerOrden(SQuery& pQuery, const QString& pStFiltro);
  //
  // The WHERE clause of a command text: from the first "WHERE" (any case, plain substring)
  // to the end, or to just before the first "GROUP BY", or before the first "ORDER BY"
  // (which wins when both occur); the original case kept. Empty when there is no WHERE or
  // the clause would end before it starts.
  static QString SentenciaWhereTexto(const QString& commandText);
  // The lines of a query's SQL after replacing its ordering: everything before the first
  // "ORDER BY" (of the lines joined, each followed by CR LF) becomes one line, and a line
  // " ORDER BY " + pStFiltro is added unless pStFiltro is blank.
  static QStringList VerOrdenTexto(const QStringList& sqlLines, const QString& pStFiltro);
  // The words of a phrase, split at blanks (code 32 only); words made only of white space
  // and control characters are left out, the others kept as they are.
  static TArrayPalabras SepararPalabras(const QString& pStFrase);

 private:
  // Re-query (ReConsultar.cpp): true when every value, from the first, is neither empty
  // nor null and equals the current value of the parameter at its position; false for no
  // values; parameters beyond the last value are not compared. The client dataset and the
  // direct query share one parameter collection class here, so one test serves all four.
  static bool ParametrosIguales(const data::TParams& pParams, const rtl::VariantArray& pVaValores);

 public:
  // --- Error list (ErrorList.cpp) --------------------------------------------------
  // The error list: one field TXT_ERRO, text of at most 1024 characters, made on first
  // use and not open until InicLog opens it. Entries accumulate until the next InicLog.
  data::TClientDataSet& CdsRptErrores();
  // Receives an error list sent as a data packet (memo field TEX_EROR).
  data::TClientDataSet& CdsRptErrorAux();
  // Opens the error list when it is not open and empties it; clears gBoIndErro.
  void InicLog();
  // Appends "<b>" + code text + ":</b>  " + the cleaned, trimmed message, cut to 1024
  // characters. A numeric code is written as a whole number (12.7 gives 13), any other by
  // the variant rules (null gives the empty text). Sets gBoIndErro, first of all: into a
  // list that was never opened the entry fails with the dataset's error and is lost.
  void GrabarLogCli(const rtl::Variant& pVaCodigo, const QString& pStMenErro);
  // Told of each entry GrabarLogCli recorded (its cleaned message): a progress window shows
  // the last error and the count while the run goes on.
  std::function<void(const QString& pStMenErro)> OnErrorCliente;
  // The cleaned, trimmed message alone, cut to 1024 characters; sets gBoIndErro.
  void GrabarLogQ2Cli(const QString& pStMenErro);
  // Appends the TEX_EROR texts of an XML data packet as they are (not cleaned, no code,
  // gBoIndErro unchanged). A packet that does not load changes nothing.
  void CopiarErrores(const QString& pStErrores);

  // --- Error report (ErrorReport.cpp) ---------------------------------------------
  // The report RptErrores: company header, the error list, the server's error-log rows of
  // the session, and a footer with program and user; made on first use.
  report::Report& RptErrores();
  // The server's error-log rows of a session: an SClientDataSet on provider "DtsPGnDloge"
  // with the parameters PSM_COD_EMPR, PIN_RMT_LOGP and PST_COD_PROG; made on first use.
  SClientDataSet& QryGnDloge();
  // Shows the report in the attached preview, modally: the company's current row of
  // pQryGnEmpre, the error list as it stands (not emptied afterwards) and the rows the
  // server answers for gSmCodigoEmpresa and the session pInSessionID through the remote
  // connection of pQryGnEmpre. A server error opening them reaches the caller and nothing
  // is shown. pBoCliente changes nothing.
  void GenerarRptError(std::int32_t pInSessionID, SClientDataSet& pQryGnEmpre, bool pBoCliente);
  // The report's value request: "gStCodUsua", "gStNomProg" (gStCodProg),
  // "gStTituloReporte" ("Reporte Errores" when gStTituloRpt is exactly one blank) and
  // "gStRptDefinicion", names compared exactly; any other leaves Value untouched.
  void RptErroresGetValue(const QString& VarName, rtl::Variant& Value);
  // Lays the report out afresh over the error list in its current state, the company's
  // current row and the server rows given (either may be null: no rows). Errors of the
  // datasets reach the caller.
  std::shared_ptr<const report::PreparedReport> PrepararRptErrores(data::TDataSet* pQryGnEmpre,
                                                                   data::TDataSet* pQryGnDloge);
  // Where GenerarRptError shows the report: the process form attaches the print preview,
  // the command line a PDF file. Not owned.
  void SetReportPreview(report::IReportPreview* preview);
  report::IReportPreview* ReportPreview() const { return reportPreview_; }
  // A run's start (its entries follow its header line in the report) and, once over, its
  // outcome text; the report's summary counts the errors of each (ErrorReport.cpp).
  void IniciarCorridaRpt(rtl::TDateTime pTDInicio);
  void TerminarCorridaRpt(const QString& pStResultado);
  // The warnings of the run that just ended, by cause: the report's summary shows them apart
  // from the errors.
  void AdvertenciasCorridaRpt(const std::vector<gnlibre::TCausaError>& pPorCausa);

 private:
  struct TRptErrores;  // the report and its data sources frxDtsErrorres, frxDtsGnDloge,
                       // frxDtsGnEmpre
  TRptErrores& RptErroresParts();
  std::shared_ptr<TRptErrores> rptErrores_;
  report::IReportPreview* reportPreview_ = nullptr;

 public:
  // --- Database error log (DatabaseLog.cpp) -------------------------------------------
  // The module's own direct connection: driver "MSSQL" and the installation's parameters,
  // which the process gives (SetDriverName, Params); after connecting it runs
  // DBGnLibreAfterConnect. Made with its statements on first use.
  SDatabase& DBGnLibre();
  SQuery& QryUpdGnDloge();       // the update of direct mode, rebuilt by InicLog
  SQuery& QryGnProgr();          // program master look-up (PSTCODPROG)
  SQuery& QryGnDlogeCount();     // rows of a log key (CONTEO)
  SQuery& QryGnDlogeIns();       // the insert of direct mode, rebuilt by InicLog
  SQuery& QryInsGnDloge();       // one log key's rows, for the processes; never run here
  SQuery& QryInsGnDlogeCache();  // cached writer of the log (cached updates on GN_DLOGE)
  SQuery& QryTemporal();         // scratch query; only connected by InicLog and InicBanderas
  // Starts the log of a company, session, user, program and thread: direct mode, the
  // client-side list opened and emptied, the module's queries moved to pDataBase, the
  // program looked up in GN_PROGR (trimmed; empty when missing, which is no error). A user
  // set earlier stays. Raises "Error al iniciar Log de Errores: ..." for a blank program
  // (after the executable's name was tried). pStSqlQbe is not used.
  void InicLog(const QString& pStNomProg, std::int16_t pSmCodigoEmpresa, std::int32_t pInSessionID,
               SDatabase& pDataBase, const QString& pStCodUsua, rtl::TDateTime pDtFecProc,
               const QString& pStSqlQbe, std::int32_t pInThreadID);
  // InicLog, then cache mode: one pending row per error, written 50 at a time and by
  // AplicarLogCache; rows still pending when the module goes are applied then, and a
  // failure to write them is told on stderr with their count.
  void InicLogCache(const QString& pStNomProg, std::int16_t pSmCodigoEmpresa,
                    std::int32_t pInSessionID, SDatabase& pDataBase, const QString& pStCodUsua,
                    rtl::TDateTime pDtFecProc, const QString& pStSqlQbe, std::int32_t pInThreadID);
  // Writes every pending cached row in one apply. When a row fails nothing is written, all
  // rows stay pending, and rtl::EDatabaseError tells the first row's error.
  void AplicarLogCache();
  // Records "<b>" + code text + ":</b>  " + the cleaned (untrimmed) message. Direct mode:
  // the first error of a log key inserts its row (text cut to 1024 characters), later ones
  // extend it with CR LF and the whole entry; a database error reaches the caller as
  // "Error GrabarLog: " + its message. Cache mode: a pending row, text cut to 1024.
  void GrabarLog(const rtl::Variant& pVaCodigo, const QString& pStMenErro);
  // The same with the cleaned message alone as the entry, never cut.
  void GrabarLogQ2(const QString& pStMenErro);
  // Writes pStMenErro + " " as a line to gTxArcErro; rtl::EInOutError when it is not open.
  void GrabarTitulo(const QString& pStMenErro);
  // pDtHorFina := now; nothing is closed or written.
  void CerrarLog(rtl::TDateTime pDtHorInic, rtl::TDateTime& pDtHorFina);
  // Deletes a session's error-log detail (GN_DLOGE), then its headers (GN_LOGPR), through
  // the server's "EjecutarSQL"; user and program compared trimmed and upper-cased. A server
  // answer of 1 raises "Error al Borrar el Detalle del Log de Errores: " or "Error al Borrar
  // el Log de Errores: " + the server's message; a failed detail leaves the headers.
  void LimpiarLogErrores(SDCOMConnection& pDcomCnction, std::int16_t pSmCodEmpr,
                         std::int32_t pInSessionID, const QString& pStCodUsua,
                         const QString& pStCodProg);
  // Deletes a session's process records (GN_RGPRO, RMT_IPRO) the same way; user and
  // program go as given. "Error al Borrar el Registro del Proceso: " + message on failure.
  void LimpiarRegistroProc(SDCOMConnection& pDcomCnction, std::int16_t pSmCodEmpr,
                           std::int32_t pInSessionID, const QString& pStCodUsua,
                           const QString& pStCodProg);
  // The event of DBGnLibre: its session settings for the driver (SentenciasSesion).
  void DBGnLibreAfterConnect(SDatabase* Sender);
  // What a connection of that driver (upper-cased) runs after connecting: its dialect's
  // session settings (SQL Server's NOCOUNT and DATEFORMAT, Oracle's date format).
  static QStringList SentenciasSesion(const QString& driverName);
  // The lines InicLog gives QryUpdGnDloge and QryGnDlogeIns for a connection's dialect
  // (by a driver name as given): how the server appends a line to the log's text, and
  // RMT_ERRO written where the writer numbers the rows.
  static QStringList SentenciaUpdGnDloge(const QString& driverName);
  static QStringList SentenciaInsGnDloge(const QString& driverName);
  static QStringList SentenciaUpdGnDloge(const sql::Dialect& dialecto);
  static QStringList SentenciaInsGnDloge(const sql::Dialect& dialecto);
  bool CacheLogErrores() const { return gBoCacheLogErrores; }

  // --- Process flags and record numbers (ProcessFlags.cpp) ----------------------------
  // Prepares the flags: the folder of the flag file made (every missing level; a path
  // below "C:\Zelmar" is taken below the installation root), the module's queries moved to
  // pDataBase, a fresh flag query gQrTemporalB on DBGnLibre, program (the executable's name
  // when empty), user and date taken when the module has none, gDataIB := (company,
  // "GN_DLOGF", "RMT_FLAG"). The file is not opened.
  void InicBanderas(const QString& pStArchivoBanderas, SDatabase& pDataBase,
                    const QString& pStCodUsua, rtl::TDateTime pDtFecProc);
  // Opens the prepared flag file into gTxArcBand, extending an existing one, and sets
  // gBoBanderasAbierto. rtl::EInOutError before InicBanderas or when it cannot be opened.
  void AbrirBanderas();
  // The flag file InicBanderas prepared (below the installation root where it applies).
  QString ArchivoBanderas() const;
  // Writes the flag as a line of the flag file, then its row in GN_DLOGF numbered by
  // GenerarRMT(gDataIB), on DBGnLibre. A flag file not open raises rtl::EInOutError before
  // anything reaches the database; database errors reach the caller unchanged.
  void GenerarBandera(const QString& pStMenBand);
  // Closes the flag file when gBoBanderasAbierto is set (an I/O error of the close reaches
  // the caller), clears the mark and releases gQrTemporalB. The times are not used.
  void CerrarBanderas(rtl::TDateTime pDtHorInic, rtl::TDateTime pDtHorFina);
  // The next record number of a company and table, on DBGnLibre: above both the counter in
  // GN_CORMT and the table's highest number in the given column; the counter row is made or
  // raised. pDataIn: (company, table, column). Table and column must be plain identifiers
  // ([A-Za-z_][A-Za-z0-9_]*), else rtl::EDatabaseError before any statement.
  std::int32_t GenerarRMT(const rtl::Variant& pDataIn);

 private:
  struct TDatabaseLog;  // DBGnLibre and its statements, the flag query (DatabaseLogParts.h)
  TDatabaseLog& DatabaseLogParts();
  std::shared_ptr<TDatabaseLog> databaseLog_;
  static QString NombreEjecutable();  // the executable's file name, every ".exe" removed
  static QString TextoCodigo(const rtl::Variant& pVaCodigo);
  void RegistrarLog(const QString& entrada, bool cortar);
  void AplicarLogCacheAlSalir() noexcept;  // the destructor's apply of the pending rows
  void EjecutarBorrado(SDCOMConnection& pDcomCnction, const QString& sentencia,
                       const rtl::VariantArray& valores, const QString& error);

 public:
  // --- Output file naming and installation settings (FileNaming.cpp) -----------------
  // The first free name of the sequence folder + base + "_" + counter ("%.3d", from 1) +
  // extension: a.txt gives a_001.txt, a_002.txt, ... The extension is the last dot's text
  // of the file name, the base what comes before its first occurrence (no extension: an
  // empty base). With pBoUseExist an existing name that nobody holds (ArchivoenUso false)
  // is taken too. The name always stays in the given folder. Raises rtl::EInOutError when
  // the 16-bit counter runs out.
  static QString GenerarSecuenciaArchivo(const QString& pStFileName, bool pBoUseExist);
  // pStFileName + a random 0..99 as "00#" + "." + pStFileExt, drawn again while the file
  // exists and cannot be opened for writing. An extension with a folder separator is
  // refused (rtl::EInOutError) so that it cannot move the file elsewhere; when no name of
  // the hundred is free the same error says so instead of drawing for ever.
  static void GenerarSecuenciaArchivo(const QString& pStFileName, const QString& pStFileExt,
                                      QString& pStArchivoError);
  // True when the file exists and cannot be opened exclusively (another holder's lock, no
  // rights, read-only); false for no file.
  static bool ArchivoenUso(const QString& pStFileName);
  // The date-time written with [FormatoFechaServidor] Formato of the installation's
  // Textos.ini; "No se ha configurado un formato para fecha de servidor" when unset.
  static QString FechaServidor(rtl::TDateTime pDTFecha);
  // [VERSION] MSSQL of Textos.ini as a whole number; 65 when missing or not a 16-bit number.
  static std::int16_t VersionMSSQL();
  // The installation settings file, "C:\Zelmar\Version\Textos.ini" below the root.
  static QString ArchivoTextosIni();
  // The dataset the application's component of the owner's name holds under the dataset's
  // name, when the owner's name contains "_" and such a component exists (nullptr when it
  // holds none of that name); otherwise pDataset itself. Our datasets carry no owner, so
  // the caller names it; components answer through TContenedorDatasets.
  static data::TDataSet* BuscarDataset(data::TDataSet* pDataset, const QObject* pOwner);
  // The index of the first grid column bound to NomCampo (exact, case included); Grilla
  // holds the field names of the grid's columns in order. rtl::EListError when none is.
  static std::int32_t NumeroColumna(const QStringList& Grilla, const QString& NomCampo);

  // --- Rounding (Rounding.cpp) --------------------------------------------------------
  // To a multiple of 10^pSmPotenciaDiez, the power taken as a 32-bit float; a fraction of
  // 0.5 or more goes up, negative values are truncated toward zero. A power that does not
  // fit a float raises rtl::EMathError, one that underflows to 0 rtl::EZeroDivide.
  static long double RedondearFloat(long double pExNumero, std::int16_t pSmPotenciaDiez);
  // To a multiple of pNumeroDeRedondeo; whole and negative quotients come back unchanged.
  // A step of 0 raises rtl::EZeroDivide.
  static long double RedondearValor(long double pNumeroARedondear, std::int32_t pNumeroDeRedondeo,
                                    TTipoRedondeo pTipoRedondeo);
  // Two decimals, the cents raised when what lies beyond them is over 0.45 of a cent.
  static long double RedondearVenez(long double pExNumero);
  // The common part of two ranges by the variant ordering; two nulls when they do not meet.
  // Bounds that cannot be compared raise rtl::EVariantError.
  static TArrayVar IntersecRangNum(const rtl::Variant& pVrRango1Izq,
                                   const rtl::Variant& pVrRango1Der,
                                   const rtl::Variant& pVrRango2Izq,
                                   const rtl::Variant& pVrRango2Der);

  // --- Calendar arithmetic (Calendar.cpp) ---------------------------------------------
  // Inclusive day counts; calendar "A" actual, "C" commercial (30-day months), anything
  // else 0. See DiasEntreConsol for the signed actual count.
  static std::int16_t DiasEntre(rtl::TDateTime pDTFechaIni, rtl::TDateTime pDTFechaFin,
                                const QString& pStTipoDeCalentario);
  static std::int16_t DiasEntreConsol(rtl::TDateTime pDTFechaIni, rtl::TDateTime pDTFechaFin,
                                      const QString& pStTipoDeCalentario);
  // Commercial end day: February's last day and any 31st become 30.
  static void ValidarLimFecCalCom(std::uint16_t& pWoYear, std::uint16_t& pWoMonth,
                                  std::uint16_t& pWoDay);
  // Commercial start day: a 31st becomes 30.
  static void ValidarLimFecCalComInic(std::uint16_t& pWoYear, std::uint16_t& pWoMonth,
                                      std::uint16_t& pWoDay);
  // A date from a month that may lie outside 1..12 and a day clamped to the month's length;
  // rtl::EConvertError for a day still invalid or a year out of range.
  static rtl::TDateTime EncodeDateC(std::int16_t pSmAno, std::int16_t pSmMes, std::int16_t pSmDia);
  // Adds days (D), weeks (S), months (M) or years (A, Y), units in any case; months and
  // years clamp the day and give midnight. Another unit raises
  // "Unidad de Tiempo inválida para la función SumaAFecha".
  static rtl::TDateTime SumaAFecha(std::int16_t pSmCantidad, QChar pChUnidad,
                                   rtl::TDateTime pTDFecha, bool pBoAjusteUnDia);
  // SumaAFecha, but in the commercial calendar ('C') days skip the 31sts of the span.
  static rtl::TDateTime SumaAFechaComerc(std::int16_t pSmCantidad, QChar pChUnidad,
                                         rtl::TDateTime pTDFecha, bool pBoAjusteUnDia,
                                         QChar pChTipoCalen);
  static rtl::TDateTime EneroPrimero(rtl::TDateTime pDTFecha);
  static rtl::TDateTime DiciembreUltimo(rtl::TDateTime pDTFecha);
  static rtl::TDateTime PrimerDiaDelMes(rtl::TDateTime pDTFecha);
  static rtl::TDateTime UltimoDiaDelMes(rtl::TDateTime pDTFecha);
  static std::uint16_t Year(rtl::TDateTime pTDFecha);
  static std::uint16_t Month(rtl::TDateTime pTDFecha);
  static std::uint16_t Day(rtl::TDateTime pTDFecha);
  static bool EsBisiesto(std::uint16_t Year);
  // "ENERO".."DICIEMBRE" with 'C', "ENE".."DIC" with any other character; empty off range.
  static QString NombreMes(std::int16_t pSmMes, QChar pChTipo);

  // --- Stopwatches and elapsed time (Stopwatch.cpp) -----------------------------------
  // 256 stopwatches shared by the whole plug-in. 'I' starts one and returns the moment,
  // 'R' returns the span since its start (since the zero date-time when never started);
  // another action raises "Accion inválida para la función Cronometro".
  static rtl::TDateTime Cronometro(std::uint8_t pByCronometro, QChar pChAccion);
  static void IniciarCronometro(std::uint8_t pByCronometro);
  static rtl::TDateTime GetTiempoCronometro(std::uint8_t pByCronometro);
  // Adds hours (H), minutes (M), seconds (S) or milliseconds (L) to the time of day and
  // carries upward; another unit adds nothing. A result of 24 hours or more, or a part
  // driven below zero, raises rtl::EConvertError.
  static rtl::TDateTime SumaATiempo(std::int16_t pSmCantidad, QChar pChUnidad,
                                    rtl::TDateTime pTDTiempo);
  // "1D:2H:3M:4S." from the span in whole milliseconds, each part with its own sign.
  static QString TimeEllapsed(rtl::TDateTime pDtHorInic, rtl::TDateTime pDtHorFina);
  // The clock the stopwatches read (local now by default); an empty function restores it.
  static void SetCronometroClock(std::function<rtl::TDateTime()> clock);

  // --- Political-division lookups (DiviPol.cpp) ---------------------------------------
  // The caches of gn_paise and gn_divip: closed until the first LocalQuerys, then kept.
  SClientDataSet& QryPais();
  SClientDataSet& QryDpto();
  SClientDataSet& QryMpio();
  SClientDataSet& QryLoca();
  // The four names of the codes from the caches, each table read from the server on the
  // first call only; "NO EXISTE" for a code not found. NomLoca stays empty for a null
  // locality and for a locality 0 that is not found.
  void LocalQuerys(SDCOMConnection& DComConnection, const rtl::Variant& Pais,
                   const rtl::Variant& Dpto, const rtl::Variant& Mpio, const rtl::Variant& Loca,
                   QString& NomPais, QString& NomDpto, QString& NomMpio, QString& NomLoca);
  // Asks the server's "DiviPol" with the values (nulls sent as 0) and writes output element
  // i, as text, into the field named pCampos[i] of the dataset (which the caller has put in
  // edit). A failure of the server raises its message; a missing field the dataset's error;
  // an output shorter than the names the variant array's index error (rtl::EVariantError).
  static void DiviPol(SDCOMConnection& pConexion, data::TDataSet& pDataset,
                      const rtl::VariantArray& pValores, const QStringList& pCampos);
  // The same through any caller of the server method: (input, output, message) -> result.
  using TLlamadaServidor = std::function<int(rtl::Variant&, rtl::Variant&, QString&)>;
  static void DiviPol(const TLlamadaServidor& pLlamada, data::TDataSet& pDataset,
                      const rtl::VariantArray& pValores, const QStringList& pCampos);

 private:
  // Political-division caches (DiviPol.cpp), made on first use.
  struct TCachesDiviPol;
  std::shared_ptr<TCachesDiviPol> cachesDiviPol_;
  TCachesDiviPol& CachesDiviPol();

 public:
 private:
  bool gBoCacheLogErrores = false;  // the database error log is cached

  // Error list (ErrorList.cpp): the database drivers' bracketed prefixes, "dbo." and
  // "[Firedac]" removed without regard to case, in a fixed order.
  static QString LimpiarMensajeBD(const QString& pStMensaje);
  void AgregarError(const QString& texto);
  std::unique_ptr<data::TClientDataSet> cdsRptErrores_;
  std::unique_ptr<data::TClientDataSet> cdsRptErrorAux_;
};
