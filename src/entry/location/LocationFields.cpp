#include "LocationFields.h"

#include <cmath>

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>

#include "AppSettings.h"
#include "CoordinateValidation.h"
#include "CsvExport.h"
#include "FieldInput.h"
#include "FieldPosition.h"
#include "KeyCodes.h"
#include "KeyPressFilter.h"
#include "LocationCheck.h"
#include "Messages.h"
#include "PickedCoordinate.h"
#include "PositionChoice.h"
#include "TextFunctions.h"

namespace {

// The radius the picker shows, when it is whole metres as typed here.
bool wholeMetres(const QString &text)
{
    return std::all_of(text.cbegin(), text.cend(), [](QChar c) { return isDigitKey(c); });
}

// Values of a file that no field could mean are left out.
constexpr double MaxAltitudeMetres = 100000;
constexpr double MaxErrorMetres = 1e7;

} // namespace

LocationFields::LocationFields(const Controls &controls, QString settingsDir, QWidget *dialogParent)
    : QObject(controls.reference)
    , c_(controls)
    , settingsDir_(std::move(settingsDir))
    , dialogParent_(dialogParent)
{
    // Each reference field shows an example of its system's notation.
    auto follow = [](QComboBox *combo, QLineEdit *edit, ReferenceSystem (*systemOf)(const QString &)) {
        const auto update = [edit, systemOf](const QString &text) {
            showNotation(edit, notationExample(systemOf(text)));
        };
        update(combo->currentText());
        QObject::connect(combo, &QComboBox::currentTextChanged, edit, update);
    };
    follow(c_.system, c_.reference, spatialReferenceSystem);
    follow(c_.gridSystem, c_.grid, ::gridSystem);

    // Coordinates as GPS units and web maps write them, typed or pasted.
    connect(c_.reference, &QLineEdit::textEdited, this, [this](const QString &text) {
        if (system().system != ReferenceSystem::LTLN)
            return;
        const QString written = ltlnAsTyped(text);
        if (written != text) {
            const int cursor = c_.reference->cursorPosition();
            c_.reference->setText(written);
            c_.reference->setCursorPosition(cursor);
        }
    });
}

bool LocationFields::checkReference()
{
    return report(::checkReference(system().system, c_.reference->text()), Messages::Kind::Error);
}

bool LocationFields::checkGrid()
{
    return report(::checkReference(gridSystem().system, c_.grid->text()), Messages::Kind::Error);
}

void LocationFields::referenceKeyPress(QChar &Key)
{
    if (system().system == ReferenceSystem::LTLN)
        Key = ltlnAsTyped(QString(Key)).at(0);
    fieldKey(c_.reference, Key, u"\b\r\x1b-/0123456789ENSW,;");
}

void LocationFields::gridKeyPress(QChar &Key)
{
    fieldKey(c_.grid, Key, u"\b\r\x1b/0123456789");
}

void LocationFields::radiusKeyPress(QChar &Key)
{
    if (Key == KeyCode::Enter) {
        Key = QChar();
        focusNextControl(c_.radius);
    } else if (!isDigitKey(Key) && Key != KeyCode::Backspace) {
        Key = QChar();
    }
}

void LocationFields::altitudeKeyPress(QChar &Key)
{
    fieldKey(c_.altitude, Key, u"\b\r\x1b-0123456789", [this] {
        const QString text = c_.altitude->text();
        return empty(text) || checkAltitude(text);
    });
}

bool LocationFields::checkAltitude(const QString &altitude)
{
    return report(IsHoeheOK(altitude), Messages::Kind::Warning);
}

bool LocationFields::fieldChecksPass()
{
    if (!c_.grid->text().isEmpty() && !checkGrid()) {
        c_.grid->setFocus(Qt::OtherFocusReason);
        return false;
    }
    const QString altitude = c_.altitude->text();
    if (!altitude.isEmpty() && !checkAltitude(altitude)) {
        c_.altitude->setFocus(Qt::OtherFocusReason);
        return false;
    }
    return true;
}

void LocationFields::read(ObservationRecord &record) const
{
    record.spatialReference = c_.reference->text();
    record.system = system();
    record.radius = c_.radius->text();
    record.gridReference = c_.grid->text();
    record.gridSystem = gridSystem();
    record.altitude = c_.altitude->text();
}

void LocationFields::show(const ObservationRecord &record)
{
    c_.radius->setText(record.radius);
    c_.reference->setText(record.spatialReference);
    c_.grid->setText(record.gridReference);
    c_.altitude->setText(record.altitude);
    setSystem(record.system);
    setGridSystem(record.gridSystem);
}

QWidget *LocationFields::controlOf(RecordField field) const
{
    switch (field) {
    case RecordField::SpatialReference:
        return c_.reference;
    case RecordField::ReferenceSystem:
        return c_.system;
    case RecordField::Radius:
        return c_.radius;
    case RecordField::GridReference:
        return c_.grid;
    case RecordField::Altitude:
        return c_.altitude;
    default:
        return nullptr;
    }
}

void LocationFields::comboKeyDown(int &Key, Qt::KeyboardModifiers Shift, QLineEdit *reference,
                                  const std::function<bool()> &check, const std::function<void()> &moveOn)
{
    const bool forward = (Key == Qt::Key_Tab || Key == Qt::Key_Return || Key == Qt::Key_Enter)
        && !(Shift & Qt::ShiftModifier);
    const bool backward = Key == Qt::Key_Backtab || (Key == Qt::Key_Tab && (Shift & Qt::ShiftModifier));
    if (forward) {
        Key = 0;
        if (reference->text().isEmpty() || check())
            moveOn();
        else
            reference->setFocus(Qt::OtherFocusReason);
    } else if (backward) {
        Key = 0;
        if (!reference->text().isEmpty())
            check();
        reference->setFocus(Qt::BacktabFocusReason);
    }
}

void LocationFields::systemKeyDown(int &Key, Qt::KeyboardModifiers Shift, const std::function<void()> &moveOn)
{
    comboKeyDown(
        Key, Shift, c_.reference, [this] { return checkReference(); }, moveOn);
}

void LocationFields::gridSystemKeyDown(int &Key, Qt::KeyboardModifiers Shift, const std::function<void()> &moveOn)
{
    comboKeyDown(
        Key, Shift, c_.grid, [this] { return checkGrid(); }, moveOn);
}

SystemChoice LocationFields::choiceOf(const QComboBox *combo, bool grid)
{
    const QString text = combo->currentText();
    if (combo->findText(text) < 0)
        return grid ? SystemChoice::gridTyped(text) : SystemChoice::spatialTyped(text);
    const QString code = CsvExport::systemCode(text);
    return grid ? SystemChoice::grid(code) : SystemChoice::spatial(code);
}

int LocationFields::itemOf(const QComboBox *combo, const QString &code)
{
    // Each code names one item of its combo box.
    for (int i = 0; i < combo->count(); ++i)
        if (CsvExport::systemCode(combo->itemText(i)) == code)
            return i;
    return -1;
}

void LocationFields::show(QComboBox *combo, const SystemChoice &choice)
{
    const QString text = choice.typed.isEmpty() ? QString() : choice.typed;
    const int index = text.isEmpty() ? itemOf(combo, choice.code) : combo->findText(text);
    if (index >= 0)
        combo->setCurrentIndex(index);
    else
        combo->setEditText(text.isEmpty() ? choice.code : text);
    combo->lineEdit()->setCursorPosition(0);
}

SystemChoice LocationFields::system() const
{
    return choiceOf(c_.system, false);
}

SystemChoice LocationFields::gridSystem() const
{
    return choiceOf(c_.gridSystem, true);
}

void LocationFields::setSystem(const SystemChoice &choice)
{
    show(c_.system, choice);
}

void LocationFields::setGridSystem(const SystemChoice &choice)
{
    show(c_.gridSystem, choice);
}

bool LocationFields::knowsSystem(const SystemChoice &choice) const
{
    return itemOf(c_.system, choice.code) >= 0;
}

bool LocationFields::knowsGridSystem(const SystemChoice &choice) const
{
    return itemOf(c_.gridSystem, choice.code) >= 0;
}

void LocationFields::selectSystem(ReferenceSystem system)
{
    for (int i = 0; i < c_.system->count(); ++i)
        if (spatialReferenceSystem(c_.system->itemText(i)) == system)
            c_.system->setCurrentIndex(i);
}

MapPickRequest LocationFields::mapRequest() const
{
    // The picker shows the cell in this form's grid system and the
    // coordinate in its Gauss-Krüger strip.
    const ReferenceSystem referenceSystem = system().system;
    const ReferenceSystem gridReferenceSystem = gridSystem().system;
    MapPickRequest request;
    request.grid = gridNotationOf(gridReferenceSystem);
    request.strip = gaussKruegerStrip(referenceSystem);
    // The map opens where the record is, with its uncertainty radius.
    setStartView(request, c_.reference->text(), referenceSystem, c_.grid->text(), gridReferenceSystem);
    request.radius = c_.radius->text();
    return request;
}

void LocationFields::takePick(const MapPickRequest &request, const MapPickResult &picked)
{
    // A radius changed in the picker, whole metres as typed here.
    if (picked.radius != c_.radius->text() && wholeMetres(picked.radius))
        c_.radius->setText(picked.radius);
    if (picked.cellAsReference && request.grid && !picked.gridReference.isEmpty()) {
        // The record is known to the cell: the cell is its spatial
        // reference, in the matching map-sheet system.
        selectSystem(*request.grid == MapGrid::Notation::QYX ? ReferenceSystem::QYX : ReferenceSystem::QQQ);
        c_.reference->setText(picked.gridReference);
        if (empty(c_.radius->text()))
            if (const auto half = MapGrid::halfDiagonalMetres(picked.gridReference, *request.grid))
                c_.radius->setText(QString::number(*half));
    } else if (picked.point) {
        c_.reference->setText(ltlnText(*picked.point));
        c_.system->setCurrentIndex(0);
        // A grid reference the user typed is never replaced; one that the
        // last pick filled in, unchanged since, follows the new point.
        const QString grid = c_.grid->text();
        const bool fromPick = !gridFromPick_.isEmpty() && grid == gridFromPick_;
        if (grid.isEmpty() || fromPick) {
            c_.grid->setText(picked.gridReference);
            gridFromPick_ = picked.gridReference;
        }
    }
}

void LocationFields::choosePositionFile(const std::function<void(const QDate &)> &offerDate)
{
    const QString folder = AppSettings::positionFolder(settingsDir_);
    const Messages::OpenDialog dialog{
        QStringLiteral("Position aus Datei"),
        !folder.isEmpty() && QFileInfo(folder).isDir() ? folder : QDir::homePath(),
        {QStringLiteral("GPS-Dateien und Fotos (*.gpx *.GPX *.jpg *.jpeg *.JPG *.JPEG *.heic *.heif "
                        "*.HEIC *.HEIF)"),
         QStringLiteral("GPX-Dateien (*.gpx *.GPX)"),
         QStringLiteral("Fotos (*.jpg *.jpeg *.JPG *.JPEG *.heic *.heif *.HEIC *.HEIF)"),
         QStringLiteral("Alle Dateien (*)")}};
    const QString path = messages().getOpenFileName(dialog);
    if (path.isEmpty())
        return;
    // A folder that cannot be kept costs only the next dialog's start.
    (void)AppSettings::writePositionFolder(settingsDir_, QFileInfo(path).absolutePath());
    const PositionRead read = readPositionFileWhileWaiting(path);
    if (!read) {
        messages().show(Messages::Kind::Warning, read.reason());
        return;
    }
    qsizetype chosen = 0;
    if (read->size() > 1) {
        TPositionChoice choice(*read, dialogParent_);
        choice.exec();
        chosen = choice.chosen();
        if (chosen < 0)
            return;
    }
    takePosition(read->at(chosen), offerDate);
}

void LocationFields::takePosition(const FieldPosition &position, const std::function<void(const QDate &)> &offerDate)
{
    // The coordinate as a map pick gives it; each value checked as if typed.
    const QString coordinate = ltlnText(position.point());
    if (!report(IsLTLNOk(coordinate), Messages::Kind::Error))
        return;
    const QString current = c_.reference->text();
    if (!empty(current) && current != coordinate) {
        const auto answer = messages().ask(
            QStringLiteral("Der Raumbezug \"%1\" wird durch die Position aus der Datei ersetzt:\n\r%2")
                .arg(current, coordinate),
            {QStringLiteral("&Ersetzen"), QStringLiteral("Abbrechen"), false});
        if (answer != Messages::Answer::Yes)
            return;
    }
    c_.reference->setText(coordinate);
    c_.system->setCurrentIndex(0);
    // Only empty fields are filled, and only from values the file holds.
    if (position.altitude && std::abs(*position.altitude) < MaxAltitudeMetres && empty(c_.altitude->text())) {
        const QString altitude = QString::number(qRound64(*position.altitude));
        if (checkAltitude(altitude))
            c_.altitude->setText(altitude);
    }
    const QDateTime local = position.localTime();
    if (local.isValid())
        offerDate(local.date());
    const std::optional<double> error = position.horizontalError;
    if (error && *error >= 0 && *error < MaxErrorMetres && empty(c_.radius->text()))
        c_.radius->setText(QString::number(qMax<qint64>(1, qint64(std::ceil(*error)))));
    c_.reference->setFocus(Qt::OtherFocusReason);
}
