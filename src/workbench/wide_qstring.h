#pragma once
// The core's wide text and Qt's strings, and file names as the file system's bytes.
//
// The core keeps the bytes of a name that are not UTF-8 as U+DC80..U+DCFF (archive/wide_text.h). Qt's
// own conversions turn such lone surrogates into U+FFFD, after which the name no longer opens, so these
// carry every code unit across as it is: a surrogate pair is one character, a lone surrogate stays one.

#include <QByteArray>
#include <QString>
#include <string>

inline QString ToQString(const std::wstring& text) {
  QString out;
  out.reserve(static_cast<qsizetype>(text.size()));
  for (const wchar_t w : text) {
    const auto c = static_cast<char32_t>(w);
    if (c > 0xFFFF && c <= 0x10FFFF) {
      out += QChar(QChar::highSurrogate(c));
      out += QChar(QChar::lowSurrogate(c));
    } else {
      out += QChar(static_cast<char16_t>(c > 0x10FFFF ? 0xFFFD : c));
    }
  }
  return out;
}

inline std::wstring ToWide(const QString& text) {
  std::wstring out;
  out.reserve(static_cast<std::size_t>(text.size()));
  for (qsizetype i = 0; i < text.size(); ++i) {
    const char16_t unit = text.at(i).unicode();
    if (QChar::isHighSurrogate(unit) && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
      out += static_cast<wchar_t>(QChar::surrogateToUcs4(unit, text.at(i + 1).unicode()));
      ++i;
    } else {
      out += static_cast<wchar_t>(unit);
    }
  }
  return out;
}

// A path's bytes on disk, and back: the only conversions for a name that crosses into or out of Qt as
// bytes (command line, hand-over, dropped addresses, folder listings). Any byte string survives both.
QByteArray FileNameBytes(const QString& path);
QString FileNameFromBytes(const QByteArray& bytes);

// A path Qt decoded itself (its file dialog, its folder model) lost the bytes that are not UTF-8: each
// became U+FFFD. When such a path names no file, the one name in its folder that decodes to it is
// looked up on disk; the path comes back unchanged when nothing or more than one name matches.
QString RecoverUndecodedName(const QString& path);

// Qt's own file classes take a path through the same lossy conversion, so paths that may hold such
// names are looked at and opened here, by their bytes.
bool IsFileOnDisk(const QString& path);
bool IsFolderOnDisk(const QString& path);
// Opens `path` for reading into `file` (which then owns the descriptor); false when it cannot.
class QFile;
bool OpenFileOnDisk(const QString& path, QFile& file);
