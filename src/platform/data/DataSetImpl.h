#pragma once

// Private state of TDataSet, shared by its implementation files.

#include "platform/data/ColumnStore.h"
#include "platform/data/DataSet.h"
#include "platform/data/FilterExpression.h"

#include <QHash>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace data {

struct TDataSet::Impl {
  explicit Impl(TDataSet& owner) : self(owner) { lookupWatch.owner = this; }

  TDataSet& self;
  QString name;
  TFieldDefs defs;
  bool active = false;
  TDataSetState state = TDataSetState::Inactive;

  // Fields: data fields (one per column, in column order) then calculated/look-up ones.
  std::vector<std::unique_ptr<TField>> dataFields;
  std::vector<std::unique_ptr<TField>> extraFields;
  std::vector<TField*> fields;
  std::vector<int> columnOf;                     // field index -> column, -1 for calculated/look-up
  QHash<QString, TField*> byName, byFoldedName;  // exact spelling, and case-folded
  // Data fields declared beforehand (persistent fields): when there are any, a load keeps
  // only their columns, in their order, and a declared column the data lacks is an error.
  std::vector<TFieldDef> declared;
  // Of the structure being loaded: the stored column of each incoming one (-1: dropped).
  std::vector<int> loadMap;
  bool loadIdentity = true;
  // Loads keep texts whole and a value that does not convert as a remembered null.
  bool keepDatabaseValues = false;

  // Rows, physical, in the order they arrived; deleted rows stay as holes until Close.
  std::vector<detail::Column> columns;
  std::vector<bool> deleted;
  std::vector<std::uint32_t> seq;  // natural (fetch/insert) order of each row
  std::uint32_t nextSeq = 0;
  std::uint32_t liveRows = 0;

  // The view: live rows that pass the filter, ordered by the index fields then seq.
  std::vector<std::uint32_t> view;
  int cur = -1;  // position in view
  bool bof = true, eof = true;

  // Edit buffer of the data columns while in Edit or Insert.
  std::vector<rtl::Variant> buffer;
  bool modified = false;
  bool appendMode = false;
  std::uint32_t editRow = 0;  // physical row under Edit
  std::int64_t postedRow = -1;

  QString filterText;
  bool filtered = false;
  std::unique_ptr<detail::FilterExpression> filter;  // parsed, when filtered and active
  QString indexNames;
  std::vector<int> indexColumns;

  // Changes to rows or view bump the version; caches built at an older version are stale.
  std::uint64_t version = 1;
  // Changes to rows alone (rows added or emptied, values, deleted flags, seq) bump this one
  // too: the index order below holds while it stays.
  std::uint64_t rowsVersion = 1;

  // Every live row by the index columns then seq, kept while the rows and the index stay
  // as they are: the view of any filter is then the passing rows taken in this order (the
  // order of a subset by the same keys), and a filter change needs no sort.
  struct IndexOrder {
    std::vector<int> columns;
    std::uint64_t rowsVersion = 0;
    std::size_t physicalRows = 0;
    std::vector<std::uint32_t> rows;
  } indexOrder;
  // The index columns the view is in order by, and the rowsVersion it was ordered at: an
  // index set again over the same rows finds nothing to do.
  std::vector<int> viewOrderedBy;
  std::uint64_t viewOrderedAt = 0;

  // Reading context: the physical row fields read (-1: the edit buffer), and the target of
  // calculated values while OnCalcFields runs.
  std::int64_t readRow = -1;
  std::vector<rtl::Variant>* calcTarget = nullptr;
  struct CalcEntry {
    std::int64_t row = -2;
    std::uint64_t version = 0;
    std::vector<rtl::Variant> values;
  };
  std::vector<CalcEntry> calcCache;  // small, round-robin
  std::size_t calcNext = 0;
  CalcEntry bufferCalc;

  // Locate indexes, one per key-field set.
  struct LocateIndex {
    std::vector<int> columns;
    bool caseInsensitive = false;
    std::uint64_t version = 0;
    std::uint64_t requestedAt = 0;  // version of the last scan for these keys
    bool built = false;
    std::vector<std::pair<std::uint64_t, std::uint32_t>> entries;  // (hash, view position)
  };
  std::vector<LocateIndex> locateIndexes;

  // Watches the datasets our look-up fields read, so that one going away first leaves a
  // field that reads null instead of a dangling pointer.
  struct LookupWatch : TDataSetObserver {
    Impl* owner = nullptr;
    void DataSetChanged(TDataSet& dataSet, TDataSetEvent event, int) override {
      if (event != TDataSetEvent::Destroyed) return;
      for (auto& f : owner->extraFields)
        if (f->def_.LookupDataSet == &dataSet) f->def_.LookupDataSet = nullptr;
      std::erase(owner->watched, &dataSet);
    }
  } lookupWatch;
  std::vector<TDataSet*> watched;

  int disabled = 0;
  bool changedWhileDisabled = false;
  std::vector<TDataSetObserver*> observers;

  // --- helpers (DataSet.cpp)
  void Notify(TDataSetEvent event, int row);
  void Touch() {
    ++version;
    ++rowsVersion;
  }
  void TouchView() { ++version; }  // the view changed over the same rows
  void CheckActive() const;
  std::uint32_t AppendPhysical(const std::vector<rtl::Variant>& values);
  void RebuildFields(const TFieldDefs& newDefs);  // fields and empty columns of newDefs
  TFieldDefs DeclaredDefs() const;
  void IndexNames();
  void ClearRows();
  std::int64_t CurrentPhysical() const;  // -1 when no current row
  rtl::Variant ReadData(int column, std::int64_t row) const;
  rtl::Variant ReadField(const TField& field);
  rtl::Variant ComputeLookup(const TField& field);
  const std::vector<rtl::Variant>& CalcValues(std::int64_t row);

  void StartInsert(bool append);
  // The stored column of incoming column i of a load; null when dropped.
  detail::Column* LoadTarget(int i);

  // --- view (DataSetView.cpp)
  std::unique_ptr<detail::FilterExpression> ParseFilter(const QString& text);
  // After a filter or index change: the view rebuilt (or, same rows, only reordered), the
  // cursor on keepRow when still shown, else on the first row; observers told.
  void AfterViewChange(std::int64_t keepRow, bool sameRows);
  void ReorderView();
  void RebuildView();
  // Stable, by the index columns; rows is in natural order on entry.
  void OrderByIndex(std::vector<std::uint32_t>& rows) const;
  void NaturalOrder(std::vector<std::uint32_t>& rows) const;  // by seq
  // The live rows (those passing, when pass is given; count of them) in physical order.
  void LiveRows(const std::vector<std::uint8_t>* pass, std::size_t count,
                std::vector<std::uint32_t>& rows) const;
  bool IndexOrderValid() const;
  const std::vector<std::uint32_t>& LiveRowsInIndexOrder();  // indexOrder, rebuilt if stale
  void ViewOrdered();  // the view is in index order now; observers' caches are stale
  // Parses the filter and resolves the index fields against the current columns, then
  // rebuilds the view; raises on a bad filter or index.
  void PrepareView();
  bool RowPasses(std::uint32_t row) const;
  int CompareViewRows(std::uint32_t a, std::uint32_t b) const;
  int InsertIntoView(std::uint32_t row);  // returns the position, -1 if filtered out
  void RemoveFromView(std::uint32_t row);
  int ViewPosition(std::uint32_t row) const;  // -1 if not in view
  std::vector<int> ResolveColumns(const QString& names, bool dataOnly) const;
  // First view position whose key columns equal values; -1 if none.
  int FindFirst(const std::vector<int>& keyColumns, const std::vector<rtl::Variant>& values,
                TLocateOptions options);
};

}  // namespace data
