// Where a dataset's rows come from: the hooks of subclasses and the bulk loader.

#include "platform/data/DataSet.h"
#include "platform/data/DataSetImpl.h"
#include "platform/rtl/Exception.h"

#include <utility>

namespace data {

namespace {

[[noreturn]] void Raise(const QString& message) { throw rtl::EDatabaseError(message); }

}  // namespace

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
  std::vector<int> map(static_cast<size_t>(incoming.Count()), -1);
  bool identity = true;
  if (d.declared.empty()) {
    stored = incoming;
    for (size_t i = 0; i < map.size(); ++i) map[i] = static_cast<int>(i);
  } else {
    // Checked before anything is dropped: a declared field the data lacks is an error.
    for (const TFieldDef& decl : d.declared) {
      const int i = incoming.IndexOf(decl.Name);
      if (i < 0) Raise(QStringLiteral("Field '%1' not found").arg(decl.Name));
      const TFieldDef& src = incoming[i];
      stored.Add(decl.Name, src.DataType, src.Size, src.Required || decl.Required).DisplayLabel =
          decl.DisplayLabel;
      map[static_cast<size_t>(i)] = stored.Count() - 1;
    }
    for (size_t i = 0; i < map.size(); ++i)
      if (map[i] != static_cast<int>(i)) identity = false;
  }
  if (d.state == TDataSetState::Edit || d.state == TDataSetState::Insert) Cancel();
  d.ClearRows();
  d.RebuildFields(stored);
  d.defs = stored;
  d.loadMap = std::move(map);
  d.loadIdentity = identity;
}

void TDataSet::LoadRow(const std::vector<rtl::Variant>& values) {
  Impl& d = *d_;
  const size_t n = d.loadMap.size();
  if (values.size() != n)
    Raise(QStringLiteral("Row of %1 values for %2 fields").arg(values.size()).arg(n));
  // Convert first, so that a value that does not convert leaves no half row behind; values
  // of the stored type (what a driver gives) go in untouched.
  const size_t columns = d.columns.size();
  std::vector<const rtl::Variant*>& source = d.loadSource;
  std::vector<rtl::Variant>& converted = d.loadConverted;
  source.assign(columns, nullptr);
  converted.resize(columns);
  for (size_t i = 0; i < n; ++i) {
    const int c = d.loadIdentity ? static_cast<int>(i) : d.loadMap[i];
    if (c < 0) continue;
    const TField& field = *d.dataFields[static_cast<size_t>(c)];
    if (detail::StoresAsIs(field, values[i])) {
      source[static_cast<size_t>(c)] = &values[i];
    } else {
      converted[static_cast<size_t>(c)] = field.Coerce(values[i]);
      source[static_cast<size_t>(c)] = &converted[static_cast<size_t>(c)];
    }
  }
  for (size_t c = 0; c < columns; ++c) d.columns[c].Push(*source[c]);
  d.deleted.push_back(false);
  d.seq.push_back(d.nextSeq++);
  ++d.liveRows;
}

void TDataSet::EndLoad() {
  d_->Touch();
  if (d_->active) {
    // Filter and index refer to the new columns.
    try {
      d_->PrepareView();
    } catch (...) {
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
  const bool was = d_->active;
  d_->active = false;
  if (was) d_->Notify(TDataSetEvent::Closed, -1);
}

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
  d.deleted.swap(s.deleted);
  d.seq.swap(s.seq);
  std::swap(d.nextSeq, s.nextSeq);
  std::swap(d.liveRows, s.liveRows);
  s.ClearRows();
  EndLoad();
  s.Notify(TDataSetEvent::DataChanged, -1);
}

}  // namespace data
