#include "workbench/emf_conversion.h"

#include <QFile>
#include <fcntl.h>
#include <unistd.h>
#include <QtEndian>

#include "workbench/wide_qstring.h"

EmfConverterSettings& CurrentEmfConverterSettings() {
  static EmfConverterSettings settings;
  return settings;
}

bool IsEmfFile(const QString& path) {
  QFile file;
  if (!OpenFileOnDisk(path, file)) return false;
  const QByteArray head = file.read(44);
  if (head.size() < 44) return false;
  return qFromLittleEndian<quint32>(head.constData()) == 1 && head.mid(40, 4) == QByteArrayLiteral(" EMF");
}

EmfConversion::EmfConversion(QObject* parent) : QObject(parent), settings_(CurrentEmfConverterSettings()) {
  process_.setProcessChannelMode(QProcess::SeparateChannels);
  process_.setStandardErrorFile(QProcess::nullDevice());
  process_.setStandardInputFile(QProcess::nullDevice());
  deadline_.setSingleShot(true);
  connect(&deadline_, &QTimer::timeout, this, [this] { Finish(false); });
  connect(&process_, &QProcess::readyReadStandardOutput, this, &EmfConversion::ReadOutput);
  connect(&process_, &QProcess::finished, this, [this](int code, QProcess::ExitStatus status) {
    ReadOutput();
    Finish(status == QProcess::NormalExit && code == 0 && !svg_.isEmpty());
  });
  connect(&process_, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
    if (error == QProcess::FailedToStart) Finish(false);
  });
}

EmfConversion::~EmfConversion() {
  done_ = true;
  if (process_.state() != QProcess::NotRunning) {
    process_.kill();
    process_.waitForFinished(1000);
  }
}

void EmfConversion::Start(const QString& emfPath) {
  deadline_.start(settings_.timeLimitMs);
  // A path whose bytes are not UTF-8 would reach the converter re-encoded by Qt, naming another file:
  // the converter gets the file itself instead, as a descriptor it inherits.
  QString input = emfPath;
  int inherited = -1;
  if (QFile::encodeName(emfPath) != FileNameBytes(emfPath)) {
    inherited = ::open(FileNameBytes(emfPath).constData(), O_RDONLY | O_NOCTTY);
    if (inherited < 0) {
      Finish(false);
      return;
    }
    input = QStringLiteral("/dev/fd/%1").arg(inherited);
  }
  // The converter writes to its standard output so that the output limit is ours to enforce, and the
  // path is one argument of a list, never a command line.
  process_.start(settings_.program, {QStringLiteral("-p"), QStringLiteral("-i"), input, QStringLiteral("-o"),
                                     QStringLiteral("/dev/stdout")});
  if (inherited >= 0) ::close(inherited);  // the converter has its own copy once started
}

void EmfConversion::ReadOutput() {
  if (done_) return;
  svg_ += process_.readAllStandardOutput();
  if (svg_.size() > settings_.outputLimitBytes) Finish(false);
}

void EmfConversion::Finish(bool ok) {
  if (done_) return;
  done_ = true;
  deadline_.stop();
  if (process_.state() != QProcess::NotRunning) process_.kill();
  // Queued, so that a failure while starting still reaches the caller after Start has returned.
  QMetaObject::invokeMethod(this, [this, ok] {
    if (ok) emit Converted(svg_);
    else emit Failed();
  }, Qt::QueuedConnection);
}
