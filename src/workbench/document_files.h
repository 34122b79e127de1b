#pragma once
// Which files the window takes: every OpenDocument package (documents and templates), by extension.

#include <QString>
#include <QStringList>

// The file dialog's filters: the drawing filter first, as the window has always offered it, then one
// for every OpenDocument package.
QStringList SelectFilesNameFilters();

// The drop rule: a dropped path is taken when it contains an OpenDocument extension with its dot
// (".odg", ".odt", ...) anywhere, in the letter case written here.
bool IsDroppedDocumentPath(const QString& path);

// The one message for names that are already listed: each name (escaped) on a line of its own, the
// last one directly followed by "already exist in the list.", as the message for a single name reads.
// A long list shows its first names and how many more there are.
QString AlreadyListedText(const QStringList& paths);
