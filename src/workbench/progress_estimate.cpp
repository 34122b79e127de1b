/*
 * Extrapolates a finish time linearly from the share done and the time since the first positive
 * fraction, and formats it for display.
 */
#include "workbench/progress_estimate.h"

#include <QLocale>
#include <QRegularExpression>
#include <cmath>

double ProgressFraction(int position, int upper) {
  return upper == 0 ? 0.0 : static_cast<double>(position) / upper;
}

void ProgressEstimate::Reset() {
  fraction_ = 0;
  startTime_ = QDateTime();
  estimatedCompletion_ = QDateTime();
  remainingMs_ = 0;
  hasEstimate_ = false;
}

void ProgressEstimate::Update(double fraction, const QDateTime& now) {
  fraction_ = fraction;
  // The negated test also turns away NaN, which "fraction <= 0" would let through to the division.
  if (!(fraction > 0)) return;
  if (!startTime_.isValid()) startTime_ = now;
  const qint64 elapsedMs = startTime_.msecsTo(now);
  // With 30 s elapsed at 0.25 the total is 120 s, leaving 90 s. The first positive update has no
  // elapsed time, so it puts completion at the present moment.
  const auto totalMs = static_cast<qint64>(std::llround(elapsedMs / fraction));
  estimatedCompletion_ = startTime_.addMSecs(totalMs);
  remainingMs_ = totalMs - elapsedMs;
  hasEstimate_ = true;
}

QString ProgressEstimate::Text() const {
  if (!hasEstimate_) return {};
  return QString::asprintf("%.2f%% complete. Estimated completion: ", fraction_ * 100) +
         LocaleTimeOfDay(estimatedCompletion_.time());
}

QString LocaleTimeOfDay(const QTime& time) {
  // The long format is the one with seconds; its time-zone field belongs to a date, not a time of day.
  QString format = QLocale().timeFormat(QLocale::LongFormat);
  format.remove(QRegularExpression(QStringLiteral("\\s*\\bt+\\b")));
  return QLocale().toString(time, format.trimmed());
}
