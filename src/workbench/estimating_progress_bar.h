#pragma once
// A progress bar that prints how far it is and when it expects to finish. The estimate is computed only
// while painting (no timer); the text stays readable over both the filled and the empty part.

#include <QDateTime>
#include <QProgressBar>
#include <functional>

#include "workbench/progress_estimate.h"

class EstimatingProgressBar : public QProgressBar {
  Q_OBJECT
 public:
  using Clock = std::function<QDateTime()>;

  explicit EstimatingProgressBar(QWidget* parent = nullptr);

  void ResetEstimate();
  // Ranges are 16-bit as the jobs pass them; a new range starts the estimate afresh.
  void SetRange(int lower, int upper);
  // Moves the position into the range, as the jobs expect of a bar.
  void SetPosition(int position);
  virtual QString GetProgressText() const;

  // Tests drive the estimate with a clock of their own.
  void SetClock(Clock clock) { clock_ = std::move(clock); }
  const ProgressEstimate& Estimate() const { return estimate_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  ProgressEstimate estimate_;
  Clock clock_;
};
