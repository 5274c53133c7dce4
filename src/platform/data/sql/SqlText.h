#pragma once

#include <QString>
#include <QStringList>

#include <vector>

// Statement text handling shared by the direct queries: the conditional-text markers of
// the dialects and the named parameters.
namespace sql {

// One ":NAME" found in a statement: where it stands (0-based, the colon included) and the
// name without the colon, as written.
struct ParamOccurrence {
  QString name;
  qsizetype position = 0;
  qsizetype length = 0;
};

// Every ":NAME" of the text in order, repeats included. Quoted literals ('...' with ''),
// quoted identifiers ("..."), comments (-- and /* */) and "::" casts hold no parameter.
std::vector<ParamOccurrence> ScanParams(const QString& text);

// The distinct names of ScanParams in order of first use; repeats compare ignoring case.
QStringList ParamNames(const QString& text);

// The text with every parameter replaced by "?", and the name bound at each "?".
struct PositionalText {
  QString text;
  QStringList names;
};
// markers[i], when given and not empty, stands for the i-th parameter instead of "?".
PositionalText ToPositional(const QString& text, const std::vector<QString>& markers = {});

// True when a second statement follows the first one's ";" (outside quoted text and
// comments); a lone trailing ";" is no second statement.
bool HasSecondStatement(const QString& text);

// Expands "{IF NAME}" ... "{fi}" (keywords in any case, blocks may nest): the block's text
// stays when NAME equals the driver name ignoring case, and goes otherwise. Markers inside
// quoted literals are text. An unclosed block runs to the end of the text.
QString ExpandMarkers(const QString& text, const QString& driverName);

}  // namespace sql
