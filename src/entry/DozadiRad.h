#pragma once

#include <functional>
#include <optional>

#include <QDate>
#include <QMainWindow>
#include <QStringList>

#include "AppPaths.h"
#include "DraftKeeper.h"
#include "MapPick.h"
#include "Messages.h"
#include "ObservationRecord.h"
#include "RecordCheck.h"
#include "RecordDraft.h"
#include "TaxonLookup.h"

namespace Ui {
class TForm1;
}
struct FieldPosition;
class FormGeometry;
class LocationFields;
class QCloseEvent;
class QObject;
class RecordKeeper;
class TaxonEntry;
class TFormAbout;
class TStringGrid;

// The observation form: the main window with every field of one survey event
// and the taxon grid. It owns the two reference lists for the whole run and
// wires the parts that do the work: the taxa, the location fields, the
// record's life and the window's geometry. Its handlers pass each event on.
class TForm1 : public QMainWindow {
    Q_OBJECT
public:
    // appDir is the folder of the program (with or without a trailing
    // separator); the reference lists and the settings file lie beside it.
    explicit TForm1(const QString &appDir, QWidget *parent = nullptr);
    // The files where paths says.
    explicit TForm1(const AppPaths &paths, QWidget *parent = nullptr);
    ~TForm1() override;

    const AppPaths &paths() const { return paths_; }
    const QStringList &TaxList() const { return TaxList_; }
    const QStringList &QuarnelList() const { return QuarnelList_; }

    // True once FormCreate found a reference list missing: the program ends
    // as soon as its event loop starts.
    bool terminateRequested() const { return terminateRequested_; }

    // Opens the map picker: what the user took over, or nothing when the user
    // left without taking anything or the map may not open.
    using MapPicker = std::function<std::optional<MapPickResult>(const MapPickRequest &)>;
    void setMapPicker(MapPicker picker) { mapPicker_ = std::move(picker); }

    bool ReadIniUSR() const;

    // Today's date as the checks see it, read when a check runs.
    void setTodayProvider(std::function<QDate()> provider) { today_ = std::move(provider); }
    QDate today() const { return today_(); }

    // Keystroke filters and key handling of the event fields.
    void Edit2KeyPress(QObject *Sender, QChar &Key);
    void Edit3KeyPress(QObject *Sender, QChar &Key);
    void Edit4KeyPress(QObject *Sender, QChar &Key);
    void Edit4Exit(QObject *Sender);
    void Edit5KeyPress(QObject *Sender, QChar &Key);
    void Edit6KeyPress(QObject *Sender, QChar &Key);
    void Edit7KeyPress(QObject *Sender, QChar &Key);
    void ComboBox1KeyDown(QObject *Sender, int &Key, Qt::KeyboardModifiers Shift);
    void ComboBox2KeyDown(QObject *Sender, int &Key, Qt::KeyboardModifiers Shift);
    void ComboBox1Exit(QObject *Sender);
    void ComboBox2Exit(QObject *Sender);

    // Validators: each shows its own message and returns the verdict.
    bool ZeitraumOK(const QString &cZeitraumStr);
    QString ParseZeitraum(const QString &cZeitraumStr) const;
    bool IsLTLNOk(const QString &str);
    bool IsGKrOk(const QString &str, const QString &stripnr);
    bool IsMTBQQQOk(const QString &str);
    bool IsMTBQYXOk(const QString &str);
    bool IsSpRefOK();
    bool IsGridOK();
    bool IsHoeheOK(const QString &cHoehenstr);

    // Saving: the checks of the fields, the completeness check, then the export.
    bool fieldChecksPass();
    // After the completeness check: the spatial reference and the grid
    // reference name the same place, or the user saves all the same.
    bool locationsAgree();
    bool DatenVollstaendig();
    void BtnSpeichernClick(QObject *Sender);
    void MenuItemSaveClick(QObject *Sender);

    // Taxon input and grid.
    void Edit1KeyPress(QObject *Sender, QChar &Key);
    QStringList FindTaxa(const QString &sTaxkurz) const;
    void BtnSippeLoeschenClick(QObject *Sender);
    void BtnAlleSippenLoeschenClick(QObject *Sender);
    static void DeleteGridRow(int Row, TStringGrid *Grid);

    // Export of the record as a CSV file into the data folder.
    bool DatenSpeichern();
    // The record the controls hold, read once.
    ObservationRecord currentRecord() const;
    QString dataDir() const { return paths_.dataDir; }

    void CheckListBox1Enter(QObject *Sender);
    void BtnEndeClick(QObject *Sender);
    void MenuItemEndClick(QObject *Sender);
    void MenuItemUsageClick(QObject *Sender);
    void MenuItemAboutClick(QObject *Sender);
    void LMDButton1Click(QObject *Sender);
    // A position from a GPS file or a photo: the coordinate, and the
    // altitude, date and uncertainty radius where their fields are empty.
    void MenuItemPositionFileClick(QObject *Sender);
    void takePosition(const FieldPosition &position);
    // Forgets which taxa this season's records took, after a question.
    void MenuItemResetTaxonUseClick(QObject *Sender);

    // The season's records: the window that lists them, and the form emptied
    // for the next record of the same field day.
    void MenuItemRecordsClick(QObject *Sender);
    void MenuItemNewRecordClick(QObject *Sender);
    // The saved record as a Darwin Core Archive, and the dataset's settings.
    void MenuItemDarwinCoreClick(QObject *Sender);
    void MenuItemDarwinCoreDatasetClick(QObject *Sender);
    // The recording portal's address and numbers.
    void MenuItemPortalClick(QObject *Sender);
    // Puts the record saved in file path into the form, after a question when
    // the form holds one that is not saved. False when the form is unchanged.
    bool openRecord(const QString &path);
    // The file the record in the form was opened from; empty for a new one.
    const QString &reopenedFile() const;
    // The form differs from what was last saved, opened or emptied.
    bool recordUnsaved() const;

    static QString usageNotice();

    // The unsaved record kept in the draft folder, written at most
    // DraftDelayMs after each change and offered back at the next start.
    static constexpr int DraftDelayMs = DraftKeeper::DelayMs;
    QString draftPath() const;
    void writeDraft();
    // The controls read into one value, and one value written into them.
    RecordDraft captureDraft() const;
    void restoreDraft(const RecordDraft &draft);

protected:
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void FormCreate();
    void setupControls();
    void setupParts();
    void requestTerminate();
    QString searchedFolders() const;
    // Reads a reference list and says what is wrong with it; false when the
    // program cannot go on without it.
    bool loadList(const QString &fileName, const QString &what, QStringList &entries);
    void focusField(RecordField field);
    // Why the form cannot show a record of a file; empty when it can.
    QString cannotShow(const ObservationRecord &record) const;
    // The day of a position goes into the date field when it is empty.
    void offerDate(const QDate &day);

    Ui::TForm1 *m_ui;
    AppPaths paths_;
    QStringList TaxList_;
    QStringList QuarnelList_;
    PendingTaxonIndex taxonIndex_;
    bool terminateRequested_ = false;
    TFormAbout *aboutBox_ = nullptr;
    MapPicker mapPicker_;
    std::function<QDate()> today_ = [] { return QDate::currentDate(); };
    bool shown_ = false;
    FormGeometry *geometry_ = nullptr;
    TaxonEntry *taxa_ = nullptr;
    LocationFields *location_ = nullptr;
    RecordKeeper *record_ = nullptr;
};
