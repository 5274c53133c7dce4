/*
 * Drives the query button against a real query on a four-row scratch table. The fixture opens the
 * connection, binds the query to the button and opens it through the button. Each dialog test puts
 * a lambda in EjecutarDialogo that fills the dialog and returns Accepted or Rejected, as a user
 * would. Consultar runs that lambda and applies the outcome to the same bound query, so the tests
 * read the result by walking qry_.
 */
#include "host/widgets/ZSDBQbe.h"

#include "platform/data/sql/SDatabase.h"
#include "platform/data/sql/SQuery.h"
#include "platform/rtl/Exception.h"
#include "support/SqlConnectionParams.h"
#include "support/TestDatabase.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>

#include <memory>

namespace {

// The button on a real query: the dialog is filled as a user would and then accepted.
class ZSDBQbeDb : public ::testing::Test {
 protected:
  void SetUp() override {
    db_ = std::make_unique<testsupport::TestDatabase>(QStringLiteral("qbe"), false);
    db_->Exec(QStringLiteral("CREATE TABLE QBE_MOV (COD_CUEN VARCHAR(20), VAL_TRAN INTEGER)"));
    // The doubled quotes are SQL escapes: the third account is stored as O'Hara'; --, a value that
    // would break a statement if it were pasted into it.
    db_->Exec(
        QStringLiteral("INSERT INTO QBE_MOV VALUES ('5105', 10), ('5110', 20), "
                       "('O''Hara''; --', 30), ('2505', 40)"));
    const auto& p = db_->Params();
    con_.SetDriverName(p.driverName);
    con_.SetParams(testsupport::ToConnectionParams(p));
    con_.Open();
    qry_ = std::make_unique<SQuery>(&con_);
    // The fixed order makes the lists from Cuentas comparable: unrestricted they run 5105, 5110,
    // O'Hara'; --, 2505.
    qry_->SetSQL(QStringLiteral("SELECT COD_CUEN, VAL_TRAN FROM QBE_MOV ORDER BY VAL_TRAN"));
    // Bound first, because AbrirSiCerrado opens whatever dataset the button holds; the tests count
    // rows without opening the query themselves.
    qbe_.SetDataset(qry_.get());
    qbe_.AbrirSiCerrado();
  }

  // Picks column and operator by their texts and types the values.
  static bool Condicion(host::TDlgQbe& d, const char* campo, const char* op, const QString& v,
                        const QString& v2 = QString()) {
    // The column is found by its item data and the operator by its visible text. A name missing
    // from its list gives -1, which leaves that combo with no selection.
    d.CmbCampo->setCurrentIndex(d.CmbCampo->findData(QLatin1String(campo)));
    d.CmbOperador->setCurrentIndex(d.CmbOperador->findText(QLatin1String(op)));
    d.EValor->setText(v);
    d.EValor2->setText(v2);
    return d.AgregarCondicion();
  }

  QStringList Cuentas() {
    QStringList out;
    for (qry_->First(); !qry_->Eof(); qry_->Next())
      out << qry_->FieldByName(QStringLiteral("COD_CUEN")).AsString();
    return out;
  }

  // Members die in reverse order: the button before the query it points to, the query before its
  // connection, the connection before the scratch database.
  std::unique_ptr<testsupport::TestDatabase> db_;
  SDatabase con_;
  std::unique_ptr<SQuery> qry_;
  host::TZSDBQbe qbe_;
};

TEST_F(ZSDBQbeDb, DialogConditionsRestrictTheBoundQuery) {
  ASSERT_EQ(qry_->RecordCount(), 4);
  qbe_.EjecutarDialogo = [](host::TDlgQbe& d) {
    EXPECT_EQ(d.CmbCampo->count(), 2);
    EXPECT_TRUE(Condicion(d, "COD_CUEN", "Empieza por", QStringLiteral("51")));
    // Both conditions must hold: 5105 (10) and 5110 (20) start with 51, but only 10 lies between 5
    // and 15.
    EXPECT_TRUE(Condicion(d, "VAL_TRAN", "Entre", QStringLiteral("5"), QStringLiteral("15")));
    // A value that is not of the column's type is refused where it is typed.
    EXPECT_FALSE(Condicion(d, "VAL_TRAN", ">", QStringLiteral("diez")));
    EXPECT_FALSE(d.LblError->text().isEmpty());
    // Here 1 is a valid integer; it is the text operator that a numeric column refuses.
    EXPECT_FALSE(Condicion(d, "VAL_TRAN", "Contiene", QStringLiteral("1")));
    EXPECT_EQ(d.LstCondiciones->count(), 2);
    return int(QDialog::Accepted);
  };
  qbe_.Consultar();
  EXPECT_EQ(Cuentas(), QStringList{QStringLiteral("5105")});
  EXPECT_EQ(qbe_.Restriccion().Condiciones().size(), 2u);

  // The dialog opens with the conditions in force; a new one replaces them all.
  qbe_.EjecutarDialogo = [](host::TDlgQbe& d) {
    EXPECT_EQ(d.LstCondiciones->count(), 2);
    d.LimpiarCondiciones();
    EXPECT_TRUE(Condicion(d, "COD_CUEN", "=", QStringLiteral("O'Hara'; --")));
    return int(QDialog::Accepted);
  };
  qbe_.Consultar();
  EXPECT_EQ(Cuentas(), QStringList{QStringLiteral("O'Hara'; --")});
  // The value matched literally, yet is absent from the SQL text, so it is not spliced into the
  // statement.
  EXPECT_FALSE(qry_->SQLText().contains(QStringLiteral("Hara")));

  // Cancel changes nothing; accepting no condition brings every row back.
  qbe_.EjecutarDialogo = [](host::TDlgQbe& d) {
    d.LimpiarCondiciones();
    return int(QDialog::Rejected);
  };
  qbe_.Consultar();
  // The list emptied in the rejected dialog is dropped: the O'Hara'; -- condition still holds and
  // gives one row.
  EXPECT_EQ(qry_->RecordCount(), 1);
  qbe_.EjecutarDialogo = [](host::TDlgQbe& d) {
    d.LimpiarCondiciones();
    return int(QDialog::Accepted);
  };
  qbe_.Consultar();
  EXPECT_EQ(qry_->RecordCount(), 4);
}

TEST_F(ZSDBQbeDb, RestrictionWithoutTheDialog) {
  host::TQbeRestriccion r;
  // 5105, 5110 and 2505 contain a 0; the second condition then drops 5105, whose value is 10.
  r.Agregar(host::TQbeRestriccion::Interpretar(QStringLiteral("COD_CUEN CONTIENE 0")));
  r.Agregar(host::TQbeRestriccion::Interpretar(QStringLiteral("VAL_TRAN >= 20")));
  qbe_.SetRestriccion(r);
  EXPECT_EQ(Cuentas(), (QStringList{QStringLiteral("5110"), QStringLiteral("2505")}));
  qbe_.SetRestriccion(host::TQbeRestriccion());
  EXPECT_EQ(qry_->RecordCount(), 4);
}

// The dialog as the user sees it, kept in the build tree for a look.
TEST_F(ZSDBQbeDb, DialogRendersItsConditions) {
  qbe_.EjecutarDialogo = [](host::TDlgQbe& d) {
    EXPECT_TRUE(Condicion(d, "COD_CUEN", "Contiene", QStringLiteral("51")));
    EXPECT_TRUE(Condicion(d, "VAL_TRAN", "Entre", QStringLiteral("5"), QStringLiteral("25")));
    // Entre is chosen again after the last condition was added, so the picture and the check below
    // see the second value box enabled.
    d.CmbOperador->setCurrentIndex(d.CmbOperador->findText(QStringLiteral("Entre")));
    const QImage img = d.grab().toImage();
    QDir().mkpath(QStringLiteral(ZNM_BINARY_DIR "/artifacts"));
    img.save(QStringLiteral(ZNM_BINARY_DIR "/artifacts/qbe-dialog.png"));
    EXPECT_EQ(d.LstCondiciones->item(0)->text(), QStringLiteral("COD_CUEN Contiene 51"));
    EXPECT_EQ(d.LstCondiciones->item(1)->text(), QStringLiteral("VAL_TRAN Entre 5 y 25"));
    EXPECT_TRUE(d.EValor2->isEnabled());
    return int(QDialog::Accepted);
  };
  qbe_.Consultar();
  EXPECT_EQ(Cuentas(), (QStringList{QStringLiteral("5105"), QStringLiteral("5110")}));
}

TEST(ZSDBQbe, UnboundButtonSaysSo) {
  host::TZSDBQbe qbe;
  EXPECT_THROW(qbe.Consultar(), rtl::Exception);
  qbe.AbrirSiCerrado();  // nothing bound: nothing to open
}

}  // namespace
