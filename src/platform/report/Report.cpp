/*
 * Lays a report definition out on pages. Prepare builds a Layout, which compiles the bands by
 * kind, and Run then prints titles, data bands and summaries in that order. PlaceBand measures a
 * band for one row and places it whole, on a new page, or in pieces through PlaceSplit; NewPage
 * prints header and footer and sets the vertical limits of the data area. These steps share the
 * current page, the cursor and the band's row, so their order matters. The page count is printed
 * as a mark, which Prepare replaces once the last page exists.
 */
#include "platform/report/Report.h"

#include "platform/report/Condition.h"
#include "platform/report/RichText.h"
#include "platform/report/TextExpression.h"
#include "platform/rtl/Conversions.h"
#include "platform/rtl/Exception.h"

#include <optional>

namespace report {

namespace {

constexpr double kEpsilon = 0.01;  // layout units: rounding noise, not room

// Stands for the page count until the last page is laid out; two noncharacters around it
// keep it from meeting anything a data source holds.
QString TotalPagesMark() {
  static const QString mark = QString(QChar(0xFDD0)) + QStringLiteral("TOTALPAGES") + QChar(0xFDD0);
  return mark;
}

// A memo with its template and condition parsed once, so that printing a row only evaluates them.
// The object points into the definition, which must not change during layout.
struct CompiledText {
  const TextObject* object = nullptr;
  TextExpression expression;
  std::optional<Condition> highlight;
};

struct CompiledBand {
  const Band* band = nullptr;
  std::vector<CompiledText> texts;
};

// A memo of one printed instance of a band: its text evaluated and its lines measured.
struct MeasuredText {
  // Points into the compiled band, which stays in place while Layout runs.
  const CompiledText* compiled = nullptr;
  QString text;
  std::vector<double> bottoms;  // line bottoms, layout units from the text's top
  double height = 0;            // the memo's height in this instance
  double textHeight = 0;
  QColor background;

  double LineTop(int line) const { return line == 0 ? 0.0 : bottoms[line - 1]; }
  int LineCount() const { return static_cast<int>(bottoms.size()); }
};

// What is left to print of a memo of a band that splits across pages.
struct Piece {
  double top = 0;  // from the top of the band's piece on the next page
  int nextLine = 0;
  double remaining = 0;  // height still to print
  bool done = false;
};

CompiledBand Compile(const Band& band) {
  CompiledBand compiled;
  compiled.band = &band;
  for (const TextObject& t : band.texts) {
    CompiledText c;
    c.object = &t;
    c.expression = TextExpression(t.text);
    // A blank condition leaves the highlight unset, and Measure then uses the memo's own
    // background.
    if (!t.highlight.condition.trimmed().isEmpty()) c.highlight.emplace(t.highlight.condition);
    compiled.texts.push_back(std::move(c));
  }
  return compiled;
}

// One run of the layout, meant for a single call of Run. It keeps references to its arguments,
// which must outlive it.
class Layout {
 public:
  Layout(const ReportDefinition& definition,
         const QHash<QString, const IReportDataSource*>& sources, const GetValueEvent& getValue,
         rtl::TDateTime now, PreparedReport& out)
      : def_(definition), sources_(sources), getValue_(getValue), out_(out) {
    date_ = rtl::DateToStr(now);
    time_ = rtl::TimeToStr(now);
    left_ = MmToLayout(def_.page.leftMm);
    // Sorting by kind keeps the definition's order within each kind, whatever the order between
    // kinds.
    for (const Band& b : def_.bands) {
      switch (b.kind) {
        case BandKind::PageHeader:
          headers_.push_back(Compile(b));
          break;
        case BandKind::PageFooter:
          footers_.push_back(Compile(b));
          break;
        case BandKind::ReportTitle:
          titles_.push_back(Compile(b));
          break;
        case BandKind::MasterData:
          data_.push_back(Compile(b));
          break;
        case BandKind::ReportSummary:
          summaries_.push_back(Compile(b));
          break;
      }
    }
  }

  void Run() {
    // Comes first because placing a band needs a current page and the limits that NewPage sets.
    NewPage();
    for (const CompiledBand& b : titles_) PlaceBand(b, -1, 1);
    for (const CompiledBand& b : data_) {
      if (b.band->dataSource.isEmpty()) {
        PlaceBand(b, -1, 1);
        continue;
      }
      const IReportDataSource* source = Source(b.band->dataSource);
      const int rows = source->RowCount();
      for (int row = 0; row < rows; ++row) PlaceBand(b, row, row + 1);
    }
    for (const CompiledBand& b : summaries_) PlaceBand(b, -1, 1);
  }

 private:
  const IReportDataSource* Source(const QString& name) const {
    // SetDataSource stores names in upper case, so the lookup ignores case.
    const auto it = sources_.constFind(name.toUpper());
    if (it == sources_.constEnd() || *it == nullptr) {
      throw rtl::Exception(QStringLiteral("No se encontró el origen de datos \"%1\"").arg(name));
    }
    return *it;
  }

  // The row of a source that a band instance reads: its own row in a data band over that
  // source, the source's current row otherwise. -1 when the source has no such row.
  int RowOf(const IReportDataSource* source, const QString& name) const {
    // In a data band over source "Items" at row 3, a field of Items reads row 3, while a field of
    // another source reads that source's current row.
    const int row = (!bandSource_.isEmpty() && name.compare(bandSource_, Qt::CaseInsensitive) == 0)
                        ? bandRow_
                        : source->CurrentRow();
    return row >= 0 && row < source->RowCount() ? row : -1;
  }

  // Gives the template its values as callbacks. Fields depend on the band row, so SetBandRow must
  // have been called for the band being evaluated.
  QString Evaluate(const TextExpression& expression) {
    TextExpression::Values values;
    values.page = [this] { return QString::number(pageNo_); };
    // The number of pages is not known yet; Prepare puts it in place of the mark.
    values.totalPages = [] { return TotalPagesMark(); };
    values.date = [this] { return date_; };
    values.time = [this] { return time_; };
    values.field = [this](const QString& name, const QString& field) {
      const IReportDataSource* source = Source(name);
      const int row = RowOf(source, name);
      // A source without a usable row prints as empty text instead of raising an error.
      return row < 0 ? QString() : source->FieldText(row, field);
    };
    values.variable = [this](const QString& name) {
      const auto it = def_.variables.constFind(name);
      rtl::Variant value = it == def_.variables.constEnd() ? rtl::Variant() : rtl::Variant(*it);
      // The handler gets the declared default, or an empty value for an undeclared name, and may
      // overwrite it.
      if (getValue_) getValue_(name, value);
      return value.ToString();
    };
    return expression.Evaluate(values);
  }

  // Evaluates and measures the memos for one printed instance, without placing anything. The
  // results are in the order of band.texts.
  std::vector<MeasuredText> Measure(const CompiledBand& band, int line) {
    std::vector<MeasuredText> measured;
    measured.reserve(band.texts.size());
    for (const CompiledText& c : band.texts) {
      const TextObject& o = *c.object;
      MeasuredText m;
      m.compiled = &c;
      m.text = Evaluate(c.expression);
      if (!m.text.isEmpty()) {
        m.bottoms = TextBlock(m.text, o).LineBottoms();
      }
      m.textHeight = m.bottoms.empty() ? 0.0 : m.bottoms.back();
      m.height = MmToLayout(o.height);
      // A stretching memo grows but never shrinks: declared 5 mm high, with 8 mm of text and gaps
      // of 0.25 mm, it becomes 8.5 mm.
      if (o.stretch) m.height = std::max(m.height, m.textHeight + 2 * MmToLayout(o.gapYMm));
      m.background = (c.highlight && c.highlight->Holds(line)) ? o.highlight.color : o.background;
      measured.push_back(std::move(m));
    }
    return measured;
  }

  void AddPictures(const Band& band, double top) {
    for (const PictureObject& p : band.pictures) {
      QImage image = Picture(p);
      if (image.isNull()) continue;
      PlacedPicture placed;
      placed.frame = QRectF(left_ + MmToLayout(p.x), top + MmToLayout(p.y), MmToLayout(p.width),
                            MmToLayout(p.height));
      placed.image = std::move(image);
      placed.center = p.center;
      placed.keepAspect = p.keepAspect;
      placed.enlarge = p.enlarge;
      page_->pictures.push_back(std::move(placed));
    }
  }

  // A blob that is no picture is left out: a broken company logo must not stop the report.
  QImage Picture(const PictureObject& p) {
    const IReportDataSource* source = Source(p.dataSource);
    const int row = RowOf(source, p.dataSource);
    if (row < 0) return {};
    // The separator keeps the three parts apart, so that different names cannot run together into
    // the same key. The row is part of the key because each row may hold another picture.
    const QString key =
        QStringLiteral("%1\x1f%2\x1f%3").arg(p.dataSource.toUpper(), p.field, QString::number(row));
    const auto it = pictures_.constFind(key);
    if (it != pictures_.constEnd()) return *it;
    QImage image;
    const QByteArray blob = source->FieldBlob(row, p.field);
    if (!blob.isEmpty() && !image.loadFromData(blob)) image = QImage();
    // Null images are stored too, so an empty or unreadable blob is fetched and decoded only once
    // per run.
    pictures_.insert(key, image);
    return image;
  }

  static double AlignOffset(const MeasuredText& m) {
    const TextObject& o = *m.compiled->object;
    // Free height inside the gaps: a 10 mm memo with 4 mm of text and gaps of 0.25 mm has 5.5 mm,
    // so centred text moves down 2.75 mm.
    const double room = m.height - 2 * MmToLayout(o.gapYMm) - m.textHeight;
    if (room <= 0) return 0;
    switch (o.vAlign) {
      case VAlign::Top:
        return 0;
      case VAlign::Center:
        return room / 2;
      case VAlign::Bottom:
        return room;
    }
    return 0;
  }

  // firstLine and lineCount keep their defaults, which mean all lines.
  void PlaceWhole(const std::vector<MeasuredText>& measured, double top) {
    for (const MeasuredText& m : measured) {
      const TextObject& o = *m.compiled->object;
      PlacedText placed;
      placed.object = &o;
      placed.text = m.text;
      placed.frame =
          QRectF(left_ + MmToLayout(o.x), top + MmToLayout(o.y), MmToLayout(o.width), m.height);
      placed.offsetY = AlignOffset(m);
      placed.background = m.background;
      page_->texts.push_back(std::move(placed));
    }
  }

  // Header and footer print whole: they are never split.
  double PlaceFixedBands(const std::vector<CompiledBand>& bands, double top) {
    double y = top;
    for (const CompiledBand& b : bands) {
      // These bands have no row of their own, so RowOf falls back to each source's current row.
      SetBandRow({}, -1);
      const std::vector<MeasuredText> measured = Measure(b, 1);
      const double h = BandHeight(*b.band, measured);
      AddPictures(*b.band, y);
      PlaceWhole(measured, y);
      y += h;
    }
    return y - top;
  }

  // Measures without placing. NewPage needs the footer's height to know where it starts, so footer
  // texts are evaluated twice on each page: here and when placed.
  double FixedBandsHeight(const std::vector<CompiledBand>& bands) {
    double h = 0;
    for (const CompiledBand& b : bands) {
      SetBandRow({}, -1);
      h += BandHeight(*b.band, Measure(b, 1));
    }
    return h;
  }

  // The declared height is a minimum; a memo reaching lower extends the band. With a height of 10
  // mm, a memo at 4 mm that is 9 mm high makes it 13 mm. Pictures do not count.
  static double BandHeight(const Band& band, const std::vector<MeasuredText>& measured) {
    double h = MmToLayout(band.height);
    for (const MeasuredText& m : measured) {
      h = std::max(h, MmToLayout(m.compiled->object->y) + m.height);
    }
    return h;
  }

  void SetBandRow(const QString& source, int row) {
    bandSource_ = source;
    bandRow_ = row;
  }

  // Starts a page and leaves the cursor at the top of its data area. Printing header and footer
  // clears the band row, so a caller that still reads fields or pictures must call SetBandRow
  // again.
  void NewPage() {
    page_ = &out_.AddPage();
    // Raised before the header is evaluated, so that header and footer show the new page's number.
    ++pageNo_;
    const double paperHeight = MmToLayout(def_.page.heightMm);
    const double top = MmToLayout(def_.page.topMm);
    const double bottom = paperHeight - MmToLayout(def_.page.bottomMm);
    dataTop_ = top + PlaceFixedBands(headers_, top);
    const double footerHeight = FixedBandsHeight(footers_);
    // The footer sits against the bottom margin and the data area ends where it begins. On a 279.4
    // mm page with 10 mm margins, a 20 mm header and a 10 mm footer leave 229.4 mm for data.
    dataBottom_ = bottom - footerHeight;
    PlaceFixedBands(footers_, dataBottom_);
    if (dataBottom_ - dataTop_ < MmToLayout(1)) {
      throw rtl::Exception(
          QStringLiteral("El encabezado y el pie de página no dejan espacio para los datos"));
    }
    cursor_ = dataTop_;
  }

  bool PageIsEmpty() const { return cursor_ <= dataTop_ + kEpsilon; }

  // Tries the room left on this page, then a fresh page if the band may not split, and cuts the
  // band only when neither holds it.
  void PlaceBand(const CompiledBand& band, int row, int line) {
    SetBandRow(band.band->dataSource, row);
    const std::vector<MeasuredText> measured = Measure(band, line);
    const double height = BandHeight(*band.band, measured);
    if (height <= dataBottom_ - cursor_ + kEpsilon) {
      AddPictures(*band.band, cursor_);
      PlaceWhole(measured, cursor_);
      cursor_ += height;
      return;
    }
    // On a page that is still empty a new one would give no more room, so the band goes straight
    // to splitting.
    if (!band.band->allowSplit && !PageIsEmpty()) {
      NewPage();
      // NewPage cleared the row, and AddPictures needs it to find this row's pictures.
      SetBandRow(band.band->dataSource, row);
      if (height <= dataBottom_ - cursor_ + kEpsilon) {
        AddPictures(*band.band, cursor_);
        PlaceWhole(measured, cursor_);
        cursor_ += height;
        return;
      }
    }
    // Too tall for the room left (or for any page): it goes on in pieces, each memo cut
    // between two of its lines.
    PlaceSplit(*band.band, measured);
  }

  // Each round of the loop fills one page. A Piece remembers for its memo the next line, the
  // height left and the distance from the top of the band's part on the coming page. Pictures are
  // placed only in the first round, so the row that NewPage clears is not needed again.
  void PlaceSplit(const Band& band, const std::vector<MeasuredText>& measured) {
    std::vector<Piece> pieces(measured.size());
    for (size_t i = 0; i < measured.size(); ++i) {
      pieces[i].top = MmToLayout(measured[i].compiled->object->y);
      pieces[i].remaining = measured[i].height;
    }
    bool first = true;
    for (;;) {
      // Taken anew in each round, because header and footer are measured for every page and may
      // differ in height.
      const double room = dataBottom_ - cursor_;
      if (first) AddPictures(band, cursor_);
      double used = 0;
      bool allDone = true;
      for (size_t i = 0; i < measured.size(); ++i) {
        Piece& piece = pieces[i];
        if (piece.done) continue;
        const MeasuredText& m = measured[i];
        const TextObject& o = *m.compiled->object;
        const double gapY = MmToLayout(o.gapYMm);
        if (piece.top + piece.remaining <= room + kEpsilon) {
          // The whole rest of the memo fits, so -1 prints all lines from nextLine on. Vertical
          // alignment applies only on the band's first page.
          Emit(m, piece, piece.top, piece.remaining, -1, first ? AlignOffset(m) : 0.0);
          used = std::max(used, piece.top + piece.remaining);
          piece.done = true;
          continue;
        }
        allDone = false;
        if (piece.top >= room) {
          // The memo starts below this page's end: at 60 with 40 of room, it starts 20 down on the
          // next page.
          piece.top -= room;
          continue;
        }
        // Lines of this memo that fit above the page's data bottom.
        const double start = m.LineTop(piece.nextLine);
        int fit = 0;
        while (piece.nextLine + fit < m.LineCount() &&
               piece.top + gapY + m.bottoms[piece.nextLine + fit] - start <= room + kEpsilon) {
          ++fit;
        }
        // A line taller than a whole page would never fit: it prints clipped rather than
        // pushing pages out for ever.
        if (fit == 0 && piece.top <= kEpsilon && PageIsEmpty() && piece.nextLine < m.LineCount()) {
          fit = 1;
        }
        if (fit > 0) {
          // The frame reaches down to the data bottom, so a background fills the page's remaining
          // room.
          Emit(m, piece, piece.top, room - piece.top, fit, 0);
          used = room;
          piece.nextLine += fit;
          // Once the last line is out the memo is finished, even if some of its height was not
          // printed.
          if (piece.nextLine >= m.LineCount()) {
            piece.done = true;
            continue;
          }
          // With five lines of 10, two of them printed and a gap of 1, there remain 50 - 20 + 2 =
          // 32.
          piece.remaining = m.textHeight - m.LineTop(piece.nextLine) + 2 * gapY;
        }
        // The rest continues at the top of the next page, as does a memo of which no line fitted
        // here.
        piece.top = 0;
      }
      if (allDone) {
        // Only the last page's share moves the cursor, so the next band follows the lowest piece
        // there.
        cursor_ += used;
        return;
      }
      first = false;
      NewPage();
    }
  }

  // Adds one piece to the current page with the memo's full text; PaintText picks its lines by
  // firstLine and lineCount. It reads piece.nextLine, so it must be called before that is
  // advanced.
  void Emit(const MeasuredText& m, const Piece& piece, double top, double height, int lines,
            double offsetY) {
    const TextObject& o = *m.compiled->object;
    PlacedText placed;
    placed.object = &o;
    placed.text = m.text;
    placed.frame = QRectF(left_ + MmToLayout(o.x), cursor_ + top, MmToLayout(o.width), height);
    placed.firstLine = piece.nextLine;
    placed.lineCount = lines;
    placed.offsetY = offsetY;
    placed.background = m.background;
    page_->texts.push_back(std::move(placed));
  }

  const ReportDefinition& def_;
  const QHash<QString, const IReportDataSource*>& sources_;
  const GetValueEvent& getValue_;
  PreparedReport& out_;
  std::vector<CompiledBand> headers_, footers_, titles_, data_, summaries_;
  // Decoded pictures of this run, by source, field and row, so that a logo repeated in every
  // header is loaded once.
  QHash<QString, QImage> pictures_;
  QString date_, time_;
  double left_ = 0;
  // Points into the report's list of pages; AddPage may move them, so NewPage sets it again each
  // time.
  PreparedPage* page_ = nullptr;
  int pageNo_ = 0;
  // Layout units from the paper's top: the data area's limits, and where the next band starts.
  double dataTop_ = 0, dataBottom_ = 0, cursor_ = 0;
  // The source and row of the band being printed; an empty name means the band has no row of its
  // own.
  QString bandSource_;
  int bandRow_ = -1;
};

}  // namespace

Report::Report(ReportDefinition definition)
    : definition_(std::make_shared<ReportDefinition>(std::move(definition))) {}

// More than one owner means that a prepared report still holds this definition, so a copy is
// edited instead. Ask for the reference again after each Prepare: one kept from before would
// change the pages already prepared.
ReportDefinition& Report::EditDefinition() {
  if (definition_.use_count() > 1) definition_ = std::make_shared<ReportDefinition>(*definition_);
  return *definition_;
}

void Report::SetDefinition(ReportDefinition definition) {
  definition_ = std::make_shared<ReportDefinition>(std::move(definition));
}

void Report::SetDataSource(const QString& name, const IReportDataSource* source) {
  if (source == nullptr) {
    sources_.remove(name.toUpper());
  } else {
    sources_.insert(name.toUpper(), source);
  }
}

const IReportDataSource* Report::DataSource(const QString& name) const {
  return sources_.value(name.toUpper(), nullptr);
}

std::shared_ptr<const PreparedReport> Report::Prepare() const {
  // The pages keep the definition they were laid out with, whatever is edited later.
  std::shared_ptr<const ReportDefinition> definition = definition_;
  auto prepared = std::make_shared<PreparedReport>(definition);
  // A negative fixedNow_ means no moment was set.
  const rtl::TDateTime now = fixedNow_ >= 0 ? fixedNow_ : rtl::Now();
  Layout(*definition, sources_, OnGetValue, now, *prepared).Run();
  // Must follow Run, since only then is the number of pages final.
  prepared->ReplaceInTexts(TotalPagesMark(), QString::number(prepared->PageCount()));
  return prepared;
}

}  // namespace report
