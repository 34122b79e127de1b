#include "workbench/estimating_progress_bar.h"

#include <QPainter>
#include <algorithm>

EstimatingProgressBar::EstimatingProgressBar(QWidget* parent)
    : QProgressBar(parent), clock_([] { return QDateTime::currentDateTime(); }) {
  setTextVisible(false);
  // The widget paints every pixel itself, so Qt need not clear it first; that and the backing store's
  // single blit keep the bar from flickering under quick position changes.
  setAttribute(Qt::WA_OpaquePaintEvent);
  QProgressBar::setRange(0, 0);
  ResetEstimate();
}

void EstimatingProgressBar::ResetEstimate() { estimate_.Reset(); }

void EstimatingProgressBar::SetRange(int lower, int upper) {
  ResetEstimate();
  QProgressBar::setRange(lower & 0xFFFF, upper & 0xFFFF);
  // The base repaints only when the range differs; the text of the last run must go either way.
  update();
}

void EstimatingProgressBar::SetPosition(int position) {
  setValue(std::clamp(position, minimum(), maximum()));
}

QString EstimatingProgressBar::GetProgressText() const { return estimate_.Text(); }

void EstimatingProgressBar::paintEvent(QPaintEvent*) {
  const double fraction = ProgressFraction(std::max(value(), 0), maximum());
  estimate_.Update(fraction, clock_());

  QPainter painter(this);
  const QRect all = rect();
  const QRect filled(0, 0, static_cast<int>(all.width() * std::min(fraction, 1.0)), all.height());
  painter.fillRect(all, palette().color(QPalette::Button));
  painter.fillRect(filled, palette().color(QPalette::Highlight));

  const QString text = GetProgressText();
  if (text.isEmpty()) return;
  // Two passes clipped at the bar's edge: the highlight's own text colour over the filled part, the
  // button text colour over the rest.
  const auto drawText = [&](const QRect& clip, QPalette::ColorRole role) {
    painter.save();
    painter.setClipRect(clip);
    painter.setPen(palette().color(role));
    painter.drawText(all, Qt::AlignCenter | Qt::TextSingleLine, text);
    painter.restore();
  };
  drawText(filled, QPalette::HighlightedText);
  drawText(QRect(filled.right() + 1, 0, all.width() - filled.width(), all.height()), QPalette::ButtonText);
}
