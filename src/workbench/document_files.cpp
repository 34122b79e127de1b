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
