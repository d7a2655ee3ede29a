#include "Messages.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>

namespace {
Messages *installed = nullptr;
} // namespace

QString Messages::captionFor(Kind kind)
{
    switch (kind) {
    case Kind::Warning:
        return QStringLiteral("Warnung");
    case Kind::Error:
        return QStringLiteral("Fehler");
    case Kind::Information:
        return QStringLiteral("Informationen");
    case Kind::Confirmation:
        return QStringLiteral("Bestätigen");
    case Kind::InputCheck:
        return QStringLiteral("Eingabekontrolle");
    case Kind::AppMessage:
    case Kind::AppError:
        break;
    }
    return QGuiApplication::applicationDisplayName();
}

Messages &messages()
{
    static DesktopMessages desktop;
    return installed ? *installed : desktop;
}

QString chooseSavePath(const Messages::SaveDialog &dialog)
{
    QString path = messages().getSaveFileName(dialog);
    if (path.isEmpty()) {
        messages().show(Messages::Kind::Information, QStringLiteral("Speichern abgebrochen"));
        return QString();
    }
    if (QFileInfo(path).suffix().isEmpty() && !dialog.defaultSuffix.isEmpty())
        path += u'.' + dialog.defaultSuffix;
    path = QFileInfo(path).absoluteFilePath();
    if (!dialog.requiredSuffix.isEmpty()
        && QFileInfo(path).suffix().compare(dialog.requiredSuffix, Qt::CaseInsensitive) != 0) {
        messages().show(Messages::Kind::Warning, dialog.refusal.arg(QFileInfo(path).fileName()));
        return QString();
    }
    // Asked here rather than in the dialog, so that a name given without its
    // extension is asked about too.
    if (QFileInfo(path).exists() && !QFileInfo(path).isDir()) {
        const QString question = QStringLiteral("Die Datei \"%1\" existiert bereits.\n\rSoll sie ersetzt werden?")
                                     .arg(path);
        const auto answer = dialog.cautiousReplace
            ? messages().ask(question, {QStringLiteral("&Ersetzen"), QStringLiteral("Abbrechen"), false})
            : messages().show(Messages::Kind::Confirmation, question);
        if (answer != Messages::Answer::Yes) {
            messages().show(Messages::Kind::Information, QStringLiteral("Speichern abgebrochen"));
            return QString();
        }
    }
    return path;
}

void setMessages(Messages *m)
{
    installed = m;
}

namespace {

// Texts break their lines with "\n\r" as the program writes them.
void setTexts(QMessageBox &box, const QString &caption, const QString &text)
{
    box.setWindowTitle(caption);
    QString shown = text;
    shown.replace(QStringLiteral("\n\r"), QStringLiteral("\n"));
    box.setText(shown);
}

Messages::Answer askIn(QMessageBox &box, const Messages::Buttons &buttons)
{
    QPushButton *yes = box.addButton(buttons.yes, QMessageBox::YesRole);
    QPushButton *cancel = box.addButton(buttons.no, QMessageBox::RejectRole);
    box.setDefaultButton(buttons.yesIsDefault ? yes : cancel);
    box.setEscapeButton(cancel);
    box.exec();
    return box.clickedButton() == yes ? Messages::Answer::Yes : Messages::Answer::Cancel;
}

} // namespace

Messages::Answer DesktopMessages::show(Kind kind, const QString &caption, const QString &text)
{
    QMessageBox box;
    setTexts(box, caption, text);
    switch (kind) {
    case Kind::Warning:
    case Kind::InputCheck:
        box.setIcon(QMessageBox::Warning);
        break;
    case Kind::Error:
    case Kind::AppError:
        box.setIcon(QMessageBox::Critical);
        break;
    case Kind::Information:
        box.setIcon(QMessageBox::Information);
        break;
    case Kind::Confirmation:
        box.setIcon(QMessageBox::Question);
        break;
    case Kind::AppMessage:
        box.setIcon(QMessageBox::NoIcon);
        break;
    }
    if (kind == Kind::Confirmation)
        return askIn(box, Buttons());
    QPushButton *ok = box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
    box.setDefaultButton(ok);
    box.setEscapeButton(ok);
    box.exec();
    return Answer::Ok;
}

Messages::Answer DesktopMessages::ask(const QString &text, const Buttons &buttons)
{
    QMessageBox box;
    setTexts(box, captionFor(Kind::Confirmation), text);
    box.setIcon(QMessageBox::Question);
    return askIn(box, buttons);
}

QString DesktopMessages::getSaveFileName(const SaveDialog &dialog)
{
    QFileDialog fileDialog(QApplication::activeWindow(), dialog.title, dialog.directory);
    fileDialog.setAcceptMode(QFileDialog::AcceptSave);
    fileDialog.setFileMode(QFileDialog::AnyFile);
    // The form asks before it replaces a file, once the name is complete.
    fileDialog.setOption(QFileDialog::DontConfirmOverwrite, true);
    fileDialog.setNameFilter(dialog.filterName + QStringLiteral(" (") + dialog.filterPattern + u')');
    fileDialog.setDefaultSuffix(dialog.defaultSuffix);
    // The dialog reads a quoted part of the name in its field as a name of
    // its own ("Aufnahme "Nord"" would come back as "Nord"): a name with
    // double quotes is proposed with apostrophes, which it keeps as they are.
    QString proposed = dialog.fileName;
    proposed.replace(u'"', u'\'');
    fileDialog.selectFile(proposed);
    fileDialog.setSizeGripEnabled(true);
    if (fileDialog.exec() != QDialog::Accepted || fileDialog.selectedFiles().isEmpty())
        return QString();
    return fileDialog.selectedFiles().constFirst();
}

QString DesktopMessages::getOpenFileName(const OpenDialog &dialog)
{
    QFileDialog fileDialog(QApplication::activeWindow(), dialog.title, dialog.directory);
    fileDialog.setAcceptMode(QFileDialog::AcceptOpen);
    fileDialog.setFileMode(QFileDialog::ExistingFile);
    fileDialog.setNameFilters(dialog.filters);
    fileDialog.setSizeGripEnabled(true);
    if (fileDialog.exec() != QDialog::Accepted || fileDialog.selectedFiles().isEmpty())
        return QString();
    return fileDialog.selectedFiles().constFirst();
}
