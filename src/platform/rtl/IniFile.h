#pragma once

#include <QString>
#include <QStringList>

#include <vector>

namespace rtl {

// A settings file of [sections] and key=value lines, read the way the system's own profile
// functions read it: sections and keys without regard to case, the first occurrence wins,
// names and values trimmed, a value in matching quotes loses them, lines starting with ';'
// are comments. The file is decoded in the code page setting (Windows-1252 by default;
// a file starting with the UTF-8 byte-order mark is read as UTF-8). A missing file,
// section or key reads as the default.
//
// The file is read once, when the object is made; WriteString changes the copy in memory
// and UpdateFile writes it back, comments and lines that are no keys included, in the
// encoding it was read in (a UTF-8 file keeps its byte-order mark).
class IniFile {
 public:
  explicit IniFile(const QString& path, const QString& codePage = QString());

  const QString& FileName() const { return path_; }

  QString ReadString(const QString& section, const QString& key, const QString& def) const;
  // Decimal with sign, "$" or "0x" hexadecimal; the default for anything else.
  int ReadInteger(const QString& section, const QString& key, int def) const;
  // An integer other than 0 is true; the default when the value is not an integer.
  bool ReadBool(const QString& section, const QString& key, bool def) const;

  bool SectionExists(const QString& section) const;
  bool ValueExists(const QString& section, const QString& key) const;
  // The section's keys in file order (each once); empty for a missing section.
  QStringList ReadSection(const QString& section) const;
  // The section names in file order (each once).
  QStringList ReadSections() const;

  void WriteString(const QString& section, const QString& key, const QString& value);
  // Writes the file back in its code page; raises EInOutError on failure.
  void UpdateFile() const;

 private:
  // A key and its value, or (key empty) a line kept as it stood: a comment, a blank line,
  // a line without '='.
  struct Entry {
    QString key;
    QString value;
  };
  struct Section {
    QString name;
    QString header;  // the section's line as it stood in the file
    std::vector<Entry> entries;
  };

  const Section* FindSection(const QString& name) const;
  static const Entry* FindEntry(const Section& section, const QString& key);

  QString path_;
  QString codePage_;
  bool utf8Bom_ = false;  // read as UTF-8 after a byte-order mark
  std::vector<Section> sections_;
  std::vector<QString> preamble_;  // lines before the first section
};

}  // namespace rtl
