/*
 * Derives both the dialog filters and the drop test from kOpenDocumentExtensions, so a new
 * extension reaches both, and words the notice about duplicates.
 */
#include "workbench/document_files.h"

#include "package/document_type.h"

QStringList SelectFilesNameFilters() {
  QStringList patterns;
  for (std::string_view extension : kOpenDocumentExtensions)
    patterns.append(QStringLiteral("*.") + QString::fromLatin1(extension.data(), static_cast<qsizetype>(extension.size())));
  return {QStringLiteral("Draw File (*.odg)"), QStringLiteral("OpenDocument files (%1)").arg(patterns.join(u' '))};
}

bool IsDroppedDocumentPath(const QString& path) {
  for (std::string_view extension : kOpenDocumentExtensions)
    if (path.contains(u'.' + QString::fromLatin1(extension.data(), static_cast<qsizetype>(extension.size()))))
      return true;
  return false;
}

QString AlreadyListedText(const QStringList& paths) {
  constexpr qsizetype kNamesShown = 20;
  QStringList lines;
  // The lines are joined with HTML breaks, so an unescaped ampersand or angle bracket in a path
  // would be read as mark-up. With 23 paths, 20 are shown and the next line reports 3 more.
  for (qsizetype i = 0; i < paths.size() && i < kNamesShown; ++i) lines.append(paths.at(i).toHtmlEscaped());
  if (paths.size() > kNamesShown) lines.append(QStringLiteral("and %1 more file(s) ").arg(paths.size() - kNamesShown));
  return lines.join(QStringLiteral("<br>")) + QStringLiteral("already exist in the list.");
}
