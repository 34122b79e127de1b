#pragma once
// The arithmetic behind a progress bar's estimate, apart from any widget so that it can be checked with a
// clock of the test's choosing. The clock starts at the first update that sees a positive fraction, so the
// time spent before anything was done does not stretch the estimate.

#include <QDateTime>
#include <QString>
#include <cstdint>

// Completed share of a bar: the position over the upper bound. The lower bound is deliberately not
// subtracted; an upper bound of 0 gives 0.
double ProgressFraction(int position, int upper);

class ProgressEstimate {
 public:
  // Back to the fresh state: no start time, no estimate.
  void Reset();
  // Recomputes the estimate for `fraction` at `now`; a fraction that is not positive changes nothing.
  void Update(double fraction, const QDateTime& now);

  bool HasEstimate() const { return hasEstimate_; }
  double Fraction() const { return fraction_; }
  QDateTime EstimatedCompletion() const { return estimatedCompletion_; }
  // Milliseconds still needed at the last update.
  qint64 RemainingMs() const { return remainingMs_; }

  // "%.2f%% complete. Estimated completion: %s" with the time of day in the locale's format, or an empty
  // text while there is no estimate.
  QString Text() const;

 private:
  double fraction_ = 0;
  QDateTime startTime_;
  QDateTime estimatedCompletion_;
  qint64 remainingMs_ = 0;
  bool hasEstimate_ = false;
};

// The locale's time of day with seconds and without date or time zone.
QString LocaleTimeOfDay(const QTime& time);
