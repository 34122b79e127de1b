#pragma once
// Turns an EMF picture into SVG in a separate converter process (Debian's emf2svg-conv), so that a
// hostile metafile can at worst cost a plain preview: the process runs asynchronously, is killed when it
// outlives its time limit or writes more than its output limit, and its crash stays its own.

#include <QByteArray>
#include <QObject>
#include <QProcess>
#include <QString>
#include <QTimer>

struct EmfConverterSettings {
  QString program = QStringLiteral("emf2svg-conv");
  int timeLimitMs = 5000;
  qint64 outputLimitBytes = 16 * 1024 * 1024;
};

// The settings every conversion starts with; tests put stand-in converters in place.
EmfConverterSettings& CurrentEmfConverterSettings();

// True when the file starts like an EMF: record type 1 (the header) and " EMF" at byte 40.
bool IsEmfFile(const QString& path);

// One conversion. It emits exactly one of Converted or Failed, always from the event loop, never from
// inside Start. Deleting it ends a conversion still running.
class EmfConversion : public QObject {
  Q_OBJECT
 public:
  explicit EmfConversion(QObject* parent = nullptr);
  ~EmfConversion() override;

  void Start(const QString& emfPath);

 signals:
  void Converted(const QByteArray& svg);
  void Failed();

 private:
  void ReadOutput();
  void Finish(bool ok);

  EmfConverterSettings settings_;
  QProcess process_;
  QTimer deadline_;
  QByteArray svg_;
  bool done_ = false;
};
