#include "platform/data/DataSet.h"

#include "platform/rtl/Exception.h"

namespace data {

// First cut: the structure and the cursor contract; rows follow.
struct TDataSet::Impl {
  QString name;
  TFieldDefs defs;
  std::vector<std::unique_ptr<TField>> fields;
  bool active = false;
  TDataSetState state = TDataSetState::Inactive;
  QString filter, index;
  bool filtered = false;
  int disabled = 0;
  std::vector<TDataSetObserver*> observers;
};

namespace {
[[noreturn]] void NotYet() { throw rtl::EDatabaseError(QStringLiteral("Operation not supported")); }
}  // namespace

TDataSet::TDataSet() : d_(std::make_unique<Impl>()) {}
TDataSet::~TDataSet() = default;
const QString& TDataSet::Name() const { return d_->name; }
void TDataSet::SetName(const QString& name) { d_->name = name; }
void TDataSet::Open() {
  if (d_->active) return;
  DoOpen();
  d_->active = true;
  d_->state = TDataSetState::Browse;
}
void TDataSet::Close() {
  d_->active = false;
  d_->state = TDataSetState::Inactive;
  DoClose();
}
bool TDataSet::Active() const { return d_->active; }
void TDataSet::SetActive(bool a) { a ? Open() : Close(); }
TDataSetState TDataSet::State() const { return d_->state; }
TFieldDefs& TDataSet::FieldDefs() { return d_->defs; }
const TFieldDefs& TDataSet::FieldDefs() const { return d_->defs; }
int TDataSet::FieldCount() const { return static_cast<int>(d_->fields.size()); }
TField& TDataSet::Fields(int i) {
  if (i < 0 || i >= FieldCount())
    throw rtl::EListError(QStringLiteral("List index out of bounds (%1)").arg(i));
  return *d_->fields[static_cast<size_t>(i)];
}
const TField& TDataSet::Fields(int i) const { return const_cast<TDataSet*>(this)->Fields(i); }
TField* TDataSet::FindField(const QString& name) {
  for (auto& f : d_->fields)
    if (f->Name().compare(name, Qt::CaseInsensitive) == 0) return f.get();
  return nullptr;
}
const TField* TDataSet::FindField(const QString& name) const {
  return const_cast<TDataSet*>(this)->FindField(name);
}
TField& TDataSet::FieldByName(const QString& name) {
  if (TField* f = FindField(name)) return *f;
  throw rtl::EDatabaseError(QStringLiteral("Field '%1' not found").arg(name));
}
const TField& TDataSet::FieldByName(const QString& name) const {
  return const_cast<TDataSet*>(this)->FieldByName(name);
}
QStringList TDataSet::FieldNames() const {
  QStringList l;
  for (auto& f : d_->fields) l << f->Name();
  return l;
}
TField& TDataSet::AddField(const TFieldDef& def) {
  d_->fields.push_back(std::make_unique<TField>(this, def));
  d_->fields.back()->index_ = FieldCount() - 1;
  return *d_->fields.back();
}
TField& TDataSet::AddCalculatedField(const QString& name, TFieldType type, int size) {
  TFieldDef def{name, type, size, false};
  def.Kind = TFieldKind::Calculated;
  return AddField(def);
}
TField& TDataSet::AddLookupField(const QString& name, TFieldType type, int size,
                                 const QString& keyFields, TDataSet* lookupDataSet,
                                 const QString& lookupKeyFields, const QString& resultField) {
  TFieldDef def{name, type, size, false};
  def.Kind = TFieldKind::Lookup;
  def.KeyFields = keyFields;
  def.LookupDataSet = lookupDataSet;
  def.LookupKeyFields = lookupKeyFields;
  def.LookupResultField = resultField;
  return AddField(def);
}
void TDataSet::First() {}
void TDataSet::Next() {}
void TDataSet::Prior() {}
void TDataSet::Last() {}
void TDataSet::MoveBy(int) {}
bool TDataSet::Eof() const { return true; }
bool TDataSet::Bof() const { return true; }
int TDataSet::RecNo() const { return d_->active ? 0 : -1; }
void TDataSet::SetRecNo(int) {}
int TDataSet::RecordCount() const { return 0; }
bool TDataSet::IsEmpty() const { return true; }
std::int64_t TDataSet::GetBookmark() const { return -1; }
bool TDataSet::GotoBookmark(std::int64_t) { return false; }
void TDataSet::Append() { NotYet(); }
void TDataSet::Insert() { NotYet(); }
void TDataSet::Edit() { NotYet(); }
void TDataSet::Post() { NotYet(); }
void TDataSet::Cancel() {}
void TDataSet::Delete() { NotYet(); }
void TDataSet::CheckBrowseMode() {}
bool TDataSet::Modified() const { return false; }
void TDataSet::AppendRecord(const std::vector<rtl::Variant>&) { NotYet(); }
void TDataSet::EmptyRows() {}
const QString& TDataSet::Filter() const { return d_->filter; }
void TDataSet::SetFilter(const QString& e) { d_->filter = e; }
bool TDataSet::Filtered() const { return d_->filtered; }
void TDataSet::SetFiltered(bool f) { d_->filtered = f; }
const QString& TDataSet::IndexFieldNames() const { return d_->index; }
void TDataSet::SetIndexFieldNames(const QString& n) { d_->index = n; }
bool TDataSet::Locate(const QString&, const rtl::Variant&, TLocateOptions) { return false; }
rtl::Variant TDataSet::Lookup(const QString&, const rtl::Variant&, const QString&) {
  return rtl::Variant::Null();
}
rtl::Variant TDataSet::ValueAt(int, int) { return rtl::Variant::Null(); }
QString TDataSet::DisplayTextAt(int, int) { return QString(); }
void TDataSet::DisableControls() { ++d_->disabled; }
void TDataSet::EnableControls() {
  if (d_->disabled > 0) --d_->disabled;
}
bool TDataSet::ControlsDisabled() const { return d_->disabled > 0; }
void TDataSet::AddObserver(TDataSetObserver* o) { d_->observers.push_back(o); }
void TDataSet::RemoveObserver(TDataSetObserver* o) { std::erase(d_->observers, o); }
rtl::Variant TDataSet::GetFieldValue(const TField&) { return rtl::Variant::Null(); }
rtl::Variant TDataSet::GetOldFieldValue(const TField&) { return rtl::Variant::Null(); }
void TDataSet::SetFieldValue(TField&, const rtl::Variant&) { NotYet(); }
void TDataSet::DoOpen() {}
void TDataSet::DoClose() {}
void TDataSet::BeginLoad(const TFieldDefs& defs) { d_->defs = defs; }
void TDataSet::LoadRow(const std::vector<rtl::Variant>&) {}
void TDataSet::EndLoad() {}
void TDataSet::ResetToClosed() {
  d_->active = false;
  d_->state = TDataSetState::Inactive;
}

}  // namespace data
