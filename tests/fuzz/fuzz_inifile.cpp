// The INI reader, over the file's bytes as they stand (Windows-1252, or UTF-8 after a BOM).
// Whatever reads is written back and read again: the same sections, keys and values. A
// value set with WriteString reads back as it was given.

#include "FuzzSupport.h"

#include "platform/rtl/Exception.h"
#include "platform/rtl/IniFile.h"

#include <QFile>

namespace {

struct Snapshot {
  QStringList sections;
  std::vector<QStringList> keys;
  std::vector<QStringList> values;
};

Snapshot Take(const rtl::IniFile& ini) {
  Snapshot s;
  s.sections = ini.ReadSections();
  for (const QString& sec : s.sections) {
    FUZZ_CHECK(ini.SectionExists(sec), sec);
    QStringList keys = ini.ReadSection(sec), values;
    for (const QString& k : keys) {
      FUZZ_CHECK(ini.ValueExists(sec, k), sec + QLatin1Char('/') + k);
      values << ini.ReadString(sec, k, QStringLiteral("\x01missing"));
      // Reading a number never fails: a value that is none gives the default.
      (void)ini.ReadInteger(sec, k, 7);
      (void)ini.ReadBool(sec, k, true);
    }
    s.keys.push_back(keys);
    s.values.push_back(values);
  }
  return s;
}

void WriteFile(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
    std::abort();
}

QString Show(const Snapshot& s) {
  QString out;
  for (std::size_t i = 0; i < s.keys.size(); ++i) {
    out += QLatin1Char('[') + s.sections[static_cast<qsizetype>(i)] + QStringLiteral("]\n");
    for (qsizetype k = 0; k < s.keys[i].size(); ++k)
      out += s.keys[i][k] + QLatin1Char('=') + s.values[i][k] + QLatin1Char('\n');
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 16384) return 0;
  const QString path = fuzz::ScratchDir() + QStringLiteral("/Textos.ini");
  WriteFile(path, fuzz::Bytes(data, size));
  Snapshot before;
  {
    rtl::IniFile ini(path);
    before = Take(ini);
    ini.UpdateFile();
  }
  const QByteArray written = [&] {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }();
  rtl::IniFile back(path);
  const Snapshot after = Take(back);
  FUZZ_CHECK(before.sections == after.sections && before.keys == after.keys &&
                 before.values == after.values,
             Show(before) + QStringLiteral("---\n") + Show(after) + QStringLiteral("--- file\n") +
                 QString::fromLatin1(written));

  // A value set on the first key (or on a new one) of the first section reads back as given,
  // as long as the code page can hold it: the last line of the input stands for the value.
  if (!after.sections.isEmpty()) {
    const QString sec = after.sections.front();
    const QString key =
        after.keys.front().isEmpty() ? QStringLiteral("NUEVA") : after.keys.front().front();
    QString value = fuzz::Text(data, size).section(QLatin1Char('\n'), -1);
    value.remove(QLatin1Char('\r'));
    for (QChar c : value)  // only what Windows-1252 holds as Latin-1 does
      if (c.unicode() == 0 || (c.unicode() >= 0x80 && c.unicode() < 0xA0) || c.unicode() > 0xFF)
        return 0;
    back.WriteString(sec, key, value);
    FUZZ_CHECK(back.ReadString(sec, key, QString()) == value, value);
    back.UpdateFile();
    rtl::IniFile third(path);
    FUZZ_CHECK(
        third.ReadString(sec, key, QStringLiteral("\x01missing")) == value,
        QStringLiteral("[") + sec + QStringLiteral("] ") + key + QStringLiteral("=") + value);
  }
  return 0;
}
