// The in-memory filter language over a small set of rows of every column kind. A filter
// that parses prints back (FilterExpression::Text) to one that matches the same rows and
// prints the same; a syntax error names a place inside the text or just after it.

#include "FuzzSupport.h"

#include "platform/data/ClientDataSet.h"
#include "platform/data/ColumnStore.h"
#include "platform/data/FilterExpression.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/FormatSettings.h"

#include <QRegularExpression>

#include <vector>

namespace {

// Fixture that a parsed filter is run against. The dataset supplies only names and types through
// its fields; the values live in the columns, and no row is ever added to the dataset here.
struct Rows {
  data::TClientDataSet ds;  // gives the fields their names and types
  std::vector<data::detail::Column> columns;
  // Rows held by each column; Matches walks 0 to count - 1, so every column must have one entry
  // per row, null or not.
  std::uint32_t count = 0;

  // The order matters: all definitions are added first, then one column is made per definition,
  // then the values go in. The first non-null value opens the dataset through Field, after which a
  // new definition would come too late.
  Rows() {
    using data::TFieldType;
    auto& defs = ds.FieldDefs();
    defs.Add(QStringLiteral("COD_EMPR"), TFieldType::SmallInt);
    defs.Add(QStringLiteral("COD_CUEN"), TFieldType::String, 10);
    defs.Add(QStringLiteral("TIP_CONT"), TFieldType::String, 1);
    defs.Add(QStringLiteral("FEC_PROC"), TFieldType::DateTime);
    defs.Add(QStringLiteral("FEC_CORT"), TFieldType::Date);
    defs.Add(QStringLiteral("VAL_TRAN"), TFieldType::Float);
    defs.Add(QStringLiteral("VAL_CURR"), TFieldType::Currency);
    defs.Add(QStringLiteral("NUM_LARG"), TFieldType::LargeInt);
    defs.Add(QStringLiteral("IND_ACTI"), TFieldType::Boolean);
    defs.Add(QStringLiteral("COD_TERC"), TFieldType::String, 15);
    const rtl::Variant N = rtl::Variant::Null();
    auto date = [](int d) { return rtl::Variant::FromDateTime(rtl::EncodeDate(2024, 5, d)); };
    // Each row lists its values in the order of the definitions above. Every column except
    // COD_CUEN has at least one null, and COD_CUEN has an empty string instead. The quote as a
    // whole value, 1e300 and 2^40 are there to stretch the edges of text, float and integer
    // comparison.
    const std::vector<std::vector<rtl::Variant>> values = {
        {1, "110505", "N", date(3), date(1), 100.5, rtl::Variant::FromCurrency(1.25),
         std::int64_t{1} << 40, true, "800"},
        {1, "510506", "P", date(1), N, 20.0, N, std::int64_t{-5}, false, N},
        {2, "110505", "N", date(2), date(2), -7.25, rtl::Variant::FromCurrency(-3), N, N, "900"},
        {N, "233595", "S", N, date(9), 0.0, rtl::Variant::FromCurrency(0), std::int64_t{0}, true,
         "800"},
        {2, "", "N", date(3), date(3), 1e300, rtl::Variant::FromCurrency(99999.9999),
         std::int64_t{7}, false, "'"},
        {1, "abc", N, date(2), date(4), N, N, std::int64_t{3}, true, "abc"},
    };
    // Columns follow the order of the definitions, because Resolve hands the filter a field's
    // index to find its column.
    for (const auto& def : defs.Items()) columns.emplace_back(def.DataType, def.Size);
    for (const auto& row : values) {
      for (std::size_t c = 0; c < row.size(); ++c) {
        // A null is pushed as well, never skipped, or the later rows of this column would shift up
        // against the others.
        if (row[c].IsNull())
          columns[c].PushNull();
        else
          columns[c].Push(data::detail::CoerceForColumn(*Field(static_cast<int>(c)), row[c]));
      }
    }
    count = static_cast<std::uint32_t>(values.size());
  }

  // Opens the dataset on first use, so it may only be called once the definitions are complete.
  const data::TField* Field(int i) {
    if (!ds.Active()) ds.CreateDataSet();
    return ds.FindField(ds.FieldDefs()[i].Name);
  }

  // Turns a name in the filter into a column index and its field. It needs the dataset already
  // open, which the constructor has seen to. An unknown name raises instead of returning a null
  // field.
  std::pair<int, const data::TField*> Resolve(const QString& name) {
    const data::TField* f = ds.FindField(name);
    if (!f) throw rtl::EDatabaseError(QStringLiteral("No se encontró el campo '%1'").arg(name));
    return {f->Index(), f};
  }

  // One flag per row, in row order, so that two filters can be compared with a plain ==.
  std::vector<bool> Matches(const data::detail::FilterExpression& e) const {
    std::vector<bool> out;
    for (std::uint32_t r = 0; r < count; ++r) out.push_back(e.Matches(r));
    return out;
  }
};

// Built on the first input and kept for the life of the process. The en_US settings are put in
// place before the rows are made, so neither depends on the locale the process started with.
Rows& Fixture() {
  static Rows* rows = [] {
    rtl::SetCurrentFormatSettings(rtl::FormatSettings::ForLocale(QStringLiteral("en_US")));
    return new Rows;
  }();
  return *rows;
}

// "... en la posición N": N counts from 1 and may be one past the end (the text ran out).
void CheckPlace(const QString& message, const QString& text) {
  // Other errors, such as an unknown field name, carry no position and pass unchecked.
  if (!message.startsWith(QStringLiteral("Expresión de filtro no válida"))) return;
  static const QRegularExpression re(QStringLiteral(" en la posición (\\d+)$"));
  const auto m = re.match(message);
  FUZZ_CHECK(m.hasMatch(), message);
  const qsizetype pos = m.captured(1).toLongLong();
  // A text of 5 characters allows positions 1 to 6. A number too large for toLongLong gives 0 and
  // fails here too.
  FUZZ_CHECK(pos >= 1 && pos <= text.size() + 1, message);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 4096) return 0;  // deep nesting of a long text is not what is looked for here
  Rows& rows = Fixture();
  const QString text = fuzz::Text(data, size);
  // Both parses use this same lookup and the same columns, so a difference in the matches can only
  // come from the expression.
  auto resolve = [&rows](const QString& name) { return rows.Resolve(name); };
  std::unique_ptr<data::detail::FilterExpression> e;
  try {
    e = std::make_unique<data::detail::FilterExpression>(text, rows.columns, resolve);
  } catch (const rtl::Exception& ex) {
    // Refusing the input is a normal outcome, provided the error says something.
    FUZZ_CHECK(!ex.Message().isEmpty(), text);
    CheckPlace(ex.Message(), text);
    return 0;
  }
  const std::vector<bool> first = rows.Matches(*e);
  const QString printed = e->Text();
  std::unique_ptr<data::detail::FilterExpression> again;
  try {
    again = std::make_unique<data::detail::FilterExpression>(printed, rows.columns, resolve);
  } catch (const rtl::Exception& ex) {
    // Unlike the first parse, an error here is a failure: the text came from the printer. The
    // lines below dereference the new expression and count on this check not returning.
    FUZZ_CHECK(false, text + QStringLiteral(" printed as ") + printed + QStringLiteral(": ") +
                          ex.Message());
  }
  FUZZ_CHECK(rows.Matches(*again) == first, text + QStringLiteral(" printed as ") + printed);
  // The printed form is compared with its own reprint, not with the input, which may be spelled
  // differently.
  FUZZ_CHECK(again->Text() == printed, printed + QStringLiteral(" -> ") + again->Text());
  return 0;
}
