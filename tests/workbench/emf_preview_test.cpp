// EMF previews: a real metafile converted and shown, and converters that hang, crash, flood or talk
// nonsense leave the pane plain without stalling the window.

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include "window_support/window_test_support.h"
#include "workbench/emf_conversion.h"
#include "workbench/picture_box.h"
#include "workbench/wide_qstring.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
const QString kEmf = QStringLiteral(ODREVO_TEST_DATA_DIR "/picture.emf");

QString WriteScript(const QTemporaryDir& dir, const QString& name, const QByteArray& body) {
  const QString path = dir.filePath(name);
  QFile file(path);
  file.open(QIODevice::WriteOnly);
  file.write("#!/bin/sh\n" + body + "\n");
  file.close();
  file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  return path;
}
}  // namespace

class EmfPreviewTest : public QObject {
  Q_OBJECT
 private slots:
  void init() {
    defaults_ = CurrentEmfConverterSettings();
    pane_ = std::make_unique<PictureBox>();
    pane_->resize(300, 200);
  }
  void cleanup() {
    pane_.reset();
    CurrentEmfConverterSettings() = defaults_;
  }

  void metafileIsRecognisedByContent() {
    QVERIFY(IsEmfFile(kEmf));
    QVERIFY(!IsEmfFile(QStringLiteral(ODREVO_TEST_DATA_DIR "/shapes_text.odg")));
    QVERIFY(!IsEmfFile(QStringLiteral("/no/such/file.emf")));
  }

  void aRealMetafileIsShownStretched() {
    if (QStandardPaths::findExecutable(QStringLiteral("emf2svg-conv")).isEmpty()) QSKIP("emf2svg-conv is not installed");
    pane_->ShowPreview(kEmf, 6);
    QVERIFY(pane_->Converting());
    QVERIFY(WaitUntil([&] { return !pane_->Converting(); }, 20000));
    QVERIFY(pane_->HasPicture());
    // The metafile holds an amber rectangle with an ellipse on it; its middle is amber at any stretch.
    const QImage shown = pane_->grab().toImage();
    QCOMPARE(shown.pixelColor(150, 100), QColor(0xFF, 0xC0, 0x00));
  }

  // A per-file folder is named after the damaged file, so a name that is not UTF-8 reaches the preview
  // in the picture's path; the converter still gets the file.
  void aMetafileBelowANameThatIsNotUtf8IsShown() {
    if (QStandardPaths::findExecutable(QStringLiteral("emf2svg-conv")).isEmpty()) QSKIP("emf2svg-conv is not installed");
    QTemporaryDir dir;
    const QByteArray folder = QFile::encodeName(dir.path()) + "/bad\xff\xfename.odg0";
    QCOMPARE(::mkdir(folder.constData(), 0700), 0);
    QFile source(kEmf);
    QVERIFY(source.open(QIODevice::ReadOnly));
    const QByteArray bytes = source.readAll();
    const int fd = ::open((folder + "/picture.emf").constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    QVERIFY(fd >= 0);
    QCOMPARE(::write(fd, bytes.constData(), static_cast<std::size_t>(bytes.size())), static_cast<ssize_t>(bytes.size()));
    ::close(fd);
    pane_->ShowPreview(FileNameFromBytes(folder + "/picture.emf"), 6);
    QVERIFY(pane_->Converting());
    QVERIFY(WaitUntil([&] { return !pane_->Converting(); }, 20000));
    QVERIFY(pane_->HasPicture());
  }

  void hostileConvertersLeaveThePanePlain_data() {
    QTest::addColumn<QByteArray>("script");
    QTest::newRow("hangs") << QByteArray("exec sleep 600");
    QTest::newRow("crashes") << QByteArray("kill -SEGV $$");
    QTest::newRow("writes without end") << QByteArray("exec yes '<svg xmlns=\"http://www.w3.org/2000/svg\">'");
    QTest::newRow("writes no SVG") << QByteArray("echo 'not a picture'");
    QTest::newRow("fails") << QByteArray("exit 3");
  }
  void hostileConvertersLeaveThePanePlain() {
    QFETCH(QByteArray, script);
    QTemporaryDir dir;
    CurrentEmfConverterSettings().program = WriteScript(dir, QStringLiteral("converter"), script);
    CurrentEmfConverterSettings().timeLimitMs = 500;
    CurrentEmfConverterSettings().outputLimitBytes = 1 << 20;
    pane_->ShowPreview(kEmf, 6);
    QVERIFY(WaitUntil([&] { return !pane_->Converting(); }, 20000));
    QVERIFY(!pane_->HasPicture());
    QVERIFY(pane_->DecodeFailed());
  }

  void aMissingConverterLeavesThePanePlain() {
    CurrentEmfConverterSettings().program = QStringLiteral("/nonexistent/emf-converter");
    pane_->ShowPreview(kEmf, 6);
    QVERIFY(WaitUntil([&] { return !pane_->Converting(); }, 20000));
    QVERIFY(pane_->DecodeFailed());
  }

  // Clean-up of the working folder first empties the pane: that must end a conversion at once.
  void aNewPreviewEndsTheConversion() {
    QTemporaryDir dir;
    CurrentEmfConverterSettings().program = WriteScript(dir, QStringLiteral("converter"), "exec sleep 600");
    pane_->ShowPreview(kEmf, 6);
    QVERIFY(pane_->Converting());
    pane_->ShowPreview(QString(), 3);
    QVERIFY(!pane_->Converting());
    QCOMPARE(pane_->Message(), 3);
    QVERIFY(!pane_->DecodeFailed());
  }

 private:
  EmfConverterSettings defaults_;
  std::unique_ptr<PictureBox> pane_;
};

QTEST_MAIN(EmfPreviewTest)
#include "emf_preview_test.moc"
