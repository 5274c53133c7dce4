#pragma once

#include "platform/data/FieldTypes.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Variant.h"

#include <QString>

#include <cstdint>

namespace data {

class TDataSet;

// One column of a dataset as seen at its current record. A field holds no value of its
// own: it reads and writes the dataset's current row (or the edit buffer while the
// dataset is in Edit or Insert). Fields are owned by their dataset and stay valid while
// the dataset keeps a column of that name, across Close and Open.
//
// Reading: a null value reads as 0 / 0.0 / false / the empty text. Writing converts to the
// field's type by the variant rules and raises rtl::EConvertError (naming the field and
// the value) when it does not convert; nothing changes then. A text longer than the
// field's Size keeps its first Size characters.
class TField {
 public:
  TField(TDataSet* dataSet, const TFieldDef& def);
  TField(const TField&) = delete;
  TField& operator=(const TField&) = delete;

  TDataSet* DataSet() const { return dataSet_; }
  const QString& Name() const { return def_.Name; }
  const QString& FieldName() const { return def_.Name; }
  TFieldType DataType() const { return def_.DataType; }
  int Size() const { return def_.Size; }
  bool Required() const { return def_.Required; }
  TFieldKind FieldKind() const { return def_.Kind; }
  bool Calculated() const { return def_.Kind == TFieldKind::Calculated; }
  bool Lookup() const { return def_.Kind == TFieldKind::Lookup; }
  int Index() const { return index_; }  // position in the dataset's Fields, 0-based

  // The title of a grid column; the name when no label was given.
  QString DisplayLabel() const;
  void SetDisplayLabel(const QString& label) { def_.DisplayLabel = label; }
  bool Visible() const { return visible_; }
  void SetVisible(bool visible) { visible_ = visible; }
  int DisplayWidth() const;  // characters; the size of a text field by default
  void SetDisplayWidth(int width) { displayWidth_ = width; }
  // A number or date-time pattern (rtl::FormatFloat / FormatDateTime) for DisplayText.
  const QString& DisplayFormat() const { return displayFormat_; }
  void SetDisplayFormat(const QString& pattern) { displayFormat_ = pattern; }

  // Look-up attributes (FieldKind() == Lookup).
  const QString& KeyFields() const { return def_.KeyFields; }
  TDataSet* LookupDataSet() const { return def_.LookupDataSet; }
  const QString& LookupKeyFields() const { return def_.LookupKeyFields; }
  const QString& LookupResultField() const { return def_.LookupResultField; }

  bool IsNull() const;
  rtl::Variant Value() const;  // null when the field holds no value
  void SetValue(const rtl::Variant& value);
  // The value the current row held before Edit began; the current value otherwise.
  rtl::Variant OldValue() const;
  void Clear();  // sets null

  QString AsString() const;
  void SetAsString(const QString& value);
  std::int32_t AsInteger() const;
  void SetAsInteger(std::int32_t value);
  std::int64_t AsLargeInt() const;
  void SetAsLargeInt(std::int64_t value);
  double AsFloat() const;
  void SetAsFloat(double value);
  double AsCurrency() const;
  void SetAsCurrency(double value);
  rtl::TDateTime AsDateTime() const;
  void SetAsDateTime(rtl::TDateTime value);
  bool AsBoolean() const;
  void SetAsBoolean(bool value);

  QString Text() const { return AsString(); }
  void SetText(const QString& value) { SetAsString(value); }
  // The text a grid shows: DisplayFormat applied when set, else AsString.
  QString DisplayText() const;

  // Whether the current row's value of this field came from the database but did not
  // convert to the field's type (the field then reads as null); `valor` gets the
  // database's value as text, control characters and all. Only a dataset that keeps the
  // database's values (TDataSet::SetKeepDatabaseValues) has such rows.
  bool ValorNoConvertido(QString* valor = nullptr) const;

  // Conversion of a value to this field's type and size, as SetValue stores it. Raises
  // rtl::EConvertError naming the field when the value does not convert.
  rtl::Variant Coerce(const rtl::Variant& value) const;

  // Text of a stored value of this field's type (AsString of that value).
  QString FormatValue(const rtl::Variant& value) const;
  QString FormatDisplay(const rtl::Variant& value) const;

 private:
  friend class TDataSet;
  TDataSet* dataSet_;
  TFieldDef def_;
  int index_ = -1;
  bool visible_ = true;
  int displayWidth_ = 0;
  QString displayFormat_;
};

}  // namespace data
