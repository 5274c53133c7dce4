#pragma once

// Datasets. TDataSet is the base of every dataset of the system: the in-memory
// TClientDataSet, the direct query SQuery and the host's SClientDataSet. It holds its
// rows itself, column by column (texts dictionary-encoded), so a subclass only says where
// rows come from: it overrides DoOpen() and, inside it, feeds the rows with
// BeginLoad(defs) / LoadRow(values) / EndLoad(). Everything else is shared: the cursor
// (First/Next/Prior/Last, Eof/Bof, RecNo 1-based as the platform had it), fields found by
// name without regard to case, editing (Append/Insert/Edit/Post/Cancel/Delete), the
// filter (Filter + Filtered), the stable ascending order of IndexFieldNames "A;B", Locate
// by a hashed index that is built once per key-field set and reused until the rows
// change, calculated fields (OnCalcFields) and look-up fields computed only for the rows
// that are read, and observers that views (the grid model) register to hear of changes.
// Errors raise rtl::EDatabaseError (or rtl::EConvertError for values) naming what was
// wrong; a failed call leaves rows, view and cursor as they were.

#include "platform/data/Field.h"
#include "platform/data/FieldTypes.h"
#include "platform/rtl/Variant.h"

#include <QFlags>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace data {

namespace detail {
class Column;
}
class TLoadBlock;
class TLoadCodes;

enum class TLocateOption : unsigned { CaseInsensitive = 0x1, PartialKey = 0x2 };
Q_DECLARE_FLAGS(TLocateOptions, TLocateOption)

// What an observer hears. Row is the 0-based position in the current view, or -1.
enum class TDataSetEvent {
  Opened,  // structure and rows are new
  Closed,
  DataChanged,    // rows or their order changed (filter, index, load, insert, delete)
  RecordChanged,  // the values of one row changed (post); row given
  Scrolled,       // the cursor moved; row given
  Destroyed,      // the dataset is going away; drop every reference to it
};

class TDataSetObserver {
 public:
  virtual ~TDataSetObserver() = default;
  virtual void DataSetChanged(TDataSet& dataSet, TDataSetEvent event, int row) = 0;
};

class TDataSet {
 public:
  using TDataSetNotify = std::function<void(TDataSet&)>;

  TDataSet();
  virtual ~TDataSet();
  TDataSet(const TDataSet&) = delete;
  TDataSet& operator=(const TDataSet&) = delete;

  // Component name, for messages and look-ups by name.
  const QString& Name() const;
  void SetName(const QString& name);

  // --- open and close
  void Open();
  void Close();
  bool Active() const;
  void SetActive(bool active);
  TDataSetState State() const;

  // Structure of the data columns: what Open builds from (TClientDataSet::CreateDataSet),
  // and what a load gave afterwards.
  TFieldDefs& FieldDefs();
  const TFieldDefs& FieldDefs() const;

  // --- fields
  int FieldCount() const;
  TField& Fields(int index);  // raises rtl::EListError out of range
  const TField& Fields(int index) const;
  TField& FieldByName(const QString& name);  // raises EDatabaseError "No se encontró el campo 'X'"
  const TField& FieldByName(const QString& name) const;
  TField* FindField(const QString& name);
  const TField* FindField(const QString& name) const;
  QStringList FieldNames() const;

  // Calculated and look-up fields, defined before Open and kept across Close/Open. The
  // look-up field shows lookupDataSet's resultField of the row whose lookupKeyFields
  // equal this dataset's keyFields; null when none.
  TField& AddCalculatedField(const QString& name, TFieldType type, int size = 0);
  TField& AddLookupField(const QString& name, TFieldType type, int size, const QString& keyFields,
                         TDataSet* lookupDataSet, const QString& lookupKeyFields,
                         const QString& resultField);
  TField& AddField(const TFieldDef& def);  // any kind
  // Declares a data field before Open (a persistent field). Once a dataset has declared
  // data fields, a load keeps only those columns, in the declared order, with their labels;
  // a declared field the data lacks raises "No se encontró el campo 'X'". Without declared fields
  // every column of the data becomes a field.
  TField& AddDataField(const QString& name, TFieldType type, int size = 0);

  // Loads as the database holds the values: texts whole rather than cut to their field's
  // size, and a value that does not convert to its column's type stored as null with the
  // database's text kept (TField::ValorNoConvertido) instead of failing the load. Off by
  // default: fixed-size texts and a load that refuses its first bad value. Taken at the
  // next load; rows taken over by AdoptRows keep what their load made of them.
  bool KeepDatabaseValues() const;
  void SetKeepDatabaseValues(bool keep);
  // Whether the current row's cell of the data field came from the database but did not
  // convert (it reads as null then); its database text in `databaseText` when given.
  bool NotConverted(const TField& field, QString* databaseText) const;
  // Whether any cell of the dataset is one of those: a run over sound data asks no cell.
  bool AnyNotConverted() const;

  // --- navigation
  void First();
  void Next();
  void Prior();
  void Last();
  void MoveBy(int distance);
  bool Eof() const;
  bool Bof() const;
  int RecNo() const;         // 1-based position in the view; 0 when empty, -1 inactive
  void SetRecNo(int recNo);  // out of range: no move
  int RecordCount() const;   // rows of the current view
  bool IsEmpty() const;
  // Bytes the rows take in memory (columns, dictionaries, view), for diagnostics.
  std::size_t StorageBytes() const;

  // An opaque, stable identity of the current row for GotoBookmark; valid until Close.
  std::int64_t GetBookmark() const;
  bool GotoBookmark(std::int64_t bookmark);  // false (no move) when the row is not shown

  // --- editing
  void Append();
  void Insert();
  void Edit();
  // Post and Delete are virtual so that a query with cached updates sees every posted
  // row, the implicit posts of navigation and Append included.
  virtual void Post();
  void Cancel();
  virtual void Delete();
  void CheckBrowseMode();  // posts a pending edit
  bool Modified() const;
  void AppendRecord(const std::vector<rtl::Variant>& values);  // data fields in order
  void EmptyRows();  // removes every row, keeps the structure and the dataset open

  // --- filter and order
  const QString& Filter() const;
  void SetFilter(const QString& expression);  // parsed at once when Filtered
  bool Filtered() const;
  void SetFiltered(bool filtered);
  const QString& IndexFieldNames() const;
  void SetIndexFieldNames(const QString& names);  // "" for fetch order

  // --- search
  // Moves to the first row of the view whose keyFields ("A;B;C") equal values (an array
  // for several keys) and returns true; returns false and stays put when none does.
  bool Locate(const QString& keyFields, const rtl::Variant& values, TLocateOptions options = {});
  // The resultFields values ("X" or "X;Y", an array for several) of the first row whose
  // keyFields equal keyValues; null when none. The cursor does not move.
  rtl::Variant Lookup(const QString& keyFields, const rtl::Variant& keyValues,
                      const QString& resultFields);

  // --- reading any row without moving the cursor (views)
  rtl::Variant ValueAt(int row, int fieldIndex);  // row: 0-based in the view
  QString DisplayTextAt(int row, int fieldIndex);

  // --- controls and observers
  void DisableControls();
  void EnableControls();  // the last one tells observers that data changed
  bool ControlsDisabled() const;
  void AddObserver(TDataSetObserver* observer);
  void RemoveObserver(TDataSetObserver* observer);

  // --- events
  TDataSetNotify BeforeOpen, AfterOpen, BeforeClose, AfterClose;
  TDataSetNotify BeforeInsert, AfterInsert, BeforeEdit, AfterEdit;
  TDataSetNotify BeforePost, AfterPost, BeforeCancel, AfterCancel;
  TDataSetNotify BeforeDelete, AfterDelete, BeforeScroll, AfterScroll;
  TDataSetNotify OnNewRecord;
  TDataSetNotify OnCalcFields;

  // For fields: reading and writing the active record.
  rtl::Variant GetFieldValue(const TField& field);
  // For readers of many rows: several data fields of the browsed row in one call, each the
  // stored value without a variant, exactly what AsInteger (Entero), AsFloat / AsDateTime
  // (Real) and AsString (Texto) give; a null reads as 0 or no text, with `nula` set. The
  // row is found once. `leida` is false where the value is not stored so (another kind of
  // column, a calculated field, a record being edited): read that field through its
  // accessor then. A text is the stored one, valid while the rows stay as they are.
  struct TCeldaLeida {
    enum class Tipo : std::uint8_t { Entero, Real, Texto };
    const TField* campo = nullptr;
    Tipo tipo = Tipo::Entero;
    bool leida = false;
    bool nula = false;
    std::int64_t entero = 0;
    double real = 0;
    const QString* texto = nullptr;
  };
  void LeerCeldas(TCeldaLeida* celdas, std::size_t cuantas) const;
  rtl::Variant GetOldFieldValue(const TField& field);
  void SetFieldValue(TField& field, const rtl::Variant& value);

 protected:
  // Fills the rows. The default builds an empty dataset from FieldDefs().
  virtual void DoOpen();
  // Called after the rows are dropped; default nothing.
  virtual void DoClose();

  // Bulk loading. BeginLoad drops every row and sets the structure (calculated and
  // look-up fields are kept); LoadRow appends one row of the data columns in order,
  // converting each value to its column's type; EndLoad rebuilds the view. Usable inside
  // DoOpen and, on an open dataset, to replace its rows.
  void BeginLoad(const TFieldDefs& defs);
  void LoadRow(const std::vector<rtl::Variant>& values);
  // The same, with the database's text of each value that a driver could not read as its
  // column's type (notRead[i] not null; values[i] is then ignored), for
  // KeepDatabaseValues: those cells load as LoadNotConverted does.
  void LoadRow(const std::vector<rtl::Variant>& values, const std::vector<QString>& notRead);
  void EndLoad();

  // Typed bulk loading, for a driver whose values are not variants. Between BeginLoad and
  // EndLoad rows may come a block at a time: every column of BeginLoad's defs (i, 0-based)
  // gets one cell per row of the block, column by column or row by row, and
  // LoadBlockEnd(rows) then adds the block's rows. Each cell stores what LoadRow stores
  // for a variant of that value (an integer, a double, a date-time, a UTF-8 text); one
  // that is not of the column's type goes through the field's conversion and may raise.
  // LoadBlockCancel drops the cells given since the last block ended (after a raise).
  void LoadNull(int i);
  void LoadInteger(int i, std::int64_t value);
  void LoadFloat(int i, double value);
  void LoadDateTime(int i, rtl::TDateTime value);
  void LoadUtf8(int i, const char* text, std::uint32_t bytes);  // repeated texts: decoded once
  void LoadValue(int i, const rtl::Variant& value);
  // A cell whose database value is no value of its column's type, given as text: under
  // KeepDatabaseValues a null remembered with that text; otherwise the load fails with
  // `failure` (an rtl::EConvertError).
  void LoadNotConverted(int i, const QString& databaseText, const QString& failure);
  void LoadBlockEnd(std::size_t rows);
  void LoadBlockCancel();
  // A block of `rows` rows converted apart into parts of the columns of BeginLoad's defs
  // (the same types and sizes), added whole: the same cells as the typed loads above give
  // for values that need no field conversion. codes maps the texts of the readers'
  // dictionaries for the whole load; LoadBlockTexts takes only the block's new texts, for
  // a block whose rows were loaded cell by cell.
  void LoadBlock(const TLoadBlock& block, std::size_t rows, TLoadCodes& codes);
  void LoadBlockTexts(const TLoadBlock& block, TLoadCodes& codes);

  // Back to closed and empty without events (a subclass whose source failed).
  void ResetToClosed();

  // The bookmark of the row the last Post wrote, also when the filter no longer shows it
  // (GetBookmark then names another row); -1 before any post.
  std::int64_t PostedBookmark() const;

  // Like BeginLoad/LoadRow/EndLoad with every row of an open source dataset, whose rows
  // are taken over rather than copied: the source keeps its structure and is left empty.
  // The host's client datasets take a server query's answer this way.
  void AdoptRows(TDataSet& source);

 private:
  struct Impl;
  // The browsed row when typed reads can see it (browsing an open dataset), else -1.
  std::int64_t FilaLeida() const;
  // A cell of that row, as TCeldaLeida describes it.
  void LeerCelda(std::int64_t fila, TCeldaLeida& celda) const;
  std::unique_ptr<Impl> d_;
  friend struct Impl;
  friend class TClientDataSet;
};

// Keeps controls disabled for a scope.
class TDisableControlsGuard {
 public:
  explicit TDisableControlsGuard(TDataSet& dataSet) : dataSet_(dataSet) {
    dataSet_.DisableControls();
  }
  ~TDisableControlsGuard() { dataSet_.EnableControls(); }
  TDisableControlsGuard(const TDisableControlsGuard&) = delete;
  TDisableControlsGuard& operator=(const TDisableControlsGuard&) = delete;

 private:
  TDataSet& dataSet_;
};

}  // namespace data

Q_DECLARE_OPERATORS_FOR_FLAGS(data::TLocateOptions)
