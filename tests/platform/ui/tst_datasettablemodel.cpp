/*
 * Drives a table model over an in-memory dataset and checks that a grid sees the right rows,
 * columns and titles. Most tests share a fixture with 10000 records, one hidden field and one
 * calculated field whose handler counts its calls. Changes made to the dataset, such as filters,
 * deletions, edits and closing, must reach the model as resets or single-row changes, and choosing
 * a row in the model must move the dataset. Further tests destroy the dataset before the model,
 * freeze the model while the dataset is closed, and show it under a header that shortens long
 * titles.
 */
#include "platform/data/ClientDataSet.h"
#include "platform/ui/DataSetTableModel.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using data::TFieldType;
using rtl::Variant;

class DataSetTableModelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ds.FieldDefs().Add("COD_CCOS", TFieldType::SmallInt);
    ds.FieldDefs().Add("NOM_CCOS", TFieldType::String, 30);
    ds.FieldDefs().Add("OCULTO", TFieldType::Integer);
    ds.AddCalculatedField("DtfNmbCCosto", TFieldType::String, 40)
        .SetDisplayLabel("Nombre Centro Costo");
    ds.OnCalcFields = [this](data::TDataSet& d) {
      ++calcs;
      d.FieldByName("DtfNmbCCosto").SetAsString("CC " + d.FieldByName("NOM_CCOS").AsString());
    };
    // The definitions and the calculated field come first, since CreateDataSet builds the dataset
    // from them.
    ds.CreateDataSet();
    ds.FieldByName("OCULTO").SetVisible(false);
    ds.FieldByName("COD_CCOS").SetDisplayLabel("Centro");
    // The code and the name both equal the row number, so a test can work out any cell. The codes
    // stay below the SmallInt maximum of 32767.
    for (int i = 0; i < 10000; ++i)
      ds.AppendRecord({Variant(i % 30000), Variant(QString::number(i)), Variant(i)});
    // Appending leaves the cursor away from the start; tests count on beginning at record 1.
    ds.First();
  }
  data::TClientDataSet ds;
  int calcs = 0;
};

TEST_F(DataSetTableModelTest, ShowsVisibleFieldsWithTheirLabels) {
  ui::DataSetTableModel model(&ds);
  EXPECT_EQ(model.rowCount(), 10000);
  ASSERT_EQ(model.columnCount(), 3);
  EXPECT_EQ(model.headerData(0, Qt::Horizontal).toString(), "Centro");
  EXPECT_EQ(model.headerData(1, Qt::Horizontal).toString(), "NOM_CCOS");
  EXPECT_EQ(model.headerData(2, Qt::Horizontal).toString(), "Nombre Centro Costo");
  // Cleared so that only the reads below are counted.
  calcs = 0;
  for (int r = 100; r < 140; ++r) {
    EXPECT_EQ(model.data(model.index(r, 0)).toString(), QString::number(r));
    EXPECT_EQ(model.data(model.index(r, 2)).toString(), "CC " + QString::number(r));
  }
  // Rows 100 to 139 make 40 calculations even though two cells of each row are read.
  EXPECT_EQ(calcs, 40);  // the rows shown, not the dataset
  // Reading distant rows must leave the dataset's own cursor where it was.
  EXPECT_EQ(ds.RecNo(), 1);
  const auto align = model.data(model.index(0, 0), Qt::TextAlignmentRole).value<Qt::Alignment>();
  EXPECT_TRUE(align & Qt::AlignRight);
}

TEST_F(DataSetTableModelTest, FollowsTheDataset) {
  ui::DataSetTableModel model(&ds);
  int resets = 0;
  std::vector<int> moves;
  QObject::connect(&model, &QAbstractItemModel::modelReset, [&] { ++resets; });
  QObject::connect(&model, &ui::DataSetTableModel::currentRowChanged,
                   [&](int row) { moves.push_back(row); });
  // Setting the filter and switching it on give one reset between them.
  ds.SetFilter("COD_CCOS < 10");
  ds.SetFiltered(true);
  EXPECT_EQ(model.rowCount(), 10);
  EXPECT_EQ(resets, 1);
  // While controls are disabled both deletions go unannounced; enabling them again sends one reset
  // for the two, and 10 rows have become 8.
  ds.DisableControls();
  ds.Delete();
  ds.Delete();
  EXPECT_EQ(resets, 1);
  ds.EnableControls();
  EXPECT_EQ(resets, 2);
  EXPECT_EQ(model.rowCount(), 8);
  moves.clear();
  // Model rows count from 0 and RecNo from 1, so row 5 is record 6. Exactly one signal is
  // expected: the dataset's answer to the move must not be reported as a second one.
  model.SetCurrentRow(5);
  EXPECT_EQ(ds.RecNo(), 6);
  ASSERT_EQ(static_cast<int>(moves.size()), 1);
  EXPECT_EQ(moves[0], 5);
  int changed = -1;
  QObject::connect(&model, &QAbstractItemModel::dataChanged,
                   [&](const QModelIndex& from, const QModelIndex&) { changed = from.row(); });
  ds.Edit();
  ds.FieldByName("NOM_CCOS").SetAsString("otro");
  ds.Post();  // stays in place: one row changes, no reset
  EXPECT_EQ(changed, 5);
  EXPECT_EQ(resets, 2);
  EXPECT_EQ(model.data(model.index(5, 1)).toString(), "otro");
  ds.Close();
  EXPECT_EQ(model.rowCount(), 0);
  EXPECT_EQ(model.columnCount(), 0);
}

TEST(DataSetTableModelLife, SurvivesTheDatasetGoingFirst) {
  // Declared outside the block so that it outlives the dataset, whose destruction must clear the
  // model's pointer.
  ui::DataSetTableModel model;
  {
    data::TClientDataSet ds;
    ds.FieldDefs().Add("A", TFieldType::Integer);
    ds.CreateDataSet();
    ds.AppendRecord({Variant(1)});
    model.SetDataSet(&ds);
    EXPECT_EQ(model.rowCount(), 1);
  }
  EXPECT_EQ(model.DataSet(), nullptr);
  EXPECT_EQ(model.rowCount(), 0);
}

}  // namespace

namespace {

// A process closes and reopens the dataset under a grid that is still on screen: the grid
// keeps the rows it showed, never an error text, and follows the dataset again at once
// after the thaw.
TEST_F(DataSetTableModelTest, FrozenGridKeepsItsRowsWhileTheDatasetIsClosed) {
  ui::DataSetTableModel m(&ds);
  const QString antes = m.data(m.index(2, 1)).toString();
  ASSERT_EQ(antes, QStringLiteral("2"));
  // Rows 0 to 39 are copied at this point, calculated cells included. The row count stays at
  // 10000, but rows outside the copy have nothing to show.
  m.Freeze(0, 39);
  ds.Close();
  EXPECT_EQ(m.rowCount(), 10000);
  EXPECT_EQ(m.data(m.index(2, 1)).toString(), antes);
  EXPECT_EQ(m.data(m.index(2, 2)).toString(), QStringLiteral("CC 2"));
  EXPECT_TRUE(m.data(m.index(500, 1)).toString().isEmpty());  // not taken: blank
  EXPECT_EQ(m.headerData(0, Qt::Horizontal).toString(), QStringLiteral("Centro"));
  EXPECT_EQ(m.data(m.index(2, 0), Qt::TextAlignmentRole).value<Qt::Alignment>() & Qt::AlignRight,
            Qt::AlignRight);
  // The dataset is open again before the thaw, so the model finds live rows when it stops using
  // its copy.
  ds.Open();
  m.Thaw();
  EXPECT_FALSE(m.Frozen());
  EXPECT_EQ(m.rowCount(), ds.RecordCount());  // whatever the reopened dataset holds
}

TEST_F(DataSetTableModelTest, ClosedDatasetShowsBlankCellsAndTitlesHaveTooltips) {
  ui::DataSetTableModel m(&ds);
  EXPECT_EQ(m.headerData(2, Qt::Horizontal, Qt::ToolTipRole).toString(),
            QStringLiteral("Nombre Centro Costo"));
  {
    // Observers held back, as a run holds them: the model still thinks the rows are there.
    data::TDisableControlsGuard enlaces(ds);
    ds.Close();
    for (int c = 0; c < m.columnCount(); ++c)
      EXPECT_TRUE(m.data(m.index(0, c)).toString().isEmpty()) << c;
    ds.Open();
  }
}

}  // namespace

#include "platform/ui/ElidedHeaderView.h"

#include <QTableView>

namespace {

// A title longer than its column ends in "…", drawn so: the header paints what it elides.
TEST_F(DataSetTableModelTest, LongTitlesEndInAnEllipsis) {
  ui::DataSetTableModel m(&ds);
  QTableView grid;
  // The grid is the header's parent and deletes it. The model is declared before the grid, so it
  // outlives both.
  auto* h = new ui::ElidedHeaderView(Qt::Horizontal, &grid);
  grid.setHorizontalHeader(h);
  grid.setModel(&m);
  // Sixty pixels are too few for this title, while the 400 asked for below are plenty.
  grid.setColumnWidth(2, 60);
  grid.resize(400, 200);
  grid.show();
  const QString corto = h->ShownText(2, 60);
  EXPECT_TRUE(corto.endsWith(QChar(0x2026))) << corto.toStdString();
  // With the ellipsis taken off, what remains must be an unchanged beginning of the title.
  EXPECT_TRUE(QStringLiteral("Nombre Centro Costo").startsWith(corto.chopped(1)));
  EXPECT_EQ(h->ShownText(2, 400), QStringLiteral("Nombre Centro Costo"));
  EXPECT_TRUE(h->defaultAlignment() & Qt::AlignLeft);
}

}  // namespace
