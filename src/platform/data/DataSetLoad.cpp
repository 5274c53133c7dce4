// Where a dataset's rows come from: the hooks of subclasses and the bulk loader.

#include "platform/data/DataSet.h"
#include "platform/data/DataSetImpl.h"
#include "platform/data/KeptValues.h"
#include "platform/data/LoadBlock.h"
#include "platform/rtl/Exception.h"

#include <utility>

namespace data {

namespace {

// Fills a dataset's column stores from a driver or another dataset and publishes the result.
// BeginLoad fixes the structure and the map from incoming to stored columns. Then come whole rows
// through LoadRow, or single cells through the typed loaders, which LoadBlockEnd turns into rows.
// EndLoad finishes the columns and, on an active dataset, rebuilds the view. The length of deleted
// is the number of completed rows, so cells past it belong to no row yet.
[[noreturn]] void Raise(const QString& message) { throw rtl::EDatabaseError(message); }

// A loaded cell under KeepDatabaseValues: the database's text of a value the driver could
// not read as the column's type (notRead, when not null), else the value as the column
// keeps it or, when it is none of the column's type, a null remembered with its text.
void PushKept(detail::Column& col, const TField& field, const rtl::Variant& value,
              const QString* notRead) {
  if (notRead && !notRead->isNull()) {
    col.PushNotConverted(*notRead);
    return;
  }
  rtl::Variant kept;
  if (detail::KeepForColumn(field, value, kept))
    col.Push(kept);
  else
    col.PushNotConverted(detail::DatabaseText(value));
}

}  // namespace

// Opens with the structure alone: explicit definitions win over the declared fields, and no row is
// loaded between the two calls.
void TDataSet::DoOpen() {
  const TFieldDefs defs = d_->defs.Count() > 0 ? d_->defs : d_->DeclaredDefs();
  BeginLoad(defs);
  EndLoad();
}

void TDataSet::DoClose() {}

void TDataSet::BeginLoad(const TFieldDefs& defs) {
  Impl& d = *d_;
  const TFieldDefs incoming = defs;  // defs may be our own
  TFieldDefs stored;
  // Incoming A, B, C with B and A declared is stored as B, A: the map becomes 1, 0, -1, so C's
  // values are dropped and the load is no identity.
  std::vector<int> map(static_cast<size_t>(incoming.Count()), -1);
  bool identity = true;
  if (d.declared.empty()) {
    stored = incoming;
    for (size_t i = 0; i < map.size(); ++i) map[i] = static_cast<int>(i);
  } else {
    // Checked before anything is dropped: a declared field the data lacks is an error.
    for (const TFieldDef& decl : d.declared) {
      const int i = incoming.IndexOf(decl.Name);
      if (i < 0) Raise(QStringLiteral("No se encontró el campo '%1'").arg(decl.Name));
      const TFieldDef& src = incoming[i];
      stored.Add(decl.Name, src.DataType, src.Size, src.Required || decl.Required).DisplayLabel =
          decl.DisplayLabel;
      map[static_cast<size_t>(i)] = stored.Count() - 1;
    }
    for (size_t i = 0; i < map.size(); ++i)
      if (map[i] != static_cast<int>(i)) identity = false;
  }
  // An edit in progress is cancelled only once the declared fields were found, and before its rows
  // and columns go away.
  if (d.state == TDataSetState::Edit || d.state == TDataSetState::Insert) Cancel();
  d.ClearRows();
  d.RebuildFields(stored);
  d.defs = stored;
  d.loadMap = std::move(map);
  d.loadIdentity = identity;
}

void TDataSet::LoadRow(const std::vector<rtl::Variant>& values) {
  static const std::vector<QString> kNoneNotRead;
  LoadRow(values, kNoneNotRead);
}

void TDataSet::LoadRow(const std::vector<rtl::Variant>& values,
                       const std::vector<QString>& notRead) {
  Impl& d = *d_;
  const size_t n = d.loadMap.size();
  if (values.size() != n)
    Raise(QStringLiteral("Fila de %1 valores para %2 campos").arg(values.size()).arg(n));
  const bool keep = d.keepDatabaseValues;
  // Values of the stored type (what a driver gives) go in untouched; a value that does not
  // convert raises before its cell is added, and the cells of the row added until then go
  // again, so that no half row stays behind.
  size_t added = 0;
  try {
    for (size_t i = 0; i < n; ++i) {
      const int c = d.loadIdentity ? static_cast<int>(i) : d.loadMap[i];
      if (c < 0) continue;
      const TField& field = *d.dataFields[static_cast<size_t>(c)];
      detail::Column& col = d.columns[static_cast<size_t>(c)];
      if (keep)
        PushKept(col, field, values[i], i < notRead.size() ? &notRead[i] : nullptr);
      else if (detail::StoresAsIs(field, values[i]))
        col.Push(values[i]);
      else
        col.Push(field.Coerce(values[i]));
      ++added;
    }
  } catch (...) {
    LoadBlockCancel();
    throw;
  }
  if (added != d.columns.size()) {
    LoadBlockCancel();
    Raise(QStringLiteral("Fila de %1 valores para %2 columnas").arg(added).arg(d.columns.size()));
  }
  d.deleted.push_back(false);
  d.seq.push_back(d.nextSeq++);
  ++d.liveRows;
}

detail::Column* TDataSet::Impl::LoadTarget(int i) {
  if (i < 0 || static_cast<size_t>(i) >= loadMap.size())
    Raise(QStringLiteral("Valor para la columna %1 de %2").arg(i).arg(loadMap.size()));
  const int c = loadIdentity ? i : loadMap[static_cast<size_t>(i)];
  return c < 0 ? nullptr : &columns[static_cast<size_t>(c)];
}

void TDataSet::LoadNull(int i) {
  if (detail::Column* col = d_->LoadTarget(i)) col->PushNull();
}

void TDataSet::LoadInteger(int i, std::int64_t value) {
  detail::Column* col = d_->LoadTarget(i);
  if (col && !detail::PushIntegerAsIs(*col, value)) LoadValue(i, rtl::Variant(value));
}

void TDataSet::LoadFloat(int i, double value) {
  detail::Column* col = d_->LoadTarget(i);
  if (col && !detail::PushFloatAsIs(*col, value)) LoadValue(i, rtl::Variant(value));
}

void TDataSet::LoadDateTime(int i, rtl::TDateTime value) {
  detail::Column* col = d_->LoadTarget(i);
  if (col && !detail::PushDateTimeAsIs(*col, value))
    LoadValue(i, rtl::Variant::FromDateTime(value));
}

void TDataSet::LoadUtf8(int i, const char* text, std::uint32_t bytes) {
  detail::Column* col = d_->LoadTarget(i);
  if (col && !detail::PushUtf8AsIs(*col, text, bytes))
    LoadValue(i, rtl::Variant(QString::fromUtf8(text, bytes)));
}

void TDataSet::LoadValue(int i, const rtl::Variant& value) {
  detail::Column* col = d_->LoadTarget(i);
  if (!col) return;
  const TField& field = *d_->dataFields[static_cast<size_t>(col - d_->columns.data())];
  if (d_->keepDatabaseValues)
    PushKept(*col, field, value, nullptr);
  else if (detail::StoresAsIs(field, value))
    col->Push(value);
  else
    col->Push(field.Coerce(value));  // raises before the cell is added
}

void TDataSet::LoadNotConverted(int i, const QString& databaseText, const QString& failure) {
  if (!d_->keepDatabaseValues) throw rtl::EConvertError(failure);
  if (detail::Column* col = d_->LoadTarget(i)) col->PushNotConverted(databaseText);
}

// Turns the cells pushed since the last completed row into rows. With 100 rows present, a block of
// 50 needs 150 cells in every stored column; one mismatch discards the whole block.
void TDataSet::LoadBlockEnd(std::size_t rows) {
  Impl& d = *d_;
  const size_t before = d.deleted.size();
  for (const detail::Column& col : d.columns)
    if (col.Rows() != before + rows) {
      LoadBlockCancel();
      Raise(QStringLiteral("Un bloque de %1 filas con %2 valores en una columna")
                .arg(rows)
                .arg(col.Rows() - before));
    }
  d.deleted.resize(before + rows, false);
  for (size_t r = 0; r < rows; ++r) d.seq.push_back(d.nextSeq++);
  d.liveRows += static_cast<std::uint32_t>(rows);
}

void TDataSet::LoadBlockTexts(const TLoadBlock& block, TLoadCodes& codes) {
  Impl& d = *d_;
  for (int i = 0; i < static_cast<int>(block.newTexts.size()); ++i) {
    const std::vector<QString>& texts = block.newTexts[static_cast<size_t>(i)];
    if (texts.empty()) continue;
    detail::Column* col = d.LoadTarget(i);
    std::vector<std::uint32_t>& ours = codes.Of(block.source, i);
    for (const QString& text : texts)
      ours.push_back(col && col->Kind() == detail::StoreKind::Text ? col->Intern(text) : 0);
  }
}

void TDataSet::LoadBlock(const TLoadBlock& block, std::size_t rows, TLoadCodes& codes) {
  Impl& d = *d_;
  if (static_cast<size_t>(block.Columns()) != d.loadMap.size())
    Raise(
        QStringLiteral("Bloque de %1 columnas para %2").arg(block.Columns()).arg(d.loadMap.size()));
  LoadBlockTexts(block, codes);
  for (int i = 0; i < block.Columns(); ++i) {
    detail::Column* col = d.LoadTarget(i);
    if (!col) continue;
    if (col->Type() != block[i].Type() || block[i].Rows() != rows) {
      LoadBlockCancel();
      Raise(QStringLiteral("Bloque de %1 filas que no encaja en la columna %2").arg(rows).arg(i));
    }
    col->Append(block[i], codes.Of(block.source, i));
  }
  LoadBlockEnd(rows);
}

void TDataSet::LoadBlockCancel() {
  for (detail::Column& col : d_->columns) col.Truncate(d_->deleted.size());
}

void TDataSet::EndLoad() {
  // A block left unfinished adds no row; the loader's text indexes are not needed any more.
  LoadBlockCancel();
  for (detail::Column& col : d_->columns) col.EndBulk();
  // Calculated values and locate indexes built on the old rows become stale, even when the dataset
  // is not active.
  d_->Touch();
  if (d_->active) {
    // Filter and index refer to the new columns.
    try {
      d_->PrepareView();
    } catch (...) {
      // The new rows have no usable view, so the dataset closes before the error goes on.
      ResetToClosed();
      throw;
    }
    d_->cur = d_->view.empty() ? -1 : 0;
    d_->bof = true;
    d_->eof = d_->view.empty();
    d_->Notify(TDataSetEvent::DataChanged, -1);
  }
}

std::int64_t TDataSet::PostedBookmark() const { return d_->postedRow; }

void TDataSet::ResetToClosed() {
  d_->state = TDataSetState::Inactive;
  d_->ClearRows();
  d_->buffer.clear();
  d_->filter.reset();
  // Remembered so that Closed is sent only for a dataset that was active, and after its state has
  // changed.
  const bool was = d_->active;
  d_->active = false;
  if (was) d_->Notify(TDataSetEvent::Closed, -1);
}

// Moves the rows instead of copying them and leaves the source without any. The source's edit is
// cancelled first; if BeginLoad raises over a missing declared field, the source's rows are still
// in place.
void TDataSet::AdoptRows(TDataSet& source) {
  source.d_->CheckActive();
  if (&source == this) return;
  if (source.d_->state == TDataSetState::Edit || source.d_->state == TDataSetState::Insert)
    source.Cancel();
  BeginLoad(source.d_->defs);
  Impl& d = *d_;
  Impl& s = *source.d_;
  // Both sides built their columns from the same definitions (ours perhaps a declared
  // subset): the stores fit each other, column for column.
  for (size_t i = 0; i < d.loadMap.size(); ++i)
    if (d.loadMap[i] >= 0) std::swap(d.columns[static_cast<size_t>(d.loadMap[i])], s.columns[i]);
  // deleted has to move before EndLoad, which truncates the columns to its length: with our own
  // just cleared one, the adopted cells would be cut off. Holes and natural order move along.
  d.deleted.swap(s.deleted);
  d.seq.swap(s.seq);
  std::swap(d.nextSeq, s.nextSeq);
  std::swap(d.liveRows, s.liveRows);
  s.ClearRows();
  EndLoad();
  s.Notify(TDataSetEvent::DataChanged, -1);
}

}  // namespace data
