#include "platform/rtl/IniFile.h"

#include "platform/rtl/CodePage.h"
#include "platform/rtl/Text.h"
#include "platform/rtl/TextFile.h"

#include <QFile>

#include <cstdint>
#include <iterator>
#include <optional>

namespace rtl {

namespace {

bool SameName(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

QString Unquoted(const QString& v) {
  if (v.size() >= 2) {
    const QChar q = v.front();
    if ((q == QLatin1Char('"') || q == QLatin1Char('\'')) && v.back() == q) {
      return v.mid(1, v.size() - 2);
    }
  }
  return v;
}

int HexDigit(QChar c) {
  const char16_t u = c.unicode();
  if (u >= '0' && u <= '9') return u - '0';
  if (u >= 'a' && u <= 'f') return u - 'a' + 10;
  if (u >= 'A' && u <= 'F') return u - 'A' + 10;
  return -1;
}

// The runtime's integer reading: an optional sign, then decimal digits, or "$"/"0x" and
// hexadecimal digits (which may fill all 32 bits, as a bit pattern).
std::optional<int> ParseInt(const QString& text) {
  qsizetype i = 0;
  const qsizetype n = text.size();
  bool negative = false;
  if (i < n && (text[i] == QLatin1Char('-') || text[i] == QLatin1Char('+'))) {
    negative = text[i] == QLatin1Char('-');
    ++i;
  }
  bool hex = false;
  if (i < n && text[i] == QLatin1Char('$')) {
    hex = true;
    ++i;
  } else if (i + 1 < n && text[i] == QLatin1Char('0') &&
             (text[i + 1] == QLatin1Char('x') || text[i + 1] == QLatin1Char('X'))) {
    hex = true;
    i += 2;
  }
  if (i >= n) return std::nullopt;
  std::uint64_t v = 0;
  for (; i < n; ++i) {
    const int d =
        hex ? HexDigit(text[i])
            : (text[i].isDigit() && text[i].unicode() < 128 ? text[i].unicode() - '0' : -1);
    if (d < 0) return std::nullopt;
    v = v * (hex ? 16 : 10) + static_cast<unsigned>(d);
    if (v > 0xFFFFFFFFull) return std::nullopt;
  }
  if (hex) {
    // Negated as unsigned: "-$80000000" must not overflow a signed negation.
    const auto bits = static_cast<std::uint32_t>(v);
    return static_cast<std::int32_t>(negative ? 0u - bits : bits);
  }
  if (negative ? v > 2147483648ull : v > 2147483647ull) return std::nullopt;
  const auto s = static_cast<std::int64_t>(v);
  return static_cast<int>(negative ? -s : s);
}

}  // namespace

IniFile::IniFile(const QString& path, const QString& codePage)
    : path_(path), codePage_(codePage.isEmpty() ? CurrentCodePage() : codePage) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return;  // a missing file reads as defaults
  QByteArray bytes = f.readAll();
  QString text;
  if (bytes.startsWith("\xEF\xBB\xBF")) {
    utf8Bom_ = true;
    text = QString::fromUtf8(bytes.constData() + 3, bytes.size() - 3);
  } else {
    text = DecodeText(bytes, codePage_);
  }

  StringList lines;
  lines.SetText(text);
  Section* current = nullptr;
  // Lines that carry no key are kept as they stood, so that writing the file back loses
  // no comment.
  auto keep = [&](const QString& raw) {
    if (current == nullptr)
      preamble_.push_back(raw);
    else
      current->entries.push_back(Entry{QString(), raw});
  };
  for (const QString& raw : lines.Items()) {
    const QString line = Trim(raw);
    if (line.isEmpty() || line.front() == QLatin1Char(';')) {
      keep(raw);
      continue;
    }
    if (line.front() == QLatin1Char('[')) {
      qsizetype close = line.indexOf(QLatin1Char(']'));
      if (close < 0) close = line.size();
      sections_.push_back(Section{Trim(line.mid(1, close - 1)), raw, {}});
      current = &sections_.back();
      continue;
    }
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    const QString key = eq > 0 ? TrimRight(line.left(eq)) : QString();
    if (current == nullptr || key.isEmpty()) {
      keep(raw);
      continue;
    }
    current->entries.push_back(Entry{key, Unquoted(TrimLeft(line.mid(eq + 1)))});
  }
}

const IniFile::Section* IniFile::FindSection(const QString& name) const {
  const QString wanted = Trim(name);
  for (const Section& s : sections_) {
    if (SameName(s.name, wanted)) return &s;
  }
  return nullptr;
}

const IniFile::Entry* IniFile::FindEntry(const Section& section, const QString& key) {
  const QString wanted = Trim(key);
  if (wanted.isEmpty()) return nullptr;  // kept lines have no key
  for (const Entry& e : section.entries) {
    if (SameName(e.key, wanted)) return &e;
  }
  return nullptr;
}

QString IniFile::ReadString(const QString& section, const QString& key, const QString& def) const {
  const Section* s = FindSection(section);
  if (s == nullptr) return def;
  const Entry* e = FindEntry(*s, key);
  return e == nullptr ? def : e->value;
}

int IniFile::ReadInteger(const QString& section, const QString& key, int def) const {
  const Section* s = FindSection(section);
  if (s == nullptr) return def;
  const Entry* e = FindEntry(*s, key);
  if (e == nullptr) return def;
  return ParseInt(e->value).value_or(def);
}

bool IniFile::ReadBool(const QString& section, const QString& key, bool def) const {
  return ReadInteger(section, key, def ? 1 : 0) != 0;
}

bool IniFile::SectionExists(const QString& section) const {
  return FindSection(section) != nullptr;
}

bool IniFile::ValueExists(const QString& section, const QString& key) const {
  const Section* s = FindSection(section);
  return s != nullptr && FindEntry(*s, key) != nullptr;
}

QStringList IniFile::ReadSection(const QString& section) const {
  QStringList keys;
  const Section* s = FindSection(section);
  if (s == nullptr) return keys;
  for (const Entry& e : s->entries) {
    if (!e.key.isEmpty() && !keys.contains(e.key, Qt::CaseInsensitive)) keys.append(e.key);
  }
  return keys;
}

QStringList IniFile::ReadSections() const {
  QStringList names;
  for (const Section& s : sections_) {
    if (!names.contains(s.name, Qt::CaseInsensitive)) names.append(s.name);
  }
  return names;
}

void IniFile::WriteString(const QString& section, const QString& key, const QString& value) {
  auto* s = const_cast<Section*>(FindSection(section));
  if (Trim(key).isEmpty()) return;  // a key without a name could not be read back
  if (s == nullptr) {
    sections_.push_back(Section{Trim(section), QString(), {}});
    s = &sections_.back();
  }
  auto* e = const_cast<Entry*>(FindEntry(*s, key));
  if (e != nullptr) {
    e->value = value;
    return;
  }
  // A new key goes after the section's last key, before the blank lines and comments that
  // lead to the next section.
  auto at = s->entries.end();
  while (at != s->entries.begin() && std::prev(at)->key.isEmpty()) --at;
  s->entries.insert(at, Entry{Trim(key), value});
}

namespace {

// A value that reading would change (blanks at its ends, or quotes around it) is written
// in quotes, so that it reads back as it was.
QString ValueText(const QString& v) {
  if (v.isEmpty()) return v;
  const bool blanks = v.front().unicode() <= 32 || v.back().unicode() <= 32;
  if (blanks || Unquoted(v) != v) return QLatin1Char('"') + v + QLatin1Char('"');
  return v;
}

}  // namespace

void IniFile::UpdateFile() const {
  StringList out;
  for (const QString& line : preamble_) out.Add(line);
  for (const Section& s : sections_) {
    // A new section stands apart from the one before it.
    if (s.header.isEmpty() && out.Count() > 0 && !Trim(out[out.Count() - 1]).isEmpty())
      out.Add(QString());
    out.Add(s.header.isEmpty() ? QLatin1Char('[') + s.name + QLatin1Char(']') : s.header);
    for (const Entry& e : s.entries)
      out.Add(e.key.isEmpty() ? e.value : e.key + QLatin1Char('=') + ValueText(e.value));
  }
  // A file that was UTF-8 stays UTF-8: written in the code page it would lose every
  // character the code page lacks, also in the lines nobody changed.
  TextFileWriter w = TextFileWriter::Create(path_, ShareMode::DenyWrite,
                                            utf8Bom_ ? QStringLiteral("UTF-8") : codePage_);
  if (utf8Bom_) w.WriteBytes(QByteArrayLiteral("\xEF\xBB\xBF"));
  w.Write(out.Text());
  w.Close();
}

}  // namespace rtl
