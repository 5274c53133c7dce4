// The view of a dataset: filter, index order, Locate and Lookup.

#include "platform/data/DataSet.h"
#include "platform/data/DataSetImpl.h"
#include "platform/rtl/Exception.h"

#include <QHash>

#include <algorithm>
#include <bit>
#include <numeric>

namespace data {

namespace {

[[noreturn]] void Raise(const QString& message) { throw rtl::EDatabaseError(message); }

// Shared by null cells and null search values, so that both sides of a hashed search agree on
// null.
constexpr std::uint64_t kNullHash = 0x6e756c6c6e756c6cull;

// Folds one column's hash into the running one. The result depends on the order, so the search key
// and the indexed rows must both start from 0 and go through the key columns in the same order.
std::uint64_t Mix(std::uint64_t h, std::uint64_t v) {
  h ^= v + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
  return h * 0xff51afd7ed558ccdull;
}

std::uint64_t HashNumber(double d) {
  // Looks idle but turns -0.0 into 0.0: the two compare equal and have different bits, so without
  // this line they would hash apart and a match would be missed.
  if (d == 0.0) d = 0.0;
  return std::bit_cast<std::uint64_t>(d) * 0xc4ceb9fe1a85ec53ull;
}

// The folding must go along with the comparison in FindFirst: texts that are equal there under the
// same case option have to get the same hash here.
std::uint64_t HashText(const QString& s, bool caseInsensitive) {
  return caseInsensitive ? qHash(s.toCaseFolded(), 0x5a17u) : qHash(s, 0x5a17u);
}

// A search value prepared for one key column.
struct Key {
  bool null = false;
  bool text = false;  // compared as text with the cell
  bool hashable = true;
  QString s;
  double number = 0;
  // The value as it was given, kept for the variant comparison of a number against texts.
  rtl::Variant raw;
  std::uint64_t hash = 0;
};

// Stable order of rows by one column's sort key. The keys a large view is ordered by
// repeat (a year of movements has a few hundred dates): buckets over the distinct keys
// then, one pass to count and one to place; std::stable_sort when the keys are many.
void StableSortByColumn(std::vector<std::uint32_t>& rows, const detail::Column& col) {
  const size_t n = rows.size();
  if (n < 2) return;
  constexpr size_t kMaxBuckets = size_t{1} << 14;
  // For 1000 rows the limit is 251 distinct keys, the table has bit_ceil(502) = 512 slots and the
  // shift is 55, which leaves the top 9 bits of the product as slot number. The table is at least
  // twice the limit, so it is never more than half full and the probing below always ends at the
  // key or at an empty slot.
  const size_t limit = std::min(kMaxBuckets, n / 4 + 1);
  const size_t tableSize = std::bit_ceil(limit * 2);
  const int shift = 64 - std::countr_zero(tableSize);
  std::vector<std::uint64_t> slotKey(tableSize);
  std::vector<std::uint32_t> slotId(tableSize, 0);  // bucket + 1, 0 for an empty slot
  std::vector<std::uint64_t> distinct;
  std::vector<std::uint32_t> bucketOf(n);
  bool few = true;
  for (size_t i = 0; i < n && few; ++i) {
    const std::uint64_t key = col.SortKey(rows[i]);
    size_t s = static_cast<size_t>((key * 0x9e3779b97f4a7c15ull) >> shift);
    while (slotId[s] != 0 && slotKey[s] != key) s = (s + 1) & (tableSize - 1);
    if (slotId[s] == 0) {
      // One distinct key over the limit gives up the buckets. bucketOf is then only partly filled
      // and is not used by the other path.
      if (distinct.size() == limit) {
        few = false;
        break;
      }
      distinct.push_back(key);
      slotKey[s] = key;
      slotId[s] = static_cast<std::uint32_t>(distinct.size());
    }
    bucketOf[i] = slotId[s] - 1;
  }
  if (!few) {
    std::vector<std::pair<std::uint64_t, std::uint32_t>> keyed(n);
    // Each sort key is read once and carried beside its row. The comparison looks at the key
    // alone, so ties stay in the order they came in.
    for (size_t i = 0; i < n; ++i) keyed[i] = {col.SortKey(rows[i]), rows[i]};
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (size_t i = 0; i < n; ++i) rows[i] = keyed[i].second;
    return;
  }
  const size_t b = distinct.size();
  std::vector<std::uint32_t> byKey(b);
  for (std::uint32_t i = 0; i < b; ++i) byKey[i] = i;
  // Buckets were numbered as their keys turned up; byKey lists them by ascending key, and rank
  // below is the inverse, from bucket to place in key order.
  std::sort(byKey.begin(), byKey.end(),
            [&distinct](std::uint32_t x, std::uint32_t y) { return distinct[x] < distinct[y]; });
  std::vector<size_t> start(b + 1, 0);  // first place of each bucket, in key order
  std::vector<std::uint32_t> rank(b);
  for (std::uint32_t r = 0; r < b; ++r) rank[byKey[r]] = r;
  // Counts go one place to the right, so that the running sum leaves in start[r] the first place
  // of bucket r. Counts of 2, 3 and 1 are held as 0, 2, 3, 1 and become 0, 2, 5, 6.
  for (size_t i = 0; i < n; ++i) ++start[rank[bucketOf[i]] + 1];
  for (size_t r = 0; r < b; ++r) start[r + 1] += start[r];
  std::vector<std::uint32_t> sorted(n);
  // Each placement moves its bucket's start forward. Rows are taken in incoming order, which is
  // what makes this path stable too.
  for (size_t i = 0; i < n; ++i) sorted[start[rank[bucketOf[i]]]++] = rows[i];
  rows = std::move(sorted);
}

// Which rows `rows` holds, as marks over the physical rows.
std::vector<std::uint8_t> Marks(const std::vector<std::uint32_t>& rows, std::size_t physical) {
  // One byte per physical row makes the membership test a plain lookup; each entry of `rows` must
  // be below `physical`.
  std::vector<std::uint8_t> marks(physical, 0);
  for (std::uint32_t r : rows) marks[r] = 1;
  return marks;
}

// The rows of `order` that `marks` marks, in that order.
void MarkedInOrder(const std::vector<std::uint32_t>& order, const std::vector<std::uint8_t>& marks,
                   std::vector<std::uint32_t>& out) {
  // Cleared first, so `out` may be the vector the marks were made from, but it must not be `order`
  // itself.
  out.clear();
  for (std::uint32_t r : order)
    if (marks[r]) out.push_back(r);
}

}  // namespace

bool TDataSet::Impl::RowPasses(std::uint32_t row) const { return !filter || filter->Matches(row); }

// The first index column that differs decides, and seq breaks ties. Rows with equal keys therefore
// still have one definite order, which the binary searches over the view depend on.
int TDataSet::Impl::CompareViewRows(std::uint32_t a, std::uint32_t b) const {
  for (int c : indexColumns) {
    const int r = columns[static_cast<size_t>(c)].CompareRows(a, b);
    if (r != 0) return r;
  }
  return seq[a] < seq[b] ? -1 : (seq[a] > seq[b] ? 1 : 0);
}

void TDataSet::Impl::NaturalOrder(std::vector<std::uint32_t>& rows) const {
  // A linear check comes first because rows collected in physical order are often in seq order
  // already, and then there is nothing to sort.
  bool natural = true;
  for (size_t i = 1; i < rows.size() && natural; ++i)
    if (seq[rows[i - 1]] > seq[rows[i]]) natural = false;
  if (!natural)
    std::sort(rows.begin(), rows.end(),
              [this](std::uint32_t a, std::uint32_t b) { return seq[a] < seq[b]; });
}

// The rows must come in natural order, since no pass here looks at seq. SortKey has to order cells
// as CompareRows does, or the binary searches in ViewPosition and InsertIntoView would look in the
// wrong place.
void TDataSet::Impl::OrderByIndex(std::vector<std::uint32_t>& rows) const {
  // Column by column from the last key to the first, each pass stable: the order of the
  // whole key, equal keys in natural order.
  for (auto c = indexColumns.rbegin(); c != indexColumns.rend(); ++c)
    StableSortByColumn(rows, columns[static_cast<size_t>(*c)]);
}

// When marks are given they replace the test of `deleted`, so they must already leave deleted rows
// out. The count only sizes the reservation.
void TDataSet::Impl::LiveRows(const std::vector<std::uint8_t>* pass, std::size_t count,
                              std::vector<std::uint32_t>& rows) const {
  const auto n = static_cast<std::uint32_t>(deleted.size());
  rows.clear();
  // With no deleted rows and no marks, the result is simply 0 to n - 1.
  if (!pass && liveRows == n) {
    rows.resize(n);
    std::iota(rows.begin(), rows.end(), 0u);
    return;
  }
  rows.reserve(count);
  for (std::uint32_t r = 0; r < n; ++r)
    if (pass ? (*pass)[r] != 0 : !deleted[r]) rows.push_back(r);
}

// The kept order serves only while the rows, the index columns and both row counts are those it
// was built with; a change in any of them makes LiveRowsInIndexOrder build it again.
bool TDataSet::Impl::IndexOrderValid() const {
  return indexOrder.rowsVersion == rowsVersion && indexOrder.columns == indexColumns &&
         indexOrder.physicalRows == deleted.size() && indexOrder.rows.size() == liveRows;
}

// Hands out a reference to the kept order, which a later rebuild overwrites in place. The order
// ignores the filter, so it outlives filter changes and serves any subset of the live rows.
const std::vector<std::uint32_t>& TDataSet::Impl::LiveRowsInIndexOrder() {
  if (IndexOrderValid()) return indexOrder.rows;
  std::vector<std::uint32_t>& rows = indexOrder.rows;
  LiveRows(nullptr, liveRows, rows);
  NaturalOrder(rows);
  OrderByIndex(rows);
  indexOrder.columns = indexColumns;
  indexOrder.rowsVersion = rowsVersion;
  indexOrder.physicalRows = deleted.size();
  return rows;
}

namespace {

// A view of at least this share of the live rows is taken from the order of all of them
// (built when missing); a smaller one is sorted by itself, unless that order is at hand.
constexpr std::size_t kWholeOrderShare = 8;

}  // namespace

// Records which columns and which version of the rows the view was ordered for. Call it only once
// the view really is in that order, because ReorderView skips its work on the strength of this
// stamp.
void TDataSet::Impl::ViewOrdered() {
  viewOrderedBy = indexColumns;
  viewOrderedAt = rowsVersion;
  TouchView();
}

void TDataSet::Impl::RebuildView() {
  const auto n = static_cast<std::uint32_t>(deleted.size());
  const bool holes = liveRows != n;
  std::vector<std::uint8_t> pass;
  std::size_t passing = liveRows;
  // Deleted rows are handed to the filter only when there are some. The marks it fills in are the
  // sole test LiveRows and MarkedInOrder apply afterwards.
  if (filter) passing = filter->MatchRows(n, holes ? &deleted : nullptr, pass);
  view.clear();
  if (!indexColumns.empty() &&
      (IndexOrderValid() || passing * kWholeOrderShare >= std::size_t{liveRows})) {
    const std::vector<std::uint32_t>& order = LiveRowsInIndexOrder();
    if (!filter) {
      // A copy, because the view is edited row by row later and the kept order must not change
      // with it.
      view = order;
    } else {
      view.reserve(passing);
      MarkedInOrder(order, pass, view);
    }
  } else {
    LiveRows(filter ? &pass : nullptr, passing, view);
    NaturalOrder(view);
    OrderByIndex(view);
  }
  ViewOrdered();
}

void TDataSet::Impl::ReorderView() {
  // Same rows, another order. The view is kept in index order through every edit, but an
  // edit bumps rowsVersion: only an unchanged set of rows is trusted to be in order.
  if (viewOrderedAt == rowsVersion && viewOrderedBy == indexColumns) {
    TouchView();
    return;
  }
  const bool large = view.size() * kWholeOrderShare >= std::size_t{liveRows};
  if (indexColumns.empty() && large) {
    // Back to the natural order: the rows shown, picked out in physical order, which is
    // the natural one unless rows were inserted before others.
    const std::vector<std::uint8_t> shown = Marks(view, deleted.size());
    // The marks had to be taken before this call, since LiveRows clears the view it is filling.
    LiveRows(&shown, view.size(), view);
    NaturalOrder(view);
  } else if (!indexColumns.empty() && (IndexOrderValid() || large)) {
    const std::vector<std::uint32_t>& order = LiveRowsInIndexOrder();
    // The view holds only live rows, so equal sizes mean that it shows all of them and the order
    // can be copied without marks.
    if (view.size() == order.size())
      view = order;
    else
      MarkedInOrder(order, Marks(view, deleted.size()), view);
  } else {
    NaturalOrder(view);
    OrderByIndex(view);
  }
  ViewOrdered();
}

// Starts from no filter and natural order, then applies the stored settings. An unknown field or a
// bad filter raises here, before the view is rebuilt.
void TDataSet::Impl::PrepareView() {
  filter.reset();
  indexColumns.clear();
  if (filtered) filter = ParseFilter(filterText);
  // Blank names must be kept away from ResolveColumns, which raises when no field is named; an
  // empty indexColumns stands for natural order.
  if (!indexNames.trimmed().isEmpty()) indexColumns = ResolveColumns(indexNames, true);
  RebuildView();
}

// The binary search trusts the row to be where its key says. When the key has changed since the
// row was placed, the search lands elsewhere and the linear pass still finds it. -1 means that the
// row is not shown.
int TDataSet::Impl::ViewPosition(std::uint32_t row) const {
  auto it = std::lower_bound(
      view.begin(), view.end(), row,
      [this](std::uint32_t x, std::uint32_t r) { return CompareViewRows(x, r) < 0; });
  if (it != view.end() && *it == row) return static_cast<int>(it - view.begin());
  auto lin = std::find(view.begin(), view.end(), row);
  return lin == view.end() ? -1 : static_cast<int>(lin - view.begin());
}

// The row's cells and seq must be in place before the call, as both the filter and the ordering
// read them. A row that the filter hides is not inserted and gives -1.
int TDataSet::Impl::InsertIntoView(std::uint32_t row) {
  if (!RowPasses(row)) return -1;
  auto it = std::lower_bound(
      view.begin(), view.end(), row,
      [this](std::uint32_t x, std::uint32_t r) { return CompareViewRows(x, r) < 0; });
  const int pos = static_cast<int>(it - view.begin());
  view.insert(it, row);
  return pos;
}

void TDataSet::Impl::RemoveFromView(std::uint32_t row) {
  const int pos = ViewPosition(row);
  if (pos >= 0) view.erase(view.begin() + pos);
}

// Keeps the order of the names, since the first is the main key, and skips blank parts: "A; ;B"
// gives two columns. With dataOnly false, a field without a data column is returned as -1.
std::vector<int> TDataSet::Impl::ResolveColumns(const QString& names, bool dataOnly) const {
  std::vector<int> result;
  const QStringList parts = names.split(u';', Qt::SkipEmptyParts);
  for (const QString& part : parts) {
    const QString name = part.trimmed();
    if (name.isEmpty()) continue;
    const TField* f = self.FindField(name);
    if (!f) Raise(QStringLiteral("No se encontró el campo '%1'").arg(name));
    const int column = columnOf[static_cast<size_t>(f->Index())];
    if (column < 0 && dataOnly)
      Raise(QStringLiteral("El campo '%1' no es un campo de datos y no se puede usar aquí")
                .arg(name));
    result.push_back(column);
  }
  if (result.empty()) Raise(QStringLiteral("No se indicaron campos en '%1'").arg(names));
  return result;
}

// Returns the view position of the first row whose key cells all match, or -1, and does not move
// the cursor. The search values are first brought to the form the columns store, then compared by
// a scan or through a hash index. There must be at least one value per key column.
int TDataSet::Impl::FindFirst(const std::vector<int>& keyColumns,
                              const std::vector<rtl::Variant>& values, TLocateOptions options) {
  const bool ci = options.testFlag(TLocateOption::CaseInsensitive);
  const bool partial = options.testFlag(TLocateOption::PartialKey);
  const size_t k = keyColumns.size();
  std::vector<Key> keys(k);
  // A prefix says nothing about the hash of the whole text, so partial searches have to scan.
  bool hashable = !partial;
  std::uint64_t searchHash = 0;
  for (size_t j = 0; j < k; ++j) {
    const detail::Column& col = columns[static_cast<size_t>(keyColumns[j])];
    const TField& field = *dataFields[static_cast<size_t>(keyColumns[j])];
    Key& key = keys[j];
    key.raw = values[j];
    if (values[j].IsEmptyOrNull()) {
      key.null = true;
      key.hash = kNullHash;
    } else if (col.Kind() == detail::StoreKind::Text) {
      if (values[j].IsString() || values[j].Type() == rtl::VarType::Boolean ||
          values[j].Type() == rtl::VarType::Date) {
        // Booleans and dates are searched in a text column by their text form, exactly like
        // strings.
        key.text = true;
        key.s = values[j].ToString();
        key.hash = HashText(key.s, ci);
      } else {
        key.hashable = false;  // a number against texts: the variant rules read each text
        hashable = false;
      }
    } else {
      // A number is compared as it is (2.5 finds no integer); a text is read as the
      // column's kind of value first.
      rtl::Variant v = values[j];
      const bool asIs = col.Kind() != detail::StoreKind::Bool &&
                        (v.IsNumeric() || v.Type() == rtl::VarType::Date);
      if (!asIs) {
        try {
          if (v.IsString() && field.DataType() != TFieldType::Date &&
              field.DataType() != TFieldType::Time && field.DataType() != TFieldType::DateTime &&
              col.Kind() != detail::StoreKind::Bool) {
            v = rtl::Variant(v.ToDouble());  // the variant rules: text read in the locale
          } else {
            // A text searched in a Date field loses its time part in Coerce, and in a Time field
            // its date part, so it can equal the stored values.
            v = field.Coerce(v);
          }
        } catch (const rtl::Exception&) {
          // Every key column has to match, so one value that cannot be converted settles the whole
          // search.
          return -1;  // a value of no possible match
        }
      }
      if (col.Kind() == detail::StoreKind::Bool) {
        key.number = v.ToBoolean() ? 1 : 0;
      } else {
        key.number = v.Type() == rtl::VarType::Date ? v.ToDateTime() : v.ToDouble();
      }
      key.hash = HashNumber(key.number);
    }
    searchHash = Mix(searchHash, key.hash);
  }

  // The one definition of a match, used by the scan and by the index alike: a hash only proposes
  // rows, and this decides.
  auto cellMatches = [&](std::uint32_t row) {
    for (size_t j = 0; j < k; ++j) {
      const detail::Column& col = columns[static_cast<size_t>(keyColumns[j])];
      const Key& key = keys[j];
      // A null search value finds null cells and nothing else; a null cell is never matched by a
      // value, not even by an empty prefix.
      if (col.IsNull(row) || key.null) {
        if (col.IsNull(row) != key.null) return false;
        continue;
      }
      if (col.Kind() == detail::StoreKind::Text) {
        const QString& cell = col.TextAt(row);
        if (key.text) {
          const Qt::CaseSensitivity cs = ci ? Qt::CaseInsensitive : Qt::CaseSensitive;
          if (partial ? !cell.startsWith(key.s, cs) : cell.compare(key.s, cs) != 0) return false;
        } else {
          try {
            if (!rtl::Variant(cell).Equals(key.raw)) return false;
          } catch (const rtl::Exception&) {
            return false;
          }
        }
      } else if (col.Kind() == detail::StoreKind::Bool) {
        if (static_cast<double>(col.IntAt(row)) != key.number) return false;
      } else if (col.NumberAt(row) != key.number) {
        return false;
      }
    }
    return true;
  };

  auto scan = [&]() {
    for (size_t i = 0; i < view.size(); ++i)
      if (cellMatches(view[i])) return static_cast<int>(i);
    return -1;
  };
  if (!hashable || view.empty()) return scan();

  LocateIndex* index = nullptr;
  for (auto& ix : locateIndexes)
    if (ix.columns == keyColumns && ix.caseInsensitive == ci) index = &ix;
  if (!index) {
    // At most eight key sets are kept, and the one created first goes out. The pointer is taken
    // after the erase and the push, as both can move the elements.
    if (locateIndexes.size() >= 8) locateIndexes.erase(locateIndexes.begin());
    locateIndexes.push_back(LocateIndex{keyColumns, ci, 0, 0, false, {}});
    index = &locateIndexes.back();
  }
  if (!index->built || index->version != version) {
    // The first search of a key set at this version scans; a second one builds the index,
    // which then serves every later search until the rows or the view change.
    if (index->requestedAt != version) {
      index->requestedAt = version;
      index->built = false;
      index->entries.clear();
      return scan();
    }
    // Each distinct text is hashed once and rows pick up the hash by their code: 100,000 rows over
    // 50 texts cost 50 text hashes. The texts go through HashText with the same case option as the
    // search value.
    std::vector<std::vector<std::uint64_t>> codeHashes(k);
    for (size_t j = 0; j < k; ++j) {
      const detail::Column& col = columns[static_cast<size_t>(keyColumns[j])];
      if (col.Kind() != detail::StoreKind::Text) continue;
      codeHashes[j].resize(col.Dict().Size());
      for (std::uint32_t c = 0; c < col.Dict().Size(); ++c)
        codeHashes[j][c] = HashText(col.Dict().At(c), ci);
    }
    index->entries.resize(view.size());
    for (size_t i = 0; i < view.size(); ++i) {
      const std::uint32_t row = view[i];
      std::uint64_t h = 0;
      for (size_t j = 0; j < k; ++j) {
        const detail::Column& col = columns[static_cast<size_t>(keyColumns[j])];
        // Must mirror how the search keys were hashed above: the null marker, HashText or
        // HashNumber by kind, mixed in key order. Any difference would make the index miss rows
        // that a scan finds.
        std::uint64_t cell;
        if (col.IsNull(row)) {
          cell = kNullHash;
        } else if (col.Kind() == detail::StoreKind::Text) {
          cell = codeHashes[j][col.CodeAt(row)];
        } else if (col.Kind() == detail::StoreKind::Bool) {
          cell = HashNumber(static_cast<double>(col.IntAt(row)));
        } else {
          cell = HashNumber(col.NumberAt(row));
        }
        h = Mix(h, cell);
      }
      index->entries[i] = {h, static_cast<std::uint32_t>(i)};
    }
    // Pairs sort by hash and then by view position, so among equal hashes the earliest row of the
    // view comes first and the index gives the same answer as the scan.
    std::sort(index->entries.begin(), index->entries.end());
    index->built = true;
    index->version = version;
  }
  // Position 0 is the lowest partner of the hash, so the search stops at the first entry of that
  // hash.
  auto it = std::lower_bound(index->entries.begin(), index->entries.end(),
                             std::pair<std::uint64_t, std::uint32_t>{searchHash, 0});
  // Different keys may share a hash, so each candidate is checked before it is returned.
  for (; it != index->entries.end() && it->first == searchHash; ++it)
    if (cellMatches(view[it->second])) return static_cast<int>(it->second);
  return -1;
}

// ---------------------------------------------------------------- TDataSet

const QString& TDataSet::Filter() const { return d_->filterText; }
bool TDataSet::Filtered() const { return d_->filtered; }
const QString& TDataSet::IndexFieldNames() const { return d_->indexNames; }

// Stores nothing in the dataset, which lets callers parse first and change state only on success.
// Blank text gives no expression, and RowPasses then lets every row through.
std::unique_ptr<detail::FilterExpression> TDataSet::Impl::ParseFilter(const QString& text) {
  TDataSet& ds = self;
  Impl& d = *this;
  if (text.trimmed().isEmpty()) return nullptr;
  auto resolve = [&](const QString& name) -> std::pair<int, const TField*> {
    const TField* f = ds.FindField(name);
    if (!f) throw rtl::EDatabaseError(QStringLiteral("No se encontró el campo '%1'").arg(name));
    const int column = d.columnOf[static_cast<size_t>(f->Index())];
    if (column < 0)
      throw rtl::EDatabaseError(
          QStringLiteral("El campo '%1' no se puede usar en una expresión de filtro").arg(name));
    return {column, f};
  };
  return std::make_unique<detail::FilterExpression>(text, d.columns, resolve);
}

// Rebuilds or only reorders the view, then puts the cursor on keepRow. A keepRow of -1, or a row
// no longer shown, leads to the first row, and an empty view to -1. The cursor and both end flags
// are set before the notification and AfterScroll, so handlers see the final position.
void TDataSet::Impl::AfterViewChange(std::int64_t keepRow, bool sameRows) {
  TDataSet& ds = self;
  Impl& d = *this;
  if (sameRows)
    d.ReorderView();
  else
    d.RebuildView();
  int pos = -1;
  if (keepRow >= 0) pos = d.ViewPosition(static_cast<std::uint32_t>(keepRow));
  d.cur = pos >= 0 ? pos : (d.view.empty() ? -1 : 0);
  d.bof = pos <= 0;
  d.eof = d.view.empty();
  d.Notify(TDataSetEvent::DataChanged, -1);
  if (ds.AfterScroll) ds.AfterScroll(ds);
}

void TDataSet::SetFilter(const QString& expression) {
  if (d_->active && d_->filtered) {
    CheckBrowseMode();
    auto parsed = d_->ParseFilter(expression);  // raises with nothing changed
    d_->filterText = expression;
    d_->filter = std::move(parsed);
    d_->AfterViewChange(-1, false);
  } else {
    // Without an active filter the text is only stored, so a mistake in it shows up when filtering
    // is turned on or the view is prepared.
    d_->filterText = expression;
  }
}

void TDataSet::SetFiltered(bool filtered) {
  if (filtered == d_->filtered) return;
  if (!d_->active) {
    d_->filtered = filtered;
    return;
  }
  CheckBrowseMode();
  if (filtered) {
    // Parsed before the flag changes: if the expression raises, the dataset stays unfiltered.
    d_->filter = d_->ParseFilter(d_->filterText);
  } else {
    d_->filter.reset();
  }
  d_->filtered = filtered;
  d_->AfterViewChange(-1, false);
}

void TDataSet::SetIndexFieldNames(const QString& names) {
  if (!d_->active) {
    d_->indexNames = names;
    return;
  }
  CheckBrowseMode();
  std::vector<int> columns;
  // Resolved into a local first, so that an unknown name raises while the old order is still in
  // force. On a closed dataset the names wait for PrepareView.
  if (!names.trimmed().isEmpty()) columns = d_->ResolveColumns(names, true);
  d_->indexNames = names;
  d_->indexColumns = std::move(columns);
  // The cursor is a position in the view and loses its meaning once the rows move, so the current
  // row is passed on by its physical number.
  d_->AfterViewChange(d_->CurrentPhysical(), true);
}

// One key column takes a bare value or an array of one; several need an array with exactly one
// value per column, in the order of the names.
static std::vector<rtl::Variant> KeyValues(const rtl::Variant& values, size_t keyCount) {
  if (keyCount == 1) {
    if (values.IsArray() && values.Array().size() == 1) return {values.Array()[0]};
    if (values.IsArray())
      Raise(QStringLiteral("Hay un campo clave pero %1 valores").arg(values.Array().size()));
    return {values};
  }
  if (!values.IsArray() || values.Array().size() != keyCount)
    Raise(QStringLiteral("%1 campos clave necesitan un arreglo de %1 valores").arg(keyCount));
  return values.Array();
}

// A failed search leaves the cursor where it was and fires no scroll event. On success
// BeforeScroll runs while the old row is still current, and AfterScroll once the new one is.
bool TDataSet::Locate(const QString& keyFields, const rtl::Variant& values,
                      TLocateOptions options) {
  d_->CheckActive();
  CheckBrowseMode();
  const std::vector<int> columns = d_->ResolveColumns(keyFields, true);
  const int pos = d_->FindFirst(columns, KeyValues(values, columns.size()), options);
  if (pos < 0) return false;
  if (BeforeScroll) BeforeScroll(*this);
  d_->cur = pos;
  // Both flags are cleared wherever the match lies, even on the first row of the view.
  d_->bof = d_->eof = false;
  d_->Notify(TDataSetEvent::Scrolled, pos);
  if (AfterScroll) AfterScroll(*this);
  return true;
}

// Reads from the matching row without moving the cursor or firing scroll events. Texts are
// compared whole and with case, as no options are passed. A closed dataset or no match gives Null.
rtl::Variant TDataSet::Lookup(const QString& keyFields, const rtl::Variant& keyValues,
                              const QString& resultFields) {
  if (!d_->active) return rtl::Variant::Null();
  const std::vector<int> columns = d_->ResolveColumns(keyFields, true);
  const int pos = d_->FindFirst(columns, KeyValues(keyValues, columns.size()), {});
  const QStringList results = resultFields.split(u';', Qt::SkipEmptyParts);
  std::vector<int> fieldIndexes;
  for (const QString& r : results) fieldIndexes.push_back(FieldByName(r.trimmed()).Index());
  if (pos < 0) return rtl::Variant::Null();
  // A single result field gives the bare value; otherwise the values come as an array in the order
  // of the names.
  if (fieldIndexes.size() == 1) return ValueAt(pos, fieldIndexes[0]);
  rtl::VariantArray out;
  for (int f : fieldIndexes) out.push_back(ValueAt(pos, f));
  return rtl::Variant(out);
}

}  // namespace data
