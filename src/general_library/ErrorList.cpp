// The client-side error list: what a process records while it runs, printed on demand.
#include "general_library/UGnLibre.h"

#include "platform/rtl/Text.h"

namespace {

// Serves as both the declared size of TXT_ERRO and the cut in AgregarError, so an entry cannot
// outgrow its column.
constexpr int kLongitudError = 1024;

const QString kCampoError = QStringLiteral("TXT_ERRO");

}  // namespace

// Built on first use with its field definition alone; the dataset stays inactive until InicLog
// creates it, so readers check Active() before counting rows.
data::TClientDataSet& TDtmGnLibre::CdsRptErrores() {
  if (!cdsRptErrores_) {
    cdsRptErrores_ = std::make_unique<data::TClientDataSet>();
    cdsRptErrores_->SetName(QStringLiteral("CdsRptErrores"));
    cdsRptErrores_->FieldDefs().Add(kCampoError, data::TFieldType::String, kLongitudError);
  }
  return *cdsRptErrores_;
}

// The text is a memo here, with no declared length; CopiarErrores cuts it only when it passes each
// row to AgregarError.
data::TClientDataSet& TDtmGnLibre::CdsRptErrorAux() {
  if (!cdsRptErrorAux_) {
    cdsRptErrorAux_ = std::make_unique<data::TClientDataSet>();
    cdsRptErrorAux_->SetName(QStringLiteral("CdsRptErrorAux"));
    cdsRptErrorAux_->FieldDefs().Add(QStringLiteral("TEX_EROR"), data::TFieldType::Memo);
  }
  return *cdsRptErrorAux_;
}

// Removes the marks wherever they occur, not just at the start: "[Microsoft][SQL Server]Falla en
// dbo.T" becomes "Falla en T".
QString TDtmGnLibre::LimpiarMensajeBD(const QString& pStMensaje) {
  // Each pass works on what the previous one left, so the order matters.
  static const char* const kPrefijos[] = {
      "[Phys]",
      "[ODBC]",
      "[Microsoft]",
      "[SQL Server Native Client 10.0]",
      "[SQL Server Native Client 11.0]",
      "[SQL Server Native Client 12.0]",
      "[SQL Server]",
      "dbo.",
      "[Firedac]",
  };
  QString text = pStMensaje;
  for (const char* prefijo : kPrefijos) {
    text = rtl::ReplaceAllText(text, QString::fromLatin1(prefijo), QString());
  }
  return text;
}

void TDtmGnLibre::InicLog() {
  gBoCacheLogErrores = false;
  gBoIndErro = false;
  data::TClientDataSet& lista = CdsRptErrores();
  // The dataset is created once; later calls find it active and just empty it.
  if (!lista.Active()) lista.CreateDataSet();
  lista.EmptyDataSet();
}

// Appends without opening the list, so it must already be active, as InicLog leaves it.
void TDtmGnLibre::AgregarError(const QString& texto) {
  data::TClientDataSet& lista = CdsRptErrores();
  lista.Append();
  // Any markup and code put before the message count towards the 1024 characters.
  lista.FieldByName(kCampoError).SetAsString(texto.left(kLongitudError));
  lista.Post();
}

void TDtmGnLibre::GrabarLogCli(const rtl::Variant& pVaCodigo, const QString& pStMenErro) {
  gBoIndErro = true;
  const QString mensaje = LimpiarMensajeBD(pStMenErro);
  // The same code text as the database log writes.
  AgregarError(QStringLiteral("<b>") + TextoCodigo(pVaCodigo) + QStringLiteral(":</b>  ") +
               rtl::Trim(mensaje));
  // The handler is optional and runs after the entry is posted; it gets the cleaned message
  // without code, markup or cut.
  if (OnErrorCliente) OnErrorCliente(rtl::Trim(mensaje));
}

// Unlike GrabarLogCli, stores the message with no code and does not call OnErrorCliente.
void TDtmGnLibre::GrabarLogQ2Cli(const QString& pStMenErro) {
  const QString mensaje = LimpiarMensajeBD(pStMenErro);
  gBoIndErro = true;
  AgregarError(rtl::Trim(mensaje));
}

// Adds to the entries already in the list and leaves gBoIndErro as it was.
void TDtmGnLibre::CopiarErrores(const QString& pStErrores) {
  data::TClientDataSet& aux = CdsRptErrorAux();
  if (aux.Active()) aux.EmptyDataSet();
  aux.LoadFromXml(pStErrores.toUtf8());
  data::TField& texto = aux.FieldByName(QStringLiteral("TEX_EROR"));
  // The texts arrive already marked up and cleaned by whoever recorded them.
  for (aux.First(); !aux.Eof(); aux.Next()) AgregarError(texto.AsString());
}
