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
}

void LogPane::SetLogText(const QString& text) {
  setPlainText(WithoutCarriageReturns(text));
}

void LogPane::AppendLogLine(const QString& text, Colour colour) {
  const int before = document()->blockCount();
  QTextCursor cursor(document());
  cursor.movePosition(QTextCursor::End);
  QTextCharFormat format;
  format.setForeground(ColourFromColorref(colour));
  format.setFontWeight(QFont::Bold);
  cursor.insertText(WithoutCarriageReturns(text), format);
  const int added = document()->blockCount() - before;
  QScrollBar* bar = verticalScrollBar();
  bar->setValue(bar->value() + added * fontMetrics().lineSpacing());
}
