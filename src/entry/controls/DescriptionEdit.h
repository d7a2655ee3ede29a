#pragma once

#include <QPlainTextEdit>

// The description's memo. A text holding a "word" of thousands of characters
// without a break (a pasted hash, a line of garbage in a draft) is shown
// unwrapped: Qt's line breaking of such a word takes time that grows with its
// square (a minute for 1 MB), unwrapped it grows only with its length. The
// text itself is never changed.
class DescriptionEdit : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit DescriptionEdit(QWidget *parent = nullptr);

    // A run of this many characters without a blank is shown unwrapped.
    static constexpr qsizetype EndlessWord = 2000;

    // Shows text (a restored draft, a reopened record), its wrapping chosen first.
    void showText(const QString &text);

protected:
    void insertFromMimeData(const QMimeData *source) override;

private:
    void wrapFor(const QString &text);
};
