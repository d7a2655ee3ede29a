#pragma once

#include <functional>
#include <optional>

#include <QObject>
#include <QString>

#include "MapPick.h"
#include "ObservationRecord.h"
#include "RecordCheck.h"

class QComboBox;
class QDate;
class QLineEdit;
class QWidget;
struct FieldPosition;

// Where the record was made: the spatial reference with its system, the
// uncertainty radius, the grid reference with its system and the altitude;
// what a map pick or a position from a GPS file or a photo puts into them.
class LocationFields : public QObject {
    Q_OBJECT
public:
    struct Controls {
        QLineEdit *reference;  // the spatial reference
        QComboBox *system;     // its system
        QLineEdit *radius;     // the uncertainty radius in metres
        QLineEdit *grid;       // the grid reference
        QComboBox *gridSystem; // its system
        QLineEdit *altitude;   // metres, one value or a range
    };
    LocationFields(const Controls &controls, QString settingsDir, QWidget *dialogParent);

    // The record's place as the fields hold it, and showing a record's.
    void read(ObservationRecord &record) const;
    void show(const ObservationRecord &record);
    // The control of a field of this part's; nullptr for the others.
    QWidget *controlOf(RecordField field) const;

    // The checks of the two references and of an altitude, each with its
    // own message.
    bool checkReference();
    bool checkGrid();
    bool checkAltitude(const QString &altitude);
    // What leaving the grid and altitude fields checks, for a save that comes
    // before they were left; the field at fault gets the focus.
    bool fieldChecksPass();
    // Keys typed into the references, the radius and the altitude, and
    // leaving the systems by keyboard.
    void referenceKeyPress(QChar &Key);
    void gridKeyPress(QChar &Key);
    void radiusKeyPress(QChar &Key);
    void altitudeKeyPress(QChar &Key);
    void systemKeyDown(int &Key, Qt::KeyboardModifiers Shift, const std::function<void()> &moveOn);
    void gridSystemKeyDown(int &Key, Qt::KeyboardModifiers Shift, const std::function<void()> &moveOn);

    // The systems as the combo boxes show them, and showing a record's.
    SystemChoice system() const;
    SystemChoice gridSystem() const;
    void setSystem(const SystemChoice &choice);
    void setGridSystem(const SystemChoice &choice);
    // Whether a combo box has an item for the system a file names.
    bool knowsSystem(const SystemChoice &choice) const;
    bool knowsGridSystem(const SystemChoice &choice) const;

    // What the map is asked to show, and what the user took on it.
    MapPickRequest mapRequest() const;
    void takePick(const MapPickRequest &request, const MapPickResult &picked);
    // The record in the form is another one now: a grid reference that a
    // pick filled in no longer follows the next pick.
    void forgetPick() { gridFromPick_.clear(); }

    // "Position aus Datei": asks for the file and, of several positions, for
    // one; then takes it. offerDate gets the position's day when the file
    // holds one.
    void choosePositionFile(const std::function<void(const QDate &)> &offerDate);
    void takePosition(const FieldPosition &position, const std::function<void(const QDate &)> &offerDate);

private:
    // Leaving a system combo by Tab or Enter checks its reference field.
    static void comboKeyDown(int &Key, Qt::KeyboardModifiers Shift, QLineEdit *reference,
                             const std::function<bool()> &check, const std::function<void()> &moveOn);
    static SystemChoice choiceOf(const QComboBox *combo, bool grid);
    static void show(QComboBox *combo, const SystemChoice &choice);
    static int itemOf(const QComboBox *combo, const QString &code);
    void selectSystem(ReferenceSystem system);

    Controls c_;
    QString settingsDir_;
    QWidget *dialogParent_;
    // The grid reference the last map pick put into the grid field.
    QString gridFromPick_;
};
