/*
 * Enforces the limits from two sides: a key filter stops Return at the last line, and textChanged
 * trims what got in another way. A line here is a text block, so wrapping does not count; a limit
 * of 0 means none.
 */
#include "app/widgets/memo_limits.h"

#include <QEvent>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QSignalBlocker>
#include <QTextBlock>
#include <QTextCursor>

namespace velta::app {

namespace {

class TMemoLimit : public QObject {
 public:
  TMemoLimit(QPlainTextEdit* memo, int maxLines, int maxChars)
      : QObject(memo), memo_(memo), max_lines_(maxLines), max_chars_(maxChars) {
    memo->installEventFilter(this);
    connect(memo, &QPlainTextEdit::textChanged, this, [this] { Cut(); });
  }

  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() != QEvent::KeyPress) return false;
    const auto* k = static_cast<QKeyEvent*>(e);
    if ((k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) && max_lines_ > 0 &&
        memo_->document()->blockCount() >= max_lines_) {
      return true;
    }
    return false;
  }

 private:
  void Cut() {
    // Removing text emits textChanged again; the flag keeps that from re-entering Cut.
    if (cutting_) return;
    cutting_ = true;
    QTextDocument* doc = memo_->document();
    // With 4 lines allowed, block 3 (counted from 0) is the last one kept; the selection starts at
    // its end and so takes the following line break too.
    if (max_lines_ > 0 && doc->blockCount() > max_lines_) {
      // Everything from the end of the last allowed line goes.
      QTextCursor c(doc->findBlockByNumber(max_lines_ - 1));
      c.movePosition(QTextCursor::EndOfBlock);
      c.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
      c.removeSelectedText();
    }
    if (max_chars_ > 0 && memo_->toPlainText().size() > max_chars_) {
      QTextCursor c(doc);
      c.setPosition(max_chars_);
      c.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
      c.removeSelectedText();
    }
    cutting_ = false;
  }

  QPlainTextEdit* memo_;
  int max_lines_;
  int max_chars_;
  bool cutting_ = false;
};

}  // namespace

// The memo is the parent of the filter object and deletes it.
void LimitMemo(QPlainTextEdit* memo, int maxLines, int maxChars) { new TMemoLimit(memo, maxLines, maxChars); }

}  // namespace velta::app
