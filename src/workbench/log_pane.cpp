#include "workbench/log_pane.h"

#include <QScrollBar>
#include <QTextCursor>

QColor ColourFromColorref(Colour colour) {
  return QColor(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF);
}

namespace {
// Job lines end in CR LF; the document keeps one paragraph break for each.
QString WithoutCarriageReturns(QString text) {
  return text.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
}
}  // namespace

LogPane::LogPane(QWidget* parent) : QTextEdit(parent) {
  setReadOnly(true);
  setUndoRedoEnabled(false);
  setLineWrapMode(QTextEdit::NoWrap);
  setAcceptRichText(false);
  QFont bold = font();
  bold.setBold(true);
  setFont(bold);
  // The document's layout may grow the scroll range after an append has returned; a view that was at
  // the end stays there through every such growth.
  QScrollBar* bar = verticalScrollBar();
  connect(bar, &QScrollBar::rangeChanged, this, [this](int, int maximum) { KeepEndInView(maximum); });
  connect(bar, &QScrollBar::valueChanged, this, [this, bar](int value) {
    if (bar->maximum() == lastMaximum_) followEnd_ = value >= bar->maximum();
  });
}

bool LogPane::ShowsEnd() const { return verticalScrollBar()->value() >= verticalScrollBar()->maximum(); }

void LogPane::KeepEndInView(int maximum) {
  QScrollBar* bar = verticalScrollBar();
  lastMaximum_ = maximum;
  if (followEnd_) bar->setValue(maximum);
}

void LogPane::SetLogText(const QString& text) {
  setPlainText(WithoutCarriageReturns(text));
}

void LogPane::AppendLogLine(const QString& text, Colour colour) {
  QScrollBar* bar = verticalScrollBar();
  followEnd_ = bar->value() >= bar->maximum();
  const int before = document()->blockCount();
  QTextCursor cursor(document());
  cursor.movePosition(QTextCursor::End);
  QTextCharFormat format;
  format.setForeground(ColourFromColorref(colour));
  format.setFontWeight(QFont::Bold);
  cursor.insertText(WithoutCarriageReturns(text), format);
  if (followEnd_) {
    bar->setValue(bar->maximum());
    return;
  }
  const int added = document()->blockCount() - before;
  bar->setValue(bar->value() + added * fontMetrics().lineSpacing());
}
