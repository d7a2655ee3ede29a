#include "FieldInput.h"

#include <QLineEdit>

#include "KeyCodes.h"
#include "KeyPressFilter.h"

namespace {

bool isOneOf(QChar c, const char16_t *allowed)
{
    for (; *allowed; ++allowed)
        if (c == *allowed)
            return true;
    return false;
}

} // namespace

bool isDigitKey(QChar c)
{
    return c >= u'0' && c <= u'9';
}

bool fieldKey(QLineEdit *edit, QChar &Key, const char16_t *allowed, const std::function<bool()> &enterAccepted)
{
    if (!isOneOf(Key, allowed)) {
        Key = QChar();
        return false;
    }
    if (Key == KeyCode::Escape) {
        edit->clear();
    } else if (Key == KeyCode::Enter && (!enterAccepted || enterAccepted())) {
        Key = QChar();
        focusNextControl(edit);
    }
    return true;
}

bool report(const Verdict &verdict, Messages::Kind kind)
{
    for (int i = 0; i < verdict.convertErrors; ++i)
        messages().show(Messages::Kind::AppMessage, QStringLiteral("Fehler: EConvertError"));
    if (!verdict.ok)
        messages().show(kind, verdict.message);
    return verdict.ok;
}

void showNotation(QLineEdit *edit, const QString &notation, const QString &example)
{
    edit->setPlaceholderText(example.isEmpty() ? notation : example);
    edit->setToolTip(notation);
}
