// odrevo: the desktop window.

#include <cstdlib>

#include "app/html_message_box.h"
#include "app/odrevo_application.h"
#include "package/file_io.h"
#include "workbench/wide_qstring.h"

int main(int argc, char** argv) {
  IgnoreFileSizeLimitSignal();
  OdrevoApplication app(argc, argv);
  // The arguments as the file system's bytes: Qt's own list turns bytes that are not UTF-8 into U+FFFD,
  // after which such a file could be listed but never opened.
  QStringList arguments;
  for (int i = 1; i < argc; ++i) arguments.append(FileNameFromBytes(QByteArray(argv[i])));
  // Unattended runs (scripts, the test suite) answer every message with a fixed button and see its
  // text on stderr instead of waiting for a person.
  const QByteArray answer = qgetenv("ODREVO_ANSWER_MESSAGES");
  if (!answer.isEmpty()) {
    SetMessageBoxAnswerer([button = answer.toInt()](const QString& text, const QString& caption, int style) {
      std::fprintf(stderr, "odrevo: message (%s, %d): %s\n", caption.toUtf8().constData(), style, text.toUtf8().constData());
      return button;
    });
  }
  switch (app.StartUp(DocumentArguments(arguments))) {
    case StartOutcome::kRun: return app.exec();
    case StartOutcome::kHandedOver: return EXIT_SUCCESS;
    case StartOutcome::kRefused: break;
  }
  return EXIT_FAILURE;
}
