#pragma once
// The core's wide text and Qt's strings.

#include <QString>
#include <string>

inline QString ToQString(const std::wstring& text) { return QString::fromStdWString(text); }
inline std::wstring ToWide(const QString& text) { return text.toStdWString(); }
