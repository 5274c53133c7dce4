/*
 * Runs an in-memory dataset: cursor, field reads and writes, the edit cycle and the events sent to
 * observers. Rows sit in the columns under physical numbers, and `view` lists the visible ones in
 * display order, so `cur` is a position in the view that CurrentPhysical turns into a row. Reads
 * meet in ReadField, which takes its row from the shared `readRow` (-1 for the edit buffer), so
 * whoever changes `readRow` must restore it, also on an exception. Edit, Append and Insert work on
 * the buffer, and Post writes it to the columns. Posts, deletions and cursor moves are reported
 * through Notify.
 */
#include "platform/data/DataSet.h"

#include "platform/data/DataSetImpl.h"
#include "platform/rtl/Exception.h"

#include <algorithm>

namespace data {

namespace {

// Marked noreturn so that a function such as FieldByName can end in it without returning a
// reference.
[[noreturn]] void Raise(const QString& message) { throw rtl::EDatabaseError(message); }

// Rows whose calculated values are kept at once; past this, CalcValues overwrites the entries in
// turn.
constexpr std::size_t kCalcCacheSize = 64;

}  // namespace

// ---------------------------------------------------------------- Impl helpers

void TDataSet::Impl::Notify(TDataSetEvent event, int row) {
  // Calculated values are computed afresh for a row the cursor comes to, as the platform
  // did when it fetched a record; the cache only spares a grid's repeated reads.
  if (event == TDataSetEvent::Scrolled) calcCache.clear();
  // The cache above is cleared even when the event is held back, so code that moves the cursor
  // with controls disabled still gets fresh calculated values.
  if (disabled > 0) {
    // Views hear one change when controls come back, moves of the cursor included.
    changedWhileDisabled = true;
    return;
  }
  // A copy: an observer may remove itself while hearing the event.
  const auto list = observers;
  for (TDataSetObserver* o : list) o->DataSetChanged(self, event, row);
}

void TDataSet::Impl::CheckActive() const {
  if (!active)
    Raise(QStringLiteral("No se puede realizar esta operación con un conjunto de datos cerrado"));
}

// Physical row under the cursor, or -1 when there is none. With view {4, 0, 2} and cur 1 the
// answer is 0.
std::int64_t TDataSet::Impl::CurrentPhysical() const {
  if (cur < 0 || cur >= static_cast<int>(view.size())) return -1;
  return view[static_cast<size_t>(cur)];
}

// Drops the rows but keeps the fields and the emptied columns. Physical numbers start again at 0
// afterwards, so whatever refers to a row by number (postedRow, the index order, the locate
// indexes, the calculated values) has to go in the same step.
void TDataSet::Impl::ClearRows() {
  for (auto& c : columns) c.Clear();
  detail::ReleaseStorage(deleted);
  detail::ReleaseStorage(seq);
  postedRow = -1;
  nextSeq = 0;
  liveRows = 0;
  detail::ReleaseStorage(view);
  detail::ReleaseStorage(indexOrder.rows);
  cur = -1;
  bof = eof = true;
  calcCache.clear();
  locateIndexes.clear();
  Touch();
}

// Rebuilds the columns empty, so it must not run while there are rows to keep. Fields that are
// missing from newDefs are destroyed on return, when `old` goes out of scope.
void TDataSet::Impl::RebuildFields(const TFieldDefs& newDefs) {
  // Field objects of a column that stays keep their identity (and their label, width,
  // format), so a TField* taken before a reopen still works.
  std::vector<std::unique_ptr<TField>> old = std::move(dataFields);
  dataFields.clear();
  columns.clear();
  for (const TFieldDef& def : newDefs.Items()) {
    std::unique_ptr<TField> f;
    for (auto& o : old)
      if (o && o->Name().compare(def.Name, Qt::CaseInsensitive) == 0) {
        // Moving the field out leaves a null pointer in `old`, which the test above skips, so one
        // field object is never used for two definitions.
        f = std::move(o);
        break;
      }
    TFieldDef d = def;
    d.Kind = TFieldKind::Data;
    if (f) {
      // A label given earlier survives unless the new definition brings its own.
      if (d.DisplayLabel.isEmpty()) d.DisplayLabel = f->def_.DisplayLabel;
      f->def_ = d;
    } else {
      f = std::make_unique<TField>(&self, d);
    }
    dataFields.push_back(std::move(f));
    // Size 0 tells the column not to cut texts, so the database's values stay whole.
    columns.emplace_back(d.DataType, keepDatabaseValues ? 0 : d.Size);
  }
  fields.clear();
  columnOf.clear();
  for (size_t i = 0; i < dataFields.size(); ++i) {
    fields.push_back(dataFields[i].get());
    columnOf.push_back(static_cast<int>(i));
  }
  // Lookup and calculated fields come after all the data fields. ReadField and SetFieldValue rely
  // on this order when they subtract dataFields.size() from a field's index to find its slot.
  for (auto& f : extraFields) {
    fields.push_back(f.get());
    columnOf.push_back(-1);
  }
  // A reused field may now stand at another place, and its index is what columnOf is looked up
  // with.
  for (size_t i = 0; i < fields.size(); ++i) fields[i]->index_ = static_cast<int>(i);
  IndexNames();
  filter.reset();
  indexColumns.clear();
}

void TDataSet::Impl::IndexNames() {
  // The generator reads every field of a million rows by name: one hash look-up each.
  byName.clear();
  // The second map answers names written in another case. Both maps hold plain pointers, so they
  // must be rebuilt whenever the field list changes.
  byFoldedName.clear();
  for (TField* f : fields) {
    byName.insert(f->Name(), f);
    byFoldedName.insert(f->Name().toCaseFolded(), f);
  }
}

TFieldDefs TDataSet::Impl::DeclaredDefs() const {
  TFieldDefs out;
  for (const TFieldDef& d : declared)
    out.Add(d.Name, d.DataType, d.Size, d.Required).DisplayLabel = d.DisplayLabel;
  return out;
}

// Adds a row at the end of the storage and returns its physical number. Columns, `deleted` and
// `seq` each grow by one and so stay parallel; columns without a value get null. The view is left
// alone: Post places the row there with InsertIntoView.
std::uint32_t TDataSet::Impl::AppendPhysical(const std::vector<rtl::Variant>& values) {
  const auto row = static_cast<std::uint32_t>(deleted.size());
  for (size_t c = 0; c < columns.size(); ++c)
    columns[c].Push(c < values.size() ? values[c] : rtl::Variant::Null());
  deleted.push_back(false);
  seq.push_back(nextSeq++);
  ++liveRows;
  return row;
}

rtl::Variant TDataSet::Impl::ReadData(int column, std::int64_t row) const {
  if (row < 0) {
    // A negative row means the edit buffer, which is read in the Edit and Insert states only; in
    // any other state the answer is null.
    if ((state == TDataSetState::Edit || state == TDataSetState::Insert) &&
        static_cast<size_t>(column) < buffer.size())
      return buffer[static_cast<size_t>(column)];
    return rtl::Variant::Null();
  }
  return columns[static_cast<size_t>(column)].Get(static_cast<std::uint32_t>(row));
}

// Reads the key fields of the row being read and asks the other dataset for the result field. A
// missing or closed dataset gives null.
rtl::Variant TDataSet::Impl::ComputeLookup(const TField& field) {
  TDataSet* other = field.LookupDataSet();
  if (!other || !other->Active()) return rtl::Variant::Null();
  const QStringList keys = field.KeyFields().split(u';', Qt::SkipEmptyParts);
  rtl::VariantArray values;
  for (const QString& k : keys) {
    const TField& kf = self.FieldByName(k.trimmed());
    const rtl::Variant v = ReadField(kf);
    // One empty key part is enough to answer null without searching.
    if (v.IsEmptyOrNull()) return rtl::Variant::Null();
    values.push_back(v);
  }
  // A single key is passed as a plain value, several as an array in the order of KeyFields.
  const rtl::Variant key = values.size() == 1 ? values[0] : rtl::Variant(values);
  return field.Coerce(other->Lookup(field.LookupKeyFields(), key, field.LookupResultField()));
}

// Gives the values of the extra fields for a row, running OnCalcFields when no entry of the
// current version exists. The reference points into the cache and may be overwritten by a later
// call, so copy what you need, as ReadField does.
const std::vector<rtl::Variant>& TDataSet::Impl::CalcValues(std::int64_t row) {
  CalcEntry* entry = nullptr;
  if (row < 0) {
    // The edit buffer has an entry of its own, apart from the stored rows. SetFieldValue, Edit and
    // StartInsert set its version to 0 to force a new calculation.
    entry = &bufferCalc;
    if (entry->version == version && entry->row == -1) return entry->values;
  } else {
    for (auto& e : calcCache)
      if (e.row == row && e.version == version) return e.values;
    if (calcCache.size() < kCalcCacheSize) {
      calcCache.emplace_back();
      entry = &calcCache.back();
    } else {
      // The full cache is reused in a circle: after entry 63 comes entry 0 again.
      entry = &calcCache[calcNext];
      calcNext = (calcNext + 1) % kCalcCacheSize;
    }
  }
  entry->row = row;
  entry->version = version;
  entry->values.assign(extraFields.size(), rtl::Variant::Null());
  if (self.OnCalcFields) {
    // The handler needs all three set: the state lets SetFieldValue write calculated fields,
    // readRow makes field reads answer for this row instead of the cursor's, and calcTarget
    // receives the results. The former values are restored on both ways out.
    const TDataSetState savedState = state;
    const std::int64_t savedRow = readRow;
    std::vector<rtl::Variant>* savedTarget = calcTarget;
    // The handler fills a local list that replaces the entry's values only on success. Slots of
    // lookup fields stay null here, since ReadField computes those separately.
    std::vector<rtl::Variant> values(extraFields.size(), rtl::Variant::Null());
    state = TDataSetState::CalcFields;
    readRow = row;
    calcTarget = &values;
    try {
      self.OnCalcFields(self);
    } catch (...) {
      state = savedState;
      readRow = savedRow;
      calcTarget = savedTarget;
      // Marks the entry as stale, so the nulls assigned above are not served as results after a
      // failed handler.
      entry->version = 0;
      throw;
    }
    state = savedState;
    readRow = savedRow;
    calcTarget = savedTarget;
    entry->values = std::move(values);
  }
  return entry->values;
}

// Reads a field for the row in readRow: stored data first, then lookups, then calculated values.
rtl::Variant TDataSet::Impl::ReadField(const TField& field) {
  const int column = columnOf[static_cast<size_t>(field.Index())];
  if (column >= 0) return ReadData(column, readRow);
  if (field.Lookup()) return ComputeLookup(field);
  // With 5 data fields, the field with index 6 has slot 1.
  const size_t slot = static_cast<size_t>(field.Index()) - dataFields.size();
  // While OnCalcFields runs, calculated fields read what the handler has set so far. Going to
  // CalcValues here would start the handler again from inside itself.
  if (calcTarget) return (*calcTarget)[slot];
  return CalcValues(readRow)[slot];
}

// ---------------------------------------------------------------- TDataSet

TDataSet::TDataSet() : d_(std::make_unique<Impl>(*this)) {}

TDataSet::~TDataSet() {
  // The lookup datasets hold a pointer to lookupWatch, which dies with this object, so it is taken
  // off their lists first.
  for (TDataSet* other : d_->watched) other->RemoveObserver(&d_->lookupWatch);
  const auto list = d_->observers;
  // Sent directly and not through Notify, so the observers hear of the destruction even while
  // controls are disabled. The list is a copy because an observer may remove itself when called.
  for (TDataSetObserver* o : list) o->DataSetChanged(*this, TDataSetEvent::Destroyed, -1);
}

const QString& TDataSet::Name() const { return d_->name; }
void TDataSet::SetName(const QString& name) { d_->name = name; }

// Does nothing when already open. A failure while loading or building the view puts the dataset
// back to closed and passes the exception on.
void TDataSet::Open() {
  if (d_->active) return;
  if (BeforeOpen) BeforeOpen(*this);
  try {
    DoOpen();
    d_->active = true;
    d_->state = TDataSetState::Browse;
    d_->PrepareView();
  } catch (...) {
    ResetToClosed();
    throw;
  }
  d_->cur = d_->view.empty() ? -1 : 0;
  d_->bof = true;
  d_->eof = d_->view.empty();
  // Views hear of the open after AfterOpen, which may still set labels and formats.
  try {
    if (AfterOpen) AfterOpen(*this);
  } catch (...) {
    // The dataset is already open when AfterOpen fails and stays so; the views must still be told
    // before the exception goes on.
    d_->Notify(TDataSetEvent::Opened, -1);
    throw;
  }
  d_->Notify(TDataSetEvent::Opened, -1);
  if (AfterScroll) AfterScroll(*this);
}

void TDataSet::Close() {
  if (!d_->active) return;
  if (BeforeClose) BeforeClose(*this);
  // Closing discards a pending edit, unlike a cursor move, which posts it.
  if (d_->state == TDataSetState::Edit || d_->state == TDataSetState::Insert) Cancel();
  d_->ClearRows();
  d_->active = false;
  d_->state = TDataSetState::Inactive;
  d_->filter.reset();
  DoClose();
  d_->Notify(TDataSetEvent::Closed, -1);
  if (AfterClose) AfterClose(*this);
}

bool TDataSet::Active() const { return d_->active; }
void TDataSet::SetActive(bool active) { active ? Open() : Close(); }
TDataSetState TDataSet::State() const { return d_->state; }
TFieldDefs& TDataSet::FieldDefs() { return d_->defs; }
const TFieldDefs& TDataSet::FieldDefs() const { return d_->defs; }

int TDataSet::FieldCount() const { return static_cast<int>(d_->fields.size()); }

TField& TDataSet::Fields(int index) {
  if (index < 0 || index >= FieldCount())
    throw rtl::EListError(QStringLiteral("Índice de lista fuera de límites (%1)").arg(index));
  return *d_->fields[static_cast<size_t>(index)];
}

const TField& TDataSet::Fields(int index) const {
  return const_cast<TDataSet*>(this)->Fields(index);
}

// Tries the name as written first, which spares the case folding for callers that spell it
// exactly. Gives null when neither map has it; FieldByName raises instead.
TField* TDataSet::FindField(const QString& name) {
  if (TField* f = d_->byName.value(name)) return f;
  return d_->byFoldedName.value(name.toCaseFolded());
}

const TField* TDataSet::FindField(const QString& name) const {
  return const_cast<TDataSet*>(this)->FindField(name);
}

TField& TDataSet::FieldByName(const QString& name) {
  if (TField* f = FindField(name)) return *f;
  Raise(QStringLiteral("No se encontró el campo '%1'").arg(name));
}

const TField& TDataSet::FieldByName(const QString& name) const {
  return const_cast<TDataSet*>(this)->FieldByName(name);
}

QStringList TDataSet::FieldNames() const {
  QStringList names;
  for (const TField* f : d_->fields) names << f->Name();
  return names;
}

TField& TDataSet::AddField(const TFieldDef& def) {
  if (def.Kind == TFieldKind::Data) {
    // Adding a data field rebuilds all columns empty, hence only on a closed dataset. Lookup and
    // calculated fields store nothing and may be added while open.
    if (d_->active)
      Raise(QStringLiteral("No se puede realizar esta operación con un conjunto de datos abierto"));
    for (const TFieldDef& other : d_->declared)
      if (other.Name.compare(def.Name, Qt::CaseInsensitive) == 0)
        Raise(QStringLiteral("Nombre de campo repetido: '%1'").arg(def.Name));
    d_->declared.push_back(def);
    d_->RebuildFields(d_->DeclaredDefs());
    return *d_->dataFields.back();
  }
  if (FindField(def.Name)) Raise(QStringLiteral("Nombre de campo repetido: '%1'").arg(def.Name));
  if (def.Kind == TFieldKind::Lookup && !def.LookupDataSet)
    Raise(
        QStringLiteral("La información de búsqueda del campo '%1' está incompleta").arg(def.Name));
  d_->extraFields.push_back(std::make_unique<TField>(this, def));
  TField* f = d_->extraFields.back().get();
  // Each lookup dataset is watched once, however many fields use it, and the dataset does not
  // watch itself.
  if (def.Kind == TFieldKind::Lookup && def.LookupDataSet != this &&
      std::find(d_->watched.begin(), d_->watched.end(), def.LookupDataSet) == d_->watched.end()) {
    def.LookupDataSet->AddObserver(&d_->lookupWatch);
    d_->watched.push_back(def.LookupDataSet);
  }
  d_->fields.push_back(f);
  d_->columnOf.push_back(-1);
  f->index_ = FieldCount() - 1;
  d_->IndexNames();
  // Cached entries have one slot per extra field known when they were computed; the new field's
  // slot would lie past their end.
  d_->calcCache.clear();
  d_->Notify(TDataSetEvent::DataChanged, -1);
  return *f;
}

TField& TDataSet::AddDataField(const QString& name, TFieldType type, int size) {
  return AddField(TFieldDef(name, type, size));
}

TField& TDataSet::AddCalculatedField(const QString& name, TFieldType type, int size) {
  TFieldDef def(name, type, size);
  def.Kind = TFieldKind::Calculated;
  return AddField(def);
}

TField& TDataSet::AddLookupField(const QString& name, TFieldType type, int size,
                                 const QString& keyFields, TDataSet* lookupDataSet,
                                 const QString& lookupKeyFields, const QString& resultField) {
  TFieldDef def(name, type, size);
  def.Kind = TFieldKind::Lookup;
  def.KeyFields = keyFields;
  def.LookupDataSet = lookupDataSet;
  def.LookupKeyFields = lookupKeyFields;
  def.LookupResultField = resultField;
  return AddField(def);
}

// ---------------------------------------------------------------- navigation

void TDataSet::First() {
  d_->CheckActive();
  // A pending edit is posted before the move. If Post raises, the cursor stays and the edit
  // remains open.
  CheckBrowseMode();
  if (BeforeScroll) BeforeScroll(*this);
  d_->cur = d_->view.empty() ? -1 : 0;
  d_->bof = true;
  d_->eof = d_->view.empty();
  d_->Notify(TDataSetEvent::Scrolled, d_->cur);
  if (AfterScroll) AfterScroll(*this);
}

void TDataSet::Last() {
  d_->CheckActive();
  CheckBrowseMode();
  if (BeforeScroll) BeforeScroll(*this);
  // On an empty view this gives -1, the mark for no current row.
  d_->cur = static_cast<int>(d_->view.size()) - 1;
  d_->eof = true;
  d_->bof = d_->view.empty();
  d_->Notify(TDataSetEvent::Scrolled, d_->cur);
  if (AfterScroll) AfterScroll(*this);
}

void TDataSet::MoveBy(int distance) {
  d_->CheckActive();
  CheckBrowseMode();
  // Counted after CheckBrowseMode, since posting may add a row to the view or take one out.
  const int n = static_cast<int>(d_->view.size());
  if (n == 0) {
    d_->bof = d_->eof = true;
    return;
  }
  if (distance == 0) return;
  if (BeforeScroll) BeforeScroll(*this);
  const int target = d_->cur + distance;
  const int old = d_->cur;
  // Both flags drop and come back only when the move tries to pass an end. With 5 rows and cur 4,
  // Next aims at 5, stays on 4 and sets eof; merely arriving at the last row does not, so a loop
  // until Eof handles that row too.
  d_->bof = d_->eof = false;
  if (target >= n) {
    d_->cur = n - 1;
    d_->eof = true;
  } else if (target < 0) {
    d_->cur = 0;
    d_->bof = true;
  } else {
    d_->cur = target;
  }
  // A move stopped at the end changes the flags but sends no event.
  if (d_->cur != old) {
    d_->Notify(TDataSetEvent::Scrolled, d_->cur);
    if (AfterScroll) AfterScroll(*this);
  }
}

void TDataSet::Next() { MoveBy(1); }
void TDataSet::Prior() { MoveBy(-1); }
// A closed dataset is at both ends, so a loop until Eof does not start on it.
bool TDataSet::Eof() const { return !d_->active || d_->eof; }
bool TDataSet::Bof() const { return !d_->active || d_->bof; }

// Counts from 1; 0 means open with no current row and -1 closed. An insert reports the cursor's
// place, or 1 when there is none.
int TDataSet::RecNo() const {
  if (!d_->active) return -1;
  if (d_->state == TDataSetState::Insert) return d_->cur < 0 ? 1 : d_->cur + 1;
  return d_->cur < 0 ? 0 : d_->cur + 1;
}

void TDataSet::SetRecNo(int recNo) {
  d_->CheckActive();
  // Numbers out of range are ignored, and so is the current one, which also leaves a pending edit
  // unposted.
  if (recNo < 1 || recNo > RecordCount() || recNo == d_->cur + 1) return;
  // From cur 2, record 7 is a move by 7 - 1 - 2 = 4, to position 6.
  MoveBy(recNo - 1 - d_->cur);
}

int TDataSet::RecordCount() const { return d_->active ? static_cast<int>(d_->view.size()) : 0; }
bool TDataSet::IsEmpty() const { return RecordCount() == 0; }

std::size_t TDataSet::StorageBytes() const {
  // Counts capacity rather than size, as reserved storage is held too. View and sequence entries
  // take 4 bytes, and the deleted flags one bit each.
  std::size_t n = d_->view.capacity() * 4 + d_->seq.capacity() * 4 + d_->deleted.capacity() / 8;
  for (const auto& c : d_->columns) n += c.MemoryBytes();
  for (const auto& ix : d_->locateIndexes) n += ix.entries.capacity() * sizeof(ix.entries[0]);
  return n;
}

// The bookmark is the physical row number, so it survives a change in the view's order. It loses
// its meaning when the rows are cleared, as numbering restarts.
std::int64_t TDataSet::GetBookmark() const {
  if (!d_->active) return -1;
  return d_->CurrentPhysical();
}

bool TDataSet::GotoBookmark(std::int64_t bookmark) {
  d_->CheckActive();
  if (bookmark < 0 || bookmark >= static_cast<std::int64_t>(d_->deleted.size())) return false;
  const int pos = d_->ViewPosition(static_cast<std::uint32_t>(bookmark));
  // The row exists in storage but is not in the view at present.
  if (pos < 0) return false;
  SetRecNo(pos + 1);
  // Also clears the flags when the cursor was already on the row and SetRecNo did nothing.
  d_->bof = d_->eof = false;
  return true;
}

// ---------------------------------------------------------------- reading any row

rtl::Variant TDataSet::ValueAt(int row, int fieldIndex) {
  d_->CheckActive();
  const TField& f = Fields(fieldIndex);
  if (row < 0 || row >= static_cast<int>(d_->view.size()))
    throw rtl::EListError(QStringLiteral("Índice de lista fuera de límites (%1)").arg(row));
  // Reads another row without moving the cursor: only readRow changes, and both ways out restore
  // it. The row being edited is read from the buffer, so a grid shows what has been entered.
  const std::int64_t saved = d_->readRow;
  d_->readRow = (d_->state == TDataSetState::Edit && row == d_->cur)
                    ? -1
                    : d_->view[static_cast<size_t>(row)];
  try {
    rtl::Variant v = d_->ReadField(f);
    d_->readRow = saved;
    return v;
  } catch (...) {
    d_->readRow = saved;
    throw;
  }
}

QString TDataSet::DisplayTextAt(int row, int fieldIndex) {
  return Fields(fieldIndex).FormatDisplay(ValueAt(row, fieldIndex));
}

rtl::Variant TDataSet::GetFieldValue(const TField& field) {
  if (!d_->active) return rtl::Variant::Null();
  // Inside OnCalcFields the row is the one CalcValues has set, which need not be the cursor's.
  if (d_->state == TDataSetState::CalcFields) return d_->ReadField(field);
  const std::int64_t saved = d_->readRow;
  const bool editing = d_->state == TDataSetState::Edit || d_->state == TDataSetState::Insert;
  d_->readRow = editing ? -1 : d_->CurrentPhysical();
  if (d_->readRow < 0 && !editing) {
    d_->readRow = saved;
    return rtl::Variant::Null();  // an empty dataset reads as null
  }
  try {
    rtl::Variant v = d_->ReadField(field);
    d_->readRow = saved;
    return v;
  } catch (...) {
    d_->readRow = saved;
    throw;
  }
}

rtl::Variant TDataSet::GetOldFieldValue(const TField& field) {
  if (d_->state == TDataSetState::Edit) {
    const int column = d_->columnOf[static_cast<size_t>(field.Index())];
    // Post has not run yet, so the column still holds the value from before the edit. Lookup and
    // calculated fields have no stored value and go on to the current reading below.
    if (column >= 0) return d_->ReadData(column, d_->editRow);
  }
  if (d_->state == TDataSetState::Insert) return rtl::Variant::Null();
  return GetFieldValue(field);
}

void TDataSet::SetFieldValue(TField& field, const rtl::Variant& value) {
  d_->CheckActive();
  const int column = d_->columnOf[static_cast<size_t>(field.Index())];
  // Within OnCalcFields only extra fields may be written, and they go to the list being
  // calculated. In every other state it is the reverse: only data fields, and only into the edit
  // buffer.
  if (d_->state == TDataSetState::CalcFields) {
    if (column >= 0 || !d_->calcTarget)
      Raise(QStringLiteral("El campo '%1' no se puede modificar").arg(field.Name()));
    (*d_->calcTarget)[static_cast<size_t>(field.Index()) - d_->dataFields.size()] =
        field.Coerce(value);
    return;
  }
  if (column < 0) Raise(QStringLiteral("El campo '%1' no se puede modificar").arg(field.Name()));
  if (d_->state != TDataSetState::Edit && d_->state != TDataSetState::Insert)
    Raise(QStringLiteral("El conjunto de datos no está en modo de edición o inserción"));
  rtl::Variant v = detail::CoerceForColumn(field, value);  // raises before anything changes
  d_->buffer[static_cast<size_t>(column)] = std::move(v);
  d_->modified = true;
  // Calculated values of the edited row may depend on this field.
  d_->bufferCalc.version = 0;
}

// ---------------------------------------------------------------- editing

void TDataSet::CheckBrowseMode() {
  // Posts a pending edit rather than refusing it, so callers must be ready for Post's exceptions
  // and for a changed view.
  if (d_->state == TDataSetState::Edit || d_->state == TDataSetState::Insert) Post();
}

bool TDataSet::Modified() const { return d_->modified; }

void TDataSet::Impl::StartInsert(bool append) {
  TDataSet& ds = self;
  Impl& d = *this;
  d.CheckActive();
  ds.CheckBrowseMode();
  if (ds.BeforeInsert) ds.BeforeInsert(ds);
  // The new row exists only in the buffer until Post, so cancelling leaves no trace in the
  // storage.
  d.buffer.assign(d.columns.size(), rtl::Variant::Null());
  // An empty view has no row to insert before, so the insert becomes an append.
  d.appendMode = append || d.view.empty();
  d.state = TDataSetState::Insert;
  d.modified = false;
  d.bufferCalc.version = 0;
  try {
    if (ds.OnNewRecord) ds.OnNewRecord(ds);
  } catch (...) {
    // A failed OnNewRecord must not leave the dataset in Insert with a half-filled buffer.
    ds.Cancel();
    throw;
  }
  // Defaults set by OnNewRecord do not count as changes by the user.
  d.modified = false;
  if (ds.AfterInsert) ds.AfterInsert(ds);
}

void TDataSet::Append() { d_->StartInsert(true); }
void TDataSet::Insert() { d_->StartInsert(false); }

void TDataSet::Edit() {
  d_->CheckActive();
  if (d_->state == TDataSetState::Edit || d_->state == TDataSetState::Insert) return;
  if (d_->view.empty())
    Raise(QStringLiteral("No se puede realizar esta operación con un conjunto de datos vacío"));
  if (BeforeEdit) BeforeEdit(*this);
  // Kept as a physical number for Post and GetOldFieldValue, which need the stored row and not its
  // place in the view.
  d_->editRow = static_cast<std::uint32_t>(d_->CurrentPhysical());
  d_->buffer.resize(d_->columns.size());
  for (size_t c = 0; c < d_->columns.size(); ++c) d_->buffer[c] = d_->columns[c].Get(d_->editRow);
  d_->state = TDataSetState::Edit;
  d_->modified = false;
  d_->bufferCalc.version = 0;
  if (AfterEdit) AfterEdit(*this);
}

void TDataSet::Post() {
  d_->CheckActive();
  if (d_->state != TDataSetState::Edit && d_->state != TDataSetState::Insert)
    Raise(QStringLiteral("El conjunto de datos no está en modo de edición o inserción"));
  // Runs before the check of required fields, so the handler can still fill them in. An exception
  // from either leaves the edit open with its buffer intact.
  if (BeforePost) BeforePost(*this);
  for (size_t c = 0; c < d_->dataFields.size(); ++c)
    if (d_->dataFields[c]->Required() && d_->buffer[c].IsEmptyOrNull())
      Raise(QStringLiteral("El campo '%1' debe tener un valor").arg(d_->dataFields[c]->Name()));
  Impl& d = *d_;
  std::uint32_t row;
  int oldPos = -2;  // the edited row's place; -2 for an insert
  if (d.state == TDataSetState::Insert) {
    const std::int64_t before = d.appendMode ? -1 : d.CurrentPhysical();
    row = d.AppendPhysical(d.buffer);
    if (before >= 0) {
      // Natural order: just before the row the cursor was on.
      const std::uint32_t at = d.seq[static_cast<size_t>(before)];
      // Shifts the live rows from that place on by one; the new row, being last, is left out of
      // the loop. With seq {0, 1, 2} and an insert before physical row 1, the result is {0, 2, 3,
      // 1}, where the new row 3 sorts second.
      for (size_t r = 0; r + 1 < d.seq.size(); ++r)
        if (!d.deleted[r] && d.seq[r] >= at) ++d.seq[r];
      d.seq[row] = at;
      ++d.nextSeq;
    }
  } else {
    row = d.editRow;
    oldPos = d.cur;
    // Taken out while the old values are stored and put back below with the new ones, so that its
    // place is decided on the new values.
    d.RemoveFromView(row);
    for (size_t c = 0; c < d.columns.size(); ++c) d.columns[c].Set(row, d.buffer[c]);
  }
  d.Touch();
  d.postedRow = row;
  const int pos = d.InsertIntoView(row);
  if (pos >= 0) {
    d.cur = pos;
  } else if (d.cur >= static_cast<int>(d.view.size())) {
    d.cur = static_cast<int>(d.view.size()) - 1;  // the row left the view
  }
  d.bof = d.eof = d.view.empty();
  // Back to Browse before the event goes out, so that observers reading fields get the stored row
  // and not the buffer.
  d.state = TDataSetState::Browse;
  d.buffer.clear();
  d.modified = false;
  // An edit that keeps the row in its place changes one row of the views, not all.
  if (pos >= 0 && pos == oldPos)
    d.Notify(TDataSetEvent::RecordChanged, pos);
  else
    d.Notify(TDataSetEvent::DataChanged, -1);
  if (AfterPost) AfterPost(*this);
}

void TDataSet::Cancel() {
  if (d_->state != TDataSetState::Edit && d_->state != TDataSetState::Insert) return;
  if (BeforeCancel) BeforeCancel(*this);
  // The cursor did not move for the insert or edit, so the row under it is current again.
  d_->state = TDataSetState::Browse;
  d_->buffer.clear();
  d_->modified = false;
  if (AfterCancel) AfterCancel(*this);
}

void TDataSet::Delete() {
  d_->CheckActive();
  // A row being inserted is not stored yet, so dropping the buffer is all there is to delete.
  if (d_->state == TDataSetState::Insert) {
    Cancel();
    return;
  }
  if (d_->view.empty())
    Raise(QStringLiteral("No se puede realizar esta operación con un conjunto de datos vacío"));
  if (BeforeDelete) BeforeDelete(*this);
  d_->state = TDataSetState::Browse;
  d_->buffer.clear();
  const auto row = static_cast<std::uint32_t>(d_->CurrentPhysical());
  d_->view.erase(d_->view.begin() + d_->cur);
  // The row is only marked and keeps its storage. Removing it would renumber the rows after it and
  // break the view and bookmarks.
  d_->deleted[row] = true;
  --d_->liveRows;
  d_->Touch();
  // The cursor keeps its position and so lands on the following row. Deleting the last of 5 rows
  // leaves cur 4 with size 4, so it steps back to 3; the only row gives -1.
  if (d_->cur >= static_cast<int>(d_->view.size())) d_->cur = static_cast<int>(d_->view.size()) - 1;
  d_->bof = d_->eof = d_->view.empty();
  d_->Notify(TDataSetEvent::DataChanged, -1);
  if (AfterDelete) AfterDelete(*this);
  if (AfterScroll) AfterScroll(*this);
}

void TDataSet::AppendRecord(const std::vector<rtl::Variant>& values) {
  Append();
  try {
    // Surplus values are ignored, and fields without one keep what OnNewRecord gave them.
    for (size_t c = 0; c < values.size() && c < d_->dataFields.size(); ++c)
      d_->dataFields[c]->SetValue(values[c]);
    Post();
  } catch (...) {
    // Does nothing when Post had already finished the insert before the exception came, since the
    // state is then Browse.
    Cancel();
    throw;
  }
}

void TDataSet::EmptyRows() {
  d_->CheckActive();
  // The buffer belongs to rows about to go, so the edit ends first. The dataset stays open with
  // its fields.
  Cancel();
  d_->ClearRows();
  d_->Notify(TDataSetEvent::DataChanged, -1);
}

// ---------------------------------------------------------------- controls

void TDataSet::DisableControls() { ++d_->disabled; }

void TDataSet::EnableControls() {
  if (d_->disabled == 0) return;
  // Calls nest, and only the last one lets events through. However many changes were held back,
  // the views get a single DataChanged.
  if (--d_->disabled == 0 && d_->changedWhileDisabled) {
    d_->changedWhileDisabled = false;
    d_->Notify(TDataSetEvent::DataChanged, -1);
  }
}

bool TDataSet::ControlsDisabled() const { return d_->disabled > 0; }

void TDataSet::AddObserver(TDataSetObserver* observer) {
  // Null is ignored, and an observer added twice is kept once, so it hears each event once and one
  // removal is enough.
  if (observer &&
      std::find(d_->observers.begin(), d_->observers.end(), observer) == d_->observers.end())
    d_->observers.push_back(observer);
}

void TDataSet::RemoveObserver(TDataSetObserver* observer) { std::erase(d_->observers, observer); }

}  // namespace data
