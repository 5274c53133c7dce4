#pragma once

#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

namespace reporttest {

inline bool HaveTool(const QString& tool) {
  return !QStandardPaths::findExecutable(tool).isEmpty();
}

// Output of a poppler tool on a file; empty when it fails.
inline QString RunTool(const QString& tool, const QStringList& args) {
  QProcess p;
  p.start(tool, args);
  if (!p.waitForFinished(60000) || p.exitCode() != 0) return {};
  return QString::fromUtf8(p.readAllStandardOutput());
}

// The text of each page, in order, as `pdftotext -layout` lays it out.
inline QStringList PdfPages(const QString& pdf) {
  QString text =
      RunTool(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
  QStringList pages = text.split(QLatin1Char('\f'));
  // pdftotext ends the last page with a form feed too.
  if (!pages.isEmpty() && pages.back().trimmed().isEmpty()) pages.removeLast();
  return pages;
}

// Font names of the file as pdffonts lists them, the subset prefix removed.
inline QStringList PdfFonts(const QString& pdf) {
  const QString out = RunTool(QStringLiteral("pdffonts"), {pdf});
  QStringList fonts;
  const QStringList lines = out.split(QLatin1Char('\n'));
  for (int i = 2; i < lines.size(); ++i) {
    QString name = lines[i].section(QLatin1Char(' '), 0, 0, QString::SectionSkipEmpty);
    if (name.isEmpty()) continue;
    name.remove(QRegularExpression(QStringLiteral("^[A-Z]{6}\\+")));
    fonts << name;
  }
  return fonts;
}

}  // namespace reporttest
