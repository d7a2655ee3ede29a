#include "DescriptionEdit.h"

#include <QMimeData>

namespace {

bool holdsEndlessWord(QStringView text)
{
    qsizetype run = 0;
    for (const QChar c : text) {
        run = c.isSpace() ? 0 : run + 1;
        if (run >= DescriptionEdit::EndlessWord)
            return true;
    }
    return false;
}

} // namespace

DescriptionEdit::DescriptionEdit(QWidget *parent)
    : QPlainTextEdit(parent)
{
    // Typing or deleting may make or end such a word; the layout then follows.
    connect(this, &QPlainTextEdit::textChanged, this, [this] { wrapFor(toPlainText()); });
}

void DescriptionEdit::showText(const QString &text)
{
    wrapFor(text);
    setPlainText(text);
}

void DescriptionEdit::insertFromMimeData(const QMimeData *source)
{
    // Decided before the paste: the layout happens while it is inserted.
    if (source && source->hasText() && holdsEndlessWord(source->text()))
        wrapFor(source->text());
    QPlainTextEdit::insertFromMimeData(source);
}

void DescriptionEdit::wrapFor(const QString &text)
{
    const LineWrapMode mode = holdsEndlessWord(text) ? NoWrap : WidgetWidth;
    if (lineWrapMode() == mode)
        return;
    // Such a text is also laid out without kerning where no script needs
    // shaping: a third of the time.
    QFont shown = font();
    shown.setStyleStrategy(mode == NoWrap ? QFont::PreferNoShaping : QFont::PreferDefault);
    setFont(shown);
    setLineWrapMode(mode);
}
