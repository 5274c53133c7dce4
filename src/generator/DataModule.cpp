// The generator data module: its components, paths and the builders' bindings to the
// current movement.
#include "generator/DNmDelvo.h"

#include "generator/MovementColumns.h"
#include "generator/ServerProviders.h"
#include "generator/WorkFolder.h"
#include "host/core/SClientDataSet.h"
#include "host/core/SDCOMConnection.h"
#include "platform/rtl/FormatSettings.h"
#include "platform/rtl/IniFile.h"
#include "platform/rtl/InstallRoot.h"

#include <algorithm>
#include <array>
#include <climits>

namespace {

// Returns a configured dataset that is still closed. The caller owns it, while the connection is
// only borrowed and may be null.
std::unique_ptr<SClientDataSet> Dataset(const QString& name, const QString& provider,
                                        SDCOMConnection* connection) {
  auto ds = std::make_unique<SClientDataSet>();
  ds->SetName(name);
  ds->SetProviderName(provider);
  ds->SetRemoteServer(connection);
  return ds;
}

}  // namespace

QString TDtmNmDelvo::EtiquetaMovimiento(const QString& campo) {
  return generator::EtiquetaColumnaMovimiento(campo);
}

TDtmNmDelvo::TDtmNmDelvo(const TNmDelvoServicios& servicios, QObject* owner,
                         const QString& outputFolder)
    : QObject(owner), servicios_(servicios), carpetaSalida_(outputFolder) {
  setObjectName(QStringLiteral("DtmNmDelvo"));
  // The server answers the module's selections with the module's own statements.
  if (servicios_.DCOMCnction) generator::RegistrarProveedores(servicios_.DCOMCnction->Server());
  CrearComponentes();
  DataModuleCreate(this);
}

// Defined here because the module's header only forward-declares SClientDataSet, and unique_ptr
// needs the complete type to delete it.
TDtmNmDelvo::~TDtmNmDelvo() = default;

// Sets up statements, fields, handlers and parameters without opening a dataset, so building the
// module runs none of these selections.
void TDtmNmDelvo::CrearComponentes() {
  SDCOMConnection* cnx = servicios_.DCOMCnction;

  QryNmNCMov_ = Dataset(QStringLiteral("QryNmNCMov"), QStringLiteral("DtsPNmNCMov"), cnx);
  QryNmNCMov_->SetSQL(generator::SentenciaMovimientos());
  QryNmNCMov_->AddCalculatedField(QStringLiteral("DtfNmbCCosto"), data::TFieldType::String, 40)
      .SetDisplayLabel(QStringLiteral("Nombre Centro Costo"));
  // Without the company data set the field DtfNmbEmpresa does not exist at all, rather than
  // existing empty.
  if (servicios_.CdsGnEmpre) {
    QryNmNCMov_
        ->AddLookupField(QStringLiteral("DtfNmbEmpresa"), data::TFieldType::String, 40,
                         QStringLiteral("COD_EMPR"), servicios_.CdsGnEmpre,
                         QStringLiteral("COD_EMPR"), QStringLiteral("NOM_EMPR"))
        .SetDisplayLabel(QStringLiteral("Nombre Empresa"));
  }
  // The handler reads QryGnCCost_, which is created further down, so this query must not be opened
  // before the function has finished.
  QryNmNCMov_->OnCalcFields = [this](data::TDataSet& ds) { QryNmNCMovCalcFields(ds); };
  // The data fields come from the server; their labels are the module's own.
  QryNmNCMov_->AfterOpen = [](data::TDataSet& ds) {
    // FindField lets a column missing from the result pass: it simply gets no label.
    for (const generator::TDefColumnaMovimiento& c : generator::kColumnasMovimiento) {
      if (data::TField* f = ds.FindField(QLatin1String(c.nombre)))
        f->SetDisplayLabel(QString::fromUtf8(c.etiqueta));
    }
  };

  QryMovPorTipo_ = Dataset(QStringLiteral("QryMovPorTipo"), QStringLiteral("DtsPMovPorTipo"), cnx);
  QryMovPorTipo_->SetSQL(generator::SentenciaTiposMovimiento());
  CDSNmNCMov_ = Dataset(QStringLiteral("CDSNmNCMov"), QStringLiteral("DSPNmNCMov"), cnx);
  CDSMovPorTipo_ = Dataset(QStringLiteral("CDSMovPorTipo"), QStringLiteral("DSPMovPorTipo"), cnx);

  QryNmNcrco_ = Dataset(QStringLiteral("QryNmNcrco"), QStringLiteral("DtsPNmNcrco"), cnx);
  QryNmNcrco_->SetSQL(generator::SentenciaRelaciones());
  CDSNmNcrco_ = Dataset(QStringLiteral("CDSNmNcrco"), QStringLiteral("DSPNmNcrco"), cnx);

  QryGnCCost_ = Dataset(QStringLiteral("QryGnCCost"), QStringLiteral("DtsPGnCCost"), cnx);
  QryGnCCost_->SetSQL(generator::SentenciaCentroCosto());
  QryGnCCost_->Params()
      .ParamByName(QStringLiteral("P_COD_EMPR"))
      .SetDataType(data::TFieldType::Integer);
  QryGnCCost_->Params()
      .ParamByName(QStringLiteral("P_COD_EMPR"))
      .SetParamType(data::TParamType::Input);
  CDSGnCCost_ = Dataset(QStringLiteral("CDSGnCCost"), QStringLiteral("DSPGnCCost"), cnx);
  // This data set is given no statement here, so its parameter is created by hand instead of being
  // looked up by name as above.
  CDSGnCCost_->Params().CreateParam(data::TFieldType::Integer, QStringLiteral("P_COD_EMPR"),
                                    data::TParamType::Input);
}

// Blanks and case are ignored, so " s " turns strictness on; a missing entry reads as "N", and
// longer words such as "SI" leave it off.
bool TDtmNmDelvo::EstrictoPorInstalacion() {
  const rtl::IniFile ini(
      rtl::UnderInstallationRoot(QStringLiteral("C:\\Zelmar\\Version\\Textos.ini")));
  return ini.ReadString(QStringLiteral("ZNmDelvo"), QStringLiteral("Estricto"), QStringLiteral("N"))
             .trimmed()
             .compare(QLatin1String("S"), Qt::CaseInsensitive) == 0;
}

// Settles the output folder and the error file's path from the folder given at creation. For
// example, "/tmp/x//" is cut to "/tmp/x", the error file goes directly under it, and the folder is
// kept as "/tmp/x/".
void TDtmNmDelvo::DataModuleCreate(QObject* /*Sender*/) {
  if (carpetaSalida_.isEmpty()) {
    FPathArchivoSalida = generator::CarpetaTrabajoModulo();
    FRutaArchivoErrores = generator::ArchivoErroresModulo();
  } else {
    FPathArchivoSalida = carpetaSalida_;
    while (FPathArchivoSalida.size() > 1 && FPathArchivoSalida.endsWith(QLatin1Char('/')))
      FPathArchivoSalida.chop(1);
    FRutaArchivoErrores = FPathArchivoSalida + u'/' + generator::NombreArchivoErrores();
  }
  // The closing slash is a rule of PathArchivoSalida for both branches: a file name can be
  // appended to it directly.
  if (!FPathArchivoSalida.endsWith(QLatin1Char('/'))) FPathArchivoSalida += QLatin1Char('/');
}

// The header only declares this function, so its constant evaluation works just in this file,
// below this definition.
constexpr TDtmNmDelvo::TCamposMovimiento::TMiembro TDtmNmDelvo::TCamposMovimiento::Miembro(
    generator::TColumnaMovimiento c) {
  using C = generator::TColumnaMovimiento;
  switch (c) {
    case C::COD_EMPR:
      return &TCamposMovimiento::COD_EMPR;
    case C::COD_CONT:
      return &TCamposMovimiento::COD_CONT;
    case C::TIP_CONT:
      return &TCamposMovimiento::TIP_CONT;
    case C::FEC_PROC:
      return &TCamposMovimiento::FEC_PROC;
    case C::COD_CUEN:
      return &TCamposMovimiento::COD_CUEN;
    case C::VAL_TRAN:
      return &TCamposMovimiento::VAL_TRAN;
    case C::NAT_TRAN:
      return &TCamposMovimiento::NAT_TRAN;
    case C::COD_TERC:
      return &TCamposMovimiento::COD_TERC;
    case C::COD_CCOS:
      return &TCamposMovimiento::COD_CCOS;
  }
  // Reached only by a column without a case above. The static_assert in MovimientoActual turns
  // that null into a build error, before CampoMovimiento or EnlazarCamposMovimiento could apply it
  // to campos_.
  return nullptr;
}

// The result is null until EnlazarCamposMovimiento has run.
const data::TField* TDtmNmDelvo::CampoMovimiento(generator::TColumnaMovimiento c) const {
  return campos_.*TCamposMovimiento::Miembro(c);
}

// Must run before the first MovimientoActual, which reads through these pointers. Each member is
// chosen by the column's identifier and its field by name, so the order of the server's columns
// does not matter.
void TDtmNmDelvo::EnlazarCamposMovimiento() {
  data::TDataSet& m = CDSNmNCMov();
  for (const generator::TDefColumnaMovimiento& c : generator::kColumnasMovimiento)
    campos_.*TCamposMovimiento::Miembro(c.columna) = &m.FieldByName(QLatin1String(c.nombre));
  hayNoConvertidos_ = m.AnyNotConverted();
}

namespace {

// A field of the browsed movement as its As... accessor reads it, without a variant where
// the dataset stores it so.
using TCelda = data::TDataSet::TCeldaLeida;

// A 16-bit code; `cabe` false when the database holds more than 16 bits take (a column
// declared wider than the suite's), which is no value to cut.
std::int16_t Entero16(const TCelda& c, bool& cabe) {
  // A value past 32 bits goes through the field, which refuses it as it always has.
  const std::int64_t v = c.leida && c.entero >= INT32_MIN && c.entero <= INT32_MAX
                             ? c.entero
                             : static_cast<std::int64_t>(c.campo->AsInteger());
  // Written on every call, so the caller has to test it before converting the next code. With
  // 40000 it becomes false and the function returns the cut value -25536, which must not be taken
  // for a code.
  cabe = v >= INT16_MIN && v <= INT16_MAX;
  return static_cast<std::int16_t>(v);
}

// fecha matters only when the cell was not read directly: it then selects the field's date
// accessor instead of the float one.
double Real(const TCelda& c, bool fecha) {
  if (c.leida) return c.real;
  return fecha ? c.campo->AsDateTime() : c.campo->AsFloat();
}

// A cell that was read but has no text empties v, so no earlier content survives. Assigning a
// QString shares its bytes, and the shortcut in ReglasDeCuenta depends on this: repeated accounts
// are found by the address of their text.
void Texto(const TCelda& c, QString& v) {
  if (!c.leida)
    v = c.campo->AsString();
  else if (c.texto)
    v = *c.texto;
  else
    v.clear();
}

}  // namespace

// Copies the cursor's row into a value of its own. A code that does not fit and a null are
// recorded as marks on the movement instead of raised, leaving the decision to whoever checks it.
generator::TMovimiento TDtmNmDelvo::MovimientoActual() const {
  using C = generator::TColumnaMovimiento;
  using Tipo = TCelda::Tipo;
  constexpr std::size_t n = generator::kCantidadColumnasMovimiento;
  // Each column's field and how it is read, worked out when the program is built.
  struct TLectura {
    TCamposMovimiento::TMiembro campo = nullptr;
    Tipo tipo = Tipo::Entero;
  };
  static constexpr std::array<TLectura, n> kLecturas = [] {
    std::array<TLectura, n> l{};
    for (std::size_t i = 0; i < n; ++i) {
      const generator::TDefColumnaMovimiento& d = generator::kColumnasMovimiento[i];
      l[i].campo = TCamposMovimiento::Miembro(d.columna);
      // Whatever is neither SmallInt nor String is read as a double, dates included; a column of
      // another type would need its own case here.
      l[i].tipo = d.tipo == data::TFieldType::SmallInt ? Tipo::Entero
                  : d.tipo == data::TFieldType::String ? Tipo::Texto
                                                       : Tipo::Real;
    }
    return l;
  }();
  static_assert(std::all_of(kLecturas.begin(), kLecturas.end(),
                            [](const TLectura& l) { return l.campo != nullptr; }),
                "every movement column needs its field in TCamposMovimiento");
  // The assignments below are written by hand, one per column, so a tenth column would otherwise
  // get its null bit but never its value.
  static_assert(n == 9, "a new movement column needs its member in TMovimiento and its line here");
  // The nine fields in one read of the row.
  TCelda c[n];
  // Field and kind are the request and must be filled in before LeerCeldas; the values, nula and
  // leida are its answer.
  for (std::size_t i = 0; i < n; ++i) {
    c[i].campo = campos_.*kLecturas[i].campo;
    c[i].tipo = kLecturas[i].tipo;
  }
  CDSNmNCMov_->LeerCeldas(c, n);
  // The cells were filled by table position and are fetched by Indice, so the two numberings have
  // to agree.
  const auto celda = [&c](C columna) -> const TCelda& { return c[generator::Indice(columna)]; };
  generator::TMovimiento m;
  bool cabe = true;
  const auto entero16 = [&](C columna) {
    const std::int16_t v = Entero16(celda(columna), cabe);
    // The cut value still goes into the movement; this mark is the only sign that it is not the
    // database's.
    if (!cabe) m.MarcarFueraDeRango(columna);
    return v;
  };
  m.COD_EMPR = entero16(C::COD_EMPR);
  m.COD_CONT = entero16(C::COD_CONT);
  Texto(celda(C::TIP_CONT), m.TIP_CONT);
  m.FEC_PROC = Real(celda(C::FEC_PROC), true);
  Texto(celda(C::COD_CUEN), m.COD_CUEN);
  m.VAL_TRAN = Real(celda(C::VAL_TRAN), false);
  Texto(celda(C::NAT_TRAN), m.NAT_TRAN);
  // A double holds whole numbers exactly up to 9007199254740992, far beyond 32 bits.
  m.COD_TERC = Real(celda(C::COD_TERC), false);
  m.COD_CCOS = entero16(C::COD_CCOS);
  static_assert(n <= 32, "one bit of TMovimiento::Nulos per column");
  // Nulls are kept apart because an empty text or a zero does not tell them from real values. Bit
  // i is the column's table position: nulls in positions 0 and 2 give 1 + 4 = 5.
  for (std::size_t i = 0; i < n; ++i) {
    // nula counts only for a cell that was read directly; for the others the field itself is
    // asked.
    if (c[i].leida ? c[i].nula : c[i].campo->IsNull()) m.Nulos |= 1u << i;
  }
  return m;
}
