/*
 * Main entry window for an observation record. It builds the form's controls, hands taxon input
 * and the grid to TaxonEntry, the six location controls to LocationFields and the record's drafts,
 * saving and opening to RecordKeeper, and itself handles only date, locality, sample type,
 * observers and description. The constructor's order matters: controls are set up, the parts are
 * made, FormCreate loads the taxon and observer lists, and only then is the keeper started and
 * every edit wired to its changed(). RecordKeeper reaches the form only through the callbacks set
 * in setupParts, which copy the fields into a RecordDraft and back. Most buttons and menu items
 * only pass on to one of the three parts.
 */
#include "DozadiRad.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QKeySequence>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QShortcut>
#include <QTimer>
#include <QToolButton>

#include "About.h"
#include "AppSettings.h"
#include "AppVersion.h"
#include "AtomicFile.h"
#include "CoordinateValidation.h"
#include "DateValidation.h"
#include "ErrorGuard.h"
#include "FieldInput.h"
#include "FieldPosition.h"
#include "FormFont.h"
#include "KeyCodes.h"
#include "KeyPressFilter.h"
#include "Messages.h"
#include "ObserverList.h"
#include "SingleLine.h"
#include "SvgIcon.h"
#include "TaxonUse.h"
#include "TextFile.h"
#include "TextFunctions.h"
#include "exchange/PortalSender.h"
#include "location/LocationFields.h"
#include "record/RecordKeeper.h"
#include "taxa/TaxonEntry.h"
#include "ui_DozadiRad.h"
#include "window/FormGeometry.h"

namespace {

// Background of every Panel1 child whose requiredField property is true; FormCreate paints the
// radius field white again when the settings do not require it.
const QColor RequiredColour(255, 255, 0);
// The client area below the menu as laid out.
const QSize FormSize(652, 528);
// After the form is shown: the folders are looked through for what killed
// writes left behind.
constexpr int LeftoversDelayMs = 1000;
// Room in the open list of a combo box beside its longest item.
constexpr int ComboListMargin = 24;
// Space between an item's icon and its text when the widest item of a combo list is measured.
constexpr int ComboIconGap = 4;

// Changes one entry of a copy of the palette and sets it back, so the widget's other colours stay
// as they were.
void setBaseColour(QWidget *widget, const QColor &colour)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Base, colour);
    // A combo box that cannot be edited paints its face in the button colour.
    if (qobject_cast<QComboBox *>(widget))
        palette.setColor(QPalette::Button, colour);
    widget->setPalette(palette);
}

// The four sample-type images, in image-list order.
QIcon sampleTypeImage(int index)
{
    // The index must lie from 0 to 3, the size of this table; it comes from the number after the
    // bar in each SampleTypes entry.
    static const char *const files[] = {"sample-area", "sample-single", "sample-short", "sample-point"};
    return svgIcon(QStringLiteral(":/entry/icons/%1.svg").arg(QLatin1String(files[index])));
}

} // namespace

// Builds the paths with AppPaths::portable from the program's folder and passes them on to the
// constructor below.
TForm1::TForm1(const QString &appDir, QWidget *parent)
    : TForm1(AppPaths::portable(appDir), parent)
{
}

TForm1::TForm1(const AppPaths &paths, QWidget *parent)
    : QMainWindow(parent)
    , m_ui(new Ui::TForm1)
    , paths_(paths)
{
    m_ui->setupUi(this);
    setupControls();
    setupParts();
    // FormCreate calls requestTerminate when a list cannot be loaded, which is why start learns
    // from terminateRequested_ whether the program is going on.
    FormCreate();
    record_->start(!terminateRequested_);
    // Every change of the record is written at most DraftDelayMs later.
    auto changed = [this] { record_->changed(); };
    // Connected only after start, so whatever start puts into the fields reaches changed() through
    // none of these connections.
    for (QLineEdit *edit : {m_ui->Edit1, m_ui->Edit2, m_ui->Edit3, m_ui->Edit4, m_ui->Edit5, m_ui->Edit6, m_ui->Edit7})
        connect(edit, &QLineEdit::textChanged, this, changed);
    for (QComboBox *combo : {m_ui->ComboBox1, m_ui->ComboBox2})
        connect(combo, &QComboBox::currentTextChanged, this, changed);
    connect(m_ui->LMDImageComboBox1, &QComboBox::currentIndexChanged, this, changed);
    connect(m_ui->Memo1, &QPlainTextEdit::textChanged, this, changed);
    connect(m_ui->CheckListBox1, &QListWidget::itemChanged, this, changed);
    // The grid's model reports added, removed and edited taxon rows, which covers changes made by
    // TaxonEntry as well as by typing in the grid.
    QAbstractItemModel *rows = m_ui->ArtenStrGr1->model();
    connect(rows, &QAbstractItemModel::rowsInserted, this, changed);
    connect(rows, &QAbstractItemModel::rowsRemoved, this, changed);
    connect(rows, &QAbstractItemModel::dataChanged, this, changed);
}

TForm1::~TForm1()
{
    // The generated Ui object is no QObject child of the window and is freed by hand.
    delete m_ui;
}

void TForm1::setupParts()
{
    // The saved size and place are fitted to the screen at the first show and stored again in
    // closeEvent.
    geometry_ = new FormGeometry(this, FormSize, paths_.settingsDir);
    // A larger window: the grid and the description grow, the buttons keep
    // their places at the right and bottom edges, the two taxon buttons stay
    // beside the top of the grid.
    using F = FormGeometry::Follow;
    geometry_->follow(m_ui->Panel1, F::GrowsWide | F::GrowsTall);
    geometry_->follow(m_ui->ArtenStrGr1, F::GrowsWide | F::GrowsTall);
    geometry_->follow(m_ui->Memo1, F::GrowsWide);
    geometry_->follow(m_ui->BtnSippeLoeschen, F::MovesRight);
    geometry_->follow(m_ui->BtnAlleSippenLoeschen, F::MovesRight);
    geometry_->follow(m_ui->BtnSpeichern, F::MovesRight | F::MovesDown);
    geometry_->follow(m_ui->BtnEnde, F::MovesRight | F::MovesDown);

    // Made before FormCreate, which later starts taxonIndex_ from TaxList_ and calls setupGrid on
    // it.
    taxa_ = new TaxonEntry({m_ui->Edit1, m_ui->ArtenStrGr1, m_ui->Panel1}, taxonIndex_, paths_.settingsDir, this);
    // The count label belongs to TaxonEntry, so it can only be made to follow once that part
    // exists.
    geometry_->follow(taxa_->countLabel(), F::MovesDown);

    // Reference, system, radius, grid, grid system and altitude, in the order the key handlers
    // below pass them to LocationFields.
    location_ = new LocationFields(
        {m_ui->Edit5, m_ui->ComboBox1, m_ui->Edit2, m_ui->Edit6, m_ui->ComboBox2, m_ui->Edit7}, paths_.settingsDir,
        this);

    // read and show copy the fields to and from a draft, focus moves to a field, fieldChecks runs
    // the leave-field checks, cannotShow names what an opened record holds that the form lacks,
    // and radiusRequired reads the setting.
    RecordKeeper::Form form;
    form.read = [this] { return captureDraft(); };
    form.show = [this](const RecordDraft &draft) { restoreDraft(draft); };
    form.focus = [this](RecordField field) { focusField(field); };
    form.fieldChecks = [this] { return fieldChecksPass(); };
    form.cannotShow = [this](const ObservationRecord &record) { return cannotShow(record); };
    form.radiusRequired = [this] { return ReadIniUSR(); };
    // QuarnelList_ is still empty at this point: FormCreate loads it only after setupParts
    // returns.
    record_ = new RecordKeeper(paths_, QuarnelList_, std::move(form), this);
    // After each save the saved record's taxa go to TaxonEntry; when the record is replaced, the
    // location fields drop their last map pick.
    connect(record_, &RecordKeeper::saved, taxa_, [this](const ObservationRecord &r) { taxa_->recordSaved(r.taxa); });
    connect(record_, &RecordKeeper::replaced, location_, &LocationFields::forgetPick);
}

void TForm1::setupControls()
{
    // Registers the icon resources before the svgIcon lookups below use them.
    Q_INIT_RESOURCE(icons);
    applyFormFont(this, 8);

    for (QWidget *w : m_ui->Panel1->findChildren<QWidget *>())
        if (w->property("requiredField").toBool())
            setBaseColour(w, RequiredColour);

    // Each item keeps "text|image" as stored; the combo shows the text.
    for (const char *item : SampleTypes) {
        const QString stored = QString::fromUtf8(item);
        // For an entry "X|2", image 2 is used, "X" is shown and the whole "X|2" is kept as item
        // data; a part after the bar that is no number gives image 0.
        const int image = stored.section(u'|', 1).toInt();
        m_ui->LMDImageComboBox1->addItem(sampleTypeImage(image), stored.section(u'|', 0, 0), stored);
    }
    // No sample type at the start: while the index is -1, captureDraft leaves the record's
    // sampleType empty.
    m_ui->LMDImageComboBox1->setCurrentIndex(-1);
    m_ui->LMDButton1->setIcon(svgIcon(QStringLiteral(":/entry/icons/map-pin.svg")));
    // Pasted text keeps no line break: the saved record stays one line a taxon.
    for (QLineEdit *edit : findChildren<QLineEdit *>())
        keepSingleLine(edit);
    // Editable combo boxes show the start of their text, like the other fields.
    for (QComboBox *combo : {m_ui->ComboBox1, m_ui->ComboBox2})
        combo->lineEdit()->setCursorPosition(0);

    // Every action has its key: Enter on a focused button, the menu's
    // mnemonics and these shortcuts, which take the buttons' paths.
    enterPressesButtons(this);
    m_ui->MenuItemSave->setShortcut(QKeySequence::Save);
    m_ui->MenuItemEnd->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    m_ui->MenuItemUsage->setShortcut(QKeySequence(Qt::Key_F1));
    m_ui->MenuItemPositionFile->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_G));
    m_ui->MenuItemRecords->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    m_ui->MenuItemNewRecord->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_N));
    // Window context: the shortcuts work from any widget of this window but not from dialogs it
    // opens.
    for (QAction *action : {m_ui->MenuItemSave, m_ui->MenuItemEnd, m_ui->MenuItemUsage, m_ui->MenuItemPositionFile,
                            m_ui->MenuItemRecords, m_ui->MenuItemNewRecord})
        action->setShortcutContext(Qt::WindowShortcut);

    showNotation(m_ui->Edit4, QStringLiteral("TT.MM.JJJJ, MM.JJJJ, JJJJ oder Zeitraum"), QStringLiteral("TT.MM.JJJJ"));
    showNotation(m_ui->Edit7, QStringLiteral("450 oder 300-450 (Meter)"), QStringLiteral("300-450"));
    showNotation(m_ui->Edit2, QStringLiteral("Meter"));
    showNotation(m_ui->Edit1, QStringLiteral("abgekürzter Name[.Status.Bemerkung.Anzahl]"));
    // The open list shows every item whole, and the chosen text is the
    // combo's tooltip, for the one that is wider than its field.
    for (QComboBox *combo : {m_ui->ComboBox1, m_ui->ComboBox2, m_ui->LMDImageComboBox1}) {
        // The widest item text plus the icon width and gap for items with an icon; a 150-pixel
        // text with a 16-pixel icon gives 170, and the list becomes at least 194 wide or the
        // combo's own width.
        int widest = 0;
        for (int i = 0; i < combo->count(); ++i)
            widest = qMax(widest,
                          combo->fontMetrics().horizontalAdvance(combo->itemText(i))
                              + (combo->itemIcon(i).isNull() ? 0 : combo->iconSize().width() + ComboIconGap));
        combo->view()->setMinimumWidth(qMax(combo->width(), widest + ComboListMargin));
        // Set once for the current text and again on every change of it.
        const auto tip = [combo](const QString &text) { combo->setToolTip(text); };
        tip(combo->currentText());
        QObject::connect(combo, &QComboBox::currentTextChanged, combo, tip);
    }

    connectHandler(m_ui->BtnEnde, &QPushButton::clicked, this, &TForm1::BtnEndeClick);
    connectHandler(m_ui->MenuItemEnd, &QAction::triggered, this, &TForm1::MenuItemEndClick);
    connectHandler(m_ui->MenuItemUsage, &QAction::triggered, this, &TForm1::MenuItemUsageClick);
    connectHandler(m_ui->LMDButton1, &QToolButton::clicked, this, &TForm1::LMDButton1Click);
    connectHandler(m_ui->MenuItemAbout, &QAction::triggered, this, &TForm1::MenuItemAboutClick);
    connectHandler(m_ui->BtnSippeLoeschen, &QPushButton::clicked, this, &TForm1::BtnSippeLoeschenClick);
    connectHandler(m_ui->BtnAlleSippenLoeschen, &QPushButton::clicked, this, &TForm1::BtnAlleSippenLoeschenClick);
    connectHandler(m_ui->BtnSpeichern, &QPushButton::clicked, this, &TForm1::BtnSpeichernClick);
    connectHandler(m_ui->MenuItemSave, &QAction::triggered, this, &TForm1::MenuItemSaveClick);
    connectHandler(m_ui->MenuItemPositionFile, &QAction::triggered, this, &TForm1::MenuItemPositionFileClick);
    connectHandler(m_ui->MenuItemResetTaxonUse, &QAction::triggered, this, &TForm1::MenuItemResetTaxonUseClick);
    connectHandler(m_ui->MenuItemRecords, &QAction::triggered, this, &TForm1::MenuItemRecordsClick);
    connectHandler(m_ui->MenuItemNewRecord, &QAction::triggered, this, &TForm1::MenuItemNewRecordClick);
    connectHandler(m_ui->MenuItemDarwinCore, &QAction::triggered, this, &TForm1::MenuItemDarwinCoreClick);
    connectHandler(m_ui->MenuItemDarwinCoreDataset, &QAction::triggered, this, &TForm1::MenuItemDarwinCoreDatasetClick);
    connectHandler(m_ui->MenuItemPortal, &QAction::triggered, this, &TForm1::MenuItemPortalClick);

    // The typed character reaches the handler by reference; a handler such as Edit3KeyPress clears
    // it to take the key.
    auto keyPress = [this](QWidget *control, void (TForm1::*handler)(QObject *, QChar &)) {
        new KeyPressFilter(control, [this, handler](QObject *sender, QChar &key) { (this->*handler)(sender, key); });
    };
    keyPress(m_ui->Edit1, &TForm1::Edit1KeyPress);
    keyPress(m_ui->Edit2, &TForm1::Edit2KeyPress);
    keyPress(m_ui->Edit3, &TForm1::Edit3KeyPress);
    keyPress(m_ui->Edit4, &TForm1::Edit4KeyPress);
    keyPress(m_ui->Edit5, &TForm1::Edit5KeyPress);
    keyPress(m_ui->Edit6, &TForm1::Edit6KeyPress);
    keyPress(m_ui->Edit7, &TForm1::Edit7KeyPress);
    // Only the second callback is set, so the date is checked when the field is left;
    // CheckListBox1 below sets only the first.
    new FocusFilter(m_ui->Edit4, {}, [this](QObject *sender) { Edit4Exit(sender); });

    auto keyDown = [this](QComboBox *combo, void (TForm1::*handler)(QObject *, int &, Qt::KeyboardModifiers)) {
        auto *filter = new KeyDownFilter(combo,
                                         [this, handler](QObject *sender, int &key, Qt::KeyboardModifiers shift) {
                                             (this->*handler)(sender, key, shift);
                                         });
        // An editable combo gets its typed keys in its line edit, so the filter watches that as
        // well as the combo.
        filter->watch(combo->lineEdit());
    };
    keyDown(m_ui->ComboBox1, &TForm1::ComboBox1KeyDown);
    keyDown(m_ui->ComboBox2, &TForm1::ComboBox2KeyDown);
    new FocusFilter(m_ui->ComboBox1, {}, [this](QObject *sender) { ComboBox1Exit(sender); });
    new FocusFilter(m_ui->ComboBox2, {}, [this](QObject *sender) { ComboBox2Exit(sender); });
    new FocusFilter(m_ui->CheckListBox1, [this](QObject *sender) { CheckListBox1Enter(sender); }, {});

    // Enter moves on from the observers (Space ticks) and from the closed
    // sample-type list, as from every other event field.
    auto enterMovesOn = [](QWidget *control) {
        new KeyDownFilter(control, [control](QObject *, int &key, Qt::KeyboardModifiers mods) {
            // Return or Enter with no modifier besides the keypad flag; Shift+Enter passes
            // through, and a zeroed key reaches the control no more.
            if ((key == Qt::Key_Return || key == Qt::Key_Enter) && !(mods & ~Qt::KeypadModifier)) {
                key = 0;
                focusNextControl(control);
            }
        });
    };
    enterMovesOn(m_ui->CheckListBox1);
    enterMovesOn(m_ui->LMDImageComboBox1);

    // The map from anywhere in the form.
    auto *mapKey = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_K), this);
    // Runs LMDButton1Click as a click on the map button would.
    connect(mapKey, &QShortcut::activated, m_ui->LMDButton1, &QToolButton::click);

    // The taxon grid by keyboard: Del deletes the current row, Ctrl+Z brings
    // back what was deleted last (the edits keep their own Ctrl+Z).
    new KeyDownFilter(m_ui->ArtenStrGr1, [this](QObject *, int &key, Qt::KeyboardModifiers mods) {
        // Only an unmodified Delete; zeroing the key keeps the grid from acting on it as well.
        if (key == Qt::Key_Delete && mods == Qt::NoModifier) {
            key = 0;
            guarded([this] { BtnSippeLoeschenClick(m_ui->ArtenStrGr1); });
        }
    });
    auto *undo = new QShortcut(QKeySequence::Undo, this);
    connect(undo, &QShortcut::activated, this, [this] { guarded([this] { taxa_->undoDelete(); }); });
}

void TForm1::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    // shown_ makes the fit happen at the first show only, so later shows keep whatever size and
    // place the window has then.
    if (!shown_) {
        shown_ = true;
        guarded([this] { geometry_->fitToScreen(); });
    }
}

void TForm1::FormCreate()
{
    // appVersionText() gives a reference, so the version text set here is what its other readers
    // get.
    appVersionText() = GetAppVersion();
    // What a killed write left behind is of no use to anyone; the folders
    // are looked through once the form is up, not before its first frame.
    QTimer::singleShot(
        LeftoversDelayMs, this, [settings = paths_.settingsDir, drafts = paths_.draftDir, data = dataDir()] {
            // The folders are copied into the lambda, and the timer is tied to the form, so it
            // fires no more once the form is gone.
            removeStaleTemporaries(
                settings, {QString::fromLatin1(AppSettings::FileName), QString::fromLatin1(TaxonUse::FileName)});
            removeStaleTemporaries(drafts, {QStringLiteral("Nembra-Entwurf*.json")});
            removeStaleTemporaries(data, {QStringLiteral("*.csv")});
        });

    // A failed taxon list ends the program, but loading still goes on, so a missing observer list
    // is reported in the same start; taxonIndex_ then starts from the cleared list.
    if (!loadList(QStringLiteral("TaxList.txt"), QStringLiteral("Artendatei"), TaxList_))
        requestTerminate();
    taxonIndex_.start(TaxList_);
    if (loadList(QStringLiteral("QuarnelList.txt"), QStringLiteral("Datei mit Liste der Beobachter"), QuarnelList_))
        ObserverList::fill(m_ui->CheckListBox1, QuarnelList_);
    else
        requestTerminate();

    // Radius not required: the radius field is painted white over any required colour set in
    // setupControls.
    if (!ReadIniUSR())
        setBaseColour(m_ui->Edit2, Qt::white);
    taxa_->setupGrid();
}

// True only when the file was read: entries are moved in and any warning is shown. Otherwise the
// message says whether the file is missing or unreadable, and entries are cleared.
bool TForm1::loadList(const QString &fileName, const QString &what, QStringList &entries)
{
    const QString path = paths_.listFile(fileName);
    ListFile list = readListFile(path);
    switch (list.outcome) {
    case ListFile::Outcome::Read:
        entries = std::move(list.entries);
        if (!list.warning.isEmpty())
            messages().show(Messages::Kind::Warning, list.warning);
        return true;
    case ListFile::Outcome::Missing:
        messages().show(Messages::Kind::Warning,
                        what + QStringLiteral(" nicht gefunden\n\rProgramm wird beendet") + searchedFolders());
        break;
    case ListFile::Outcome::Unreadable:
        // It is there: saying "not found" would send the user looking elsewhere.
        messages().show(Messages::Kind::Warning,
                        QStringLiteral("%1 \"%2\" kann nicht gelesen werden: %3\n\r"
                                       "Programm wird beendet")
                            .arg(what, path, list.error));
        break;
    }
    entries.clear();
    return false;
}

QString TForm1::searchedFolders() const
{
    // The installed program looks in more than one place; say where.
    if (!paths_.installed)
        return QString();
    // With two folders A and B this adds two blank lines and "Gesucht in: A, B" to the message.
    return QStringLiteral("\n\r\n\rGesucht in: ") + paths_.listDirs.join(QStringLiteral(", "));
}

RecordDraft TForm1::captureDraft() const
{
    RecordDraft draft;
    // Stamped at each call, so every draft read gets the time it was read.
    draft.saved = QDateTime::currentDateTime();
    draft.taxonInput = taxa_->input();
    ObservationRecord &record = draft.record;
    record.taxa = taxa_->taxa();
    location_->read(record);
    record.observers = ObserverList::ticked(m_ui->CheckListBox1);
    record.date = m_ui->Edit4->text();
    record.locality = m_ui->Edit3->text();
    // Index -1 means no type chosen, and sampleType stays empty.
    if (m_ui->LMDImageComboBox1->currentIndex() >= 0)
        record.sampleType = m_ui->LMDImageComboBox1->currentText();
    // The memo's lines end with CR LF, as in the files the program writes.
    record.description = m_ui->Memo1->toPlainText().replace(u'\n', QStringLiteral("\r\n"));
    return draft;
}

void TForm1::restoreDraft(const RecordDraft &draft)
{
    const ObservationRecord &record = draft.record;
    taxa_->setInput(draft.taxonInput);
    location_->show(record);
    m_ui->Edit3->setText(record.locality);
    m_ui->Edit4->setText(record.date);
    QString description = record.description;
    // Undoes the CR LF of captureDraft, so "a\r\nb" shows as two lines and is read back the same.
    m_ui->Memo1->showText(description.replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    // An empty type clears the choice; a type the list does not hold gives -1 as well, which
    // cannotShow reports before an opened record is shown.
    m_ui->LMDImageComboBox1->setCurrentIndex(
        record.sampleType.isEmpty() ? -1 : m_ui->LMDImageComboBox1->findText(record.sampleType));
    ObserverList::tick(m_ui->CheckListBox1, record.observers);
    taxa_->setTaxa(record.taxa);
}

ObservationRecord TForm1::currentRecord() const
{
    // Builds the whole draft, time stamp included, and keeps only its record.
    return captureDraft().record;
}

void TForm1::focusField(RecordField field)
{
    // Location fields are looked up first; the cases below replace that for the fields this form
    // and TaxonEntry hold.
    QWidget *widget = location_->controlOf(field);
    switch (field) {
    case RecordField::TaxonInput:
        widget = taxa_->inputControl();
        break;
    case RecordField::Locality:
        widget = m_ui->Edit3;
        break;
    case RecordField::Date:
        widget = m_ui->Edit4;
        break;
    case RecordField::Observers:
        widget = m_ui->CheckListBox1;
        // A current row is set so that Space, which ticks, has an item to act on.
        if (m_ui->CheckListBox1->count() > 0)
            m_ui->CheckListBox1->setCurrentRow(0);
        break;
    default:
        break;
    }
    widget->setFocus(Qt::OtherFocusReason);
}

// Empty when the form can show the record; otherwise a German message naming the first unknown
// system, grid system or sample type. An empty sample type is always allowed.
QString TForm1::cannotShow(const ObservationRecord &record) const
{
    if (!location_->knowsSystem(record.system))
        return QStringLiteral("Das Raumreferenzsystem \"%1\" ist nicht bekannt.").arg(record.system.code);
    if (!location_->knowsGridSystem(record.gridSystem))
        return QStringLiteral("Das Rastersystem \"%1\" ist nicht bekannt.").arg(record.gridSystem.code);
    if (!record.sampleType.isEmpty() && m_ui->LMDImageComboBox1->findText(record.sampleType) < 0)
        return QStringLiteral("Die Aufnahmemethode \"%1\" ist nicht bekannt.").arg(record.sampleType);
    return QString();
}

QString TForm1::draftPath() const
{
    return record_->draftPath();
}

void TForm1::writeDraft()
{
    record_->writeDraft();
}

void TForm1::requestTerminate()
{
    // Like a requested end of the application: the start runs to its end,
    // then the event loop quits before the user can work.
    terminateRequested_ = true;
    QTimer::singleShot(0, qApp, &QCoreApplication::quit);
}

bool TForm1::ReadIniUSR() const
{
    return AppSettings::uncertaintyRadiusRequired(paths_.settingsDir);
}

bool TForm1::ZeitraumOK(const QString &cZeitraumStr)
{
    // The free function checks against today(); report takes its result and the kind of message, a
    // warning for dates and an error for the coordinate checks below.
    return report(::ZeitraumOK(cZeitraumStr, today()), Messages::Kind::Warning);
}

QString TForm1::ParseZeitraum(const QString &cZeitraumStr) const
{
    return ::ParseZeitraum(cZeitraumStr, today());
}

bool TForm1::IsLTLNOk(const QString &str)
{
    return report(::IsLTLNOk(str), Messages::Kind::Error);
}

bool TForm1::IsGKrOk(const QString &str, const QString &stripnr)
{
    return report(::IsGKrOk(str, stripnr), Messages::Kind::Error);
}

bool TForm1::IsMTBQQQOk(const QString &str)
{
    return report(::IsMTBQQQOk(str), Messages::Kind::Error);
}

bool TForm1::IsMTBQYXOk(const QString &str)
{
    return report(::IsMTBQYXOk(str), Messages::Kind::Error);
}

bool TForm1::IsSpRefOK()
{
    return location_->checkReference();
}

bool TForm1::IsGridOK()
{
    return location_->checkGrid();
}

bool TForm1::IsHoeheOK(const QString &cHoehenstr)
{
    return location_->checkAltitude(cHoehenstr);
}

void TForm1::Edit2KeyPress(QObject *, QChar &Key)
{
    location_->radiusKeyPress(Key);
}

void TForm1::Edit3KeyPress(QObject *, QChar &Key)
{
    // Return moves on to the next control, and the cleared key reaches the locality field no more.
    if (Key == KeyCode::Enter) {
        Key = QChar();
        focusNextControl(m_ui->Edit3);
    }
}

void TForm1::Edit4KeyPress(QObject *, QChar &Key)
{
    // The listed characters are backspace, Return, Escape, minus, dot, slash and the digits. The
    // lambda passes an empty field, rewrites a valid period to its parsed form and gives false for
    // an invalid one.
    fieldKey(m_ui->Edit4, Key, u"\b\r\x1b-./0123456789", [this] {
        const QString text = m_ui->Edit4->text();
        if (empty(text))
            return true;
        if (!ZeitraumOK(text))
            return false;
        m_ui->Edit4->setText(ParseZeitraum(text));
        return true;
    });
}

void TForm1::Edit4Exit(QObject *)
{
    const QString text = m_ui->Edit4->text();
    if (empty(text))
        return;
    // A valid period is written back in its parsed form; an invalid one brings the focus back to
    // the date field.
    if (ZeitraumOK(text))
        m_ui->Edit4->setText(ParseZeitraum(text));
    else
        // Back once the focus has arrived where it was going.
        QTimer::singleShot(0, m_ui->Edit4, [edit = m_ui->Edit4] { edit->setFocus(Qt::OtherFocusReason); });
}

void TForm1::Edit5KeyPress(QObject *, QChar &Key)
{
    location_->referenceKeyPress(Key);
}

void TForm1::Edit6KeyPress(QObject *, QChar &Key)
{
    location_->gridKeyPress(Key);
}

void TForm1::Edit7KeyPress(QObject *, QChar &Key)
{
    location_->altitudeKeyPress(Key);
}

void TForm1::ComboBox1KeyDown(QObject *, int &Key, Qt::KeyboardModifiers Shift)
{
    // The callback given moves the focus straight to the radius control, with the reason a Tab
    // would give.
    location_->systemKeyDown(Key, Shift,
                             [this] { location_->controlOf(RecordField::Radius)->setFocus(Qt::TabFocusReason); });
}

void TForm1::ComboBox2KeyDown(QObject *, int &Key, Qt::KeyboardModifiers Shift)
{
    location_->gridSystemKeyDown(Key, Shift, [this] { focusNextControl(m_ui->ComboBox2); });
}

void TForm1::ComboBox1Exit(QObject *)
{
    // Leaving the combo with the mouse checks nothing; the keys above check.
}

void TForm1::ComboBox2Exit(QObject *)
{
}

bool TForm1::DatenVollstaendig()
{
    return record_->complete();
}

// The date is checked before the location fields; an invalid date returns false at once with the
// focus on the date field.
bool TForm1::fieldChecksPass()
{
    // The checks that leaving each field runs, for a save that comes before
    // the field was left (the menu, a shortcut, a click).
    const QString date = m_ui->Edit4->text();
    if (!empty(date)) {
        if (!ZeitraumOK(date)) {
            focusField(RecordField::Date);
            return false;
        }
        // The parsed form is written back first, so the draft read after a passed check holds it.
        m_ui->Edit4->setText(ParseZeitraum(date));
    }
    return location_->fieldChecksPass();
}

bool TForm1::locationsAgree()
{
    return record_->locationsAgree();
}

void TForm1::BtnSpeichernClick(QObject *)
{
    record_->save();
}

void TForm1::MenuItemSaveClick(QObject *)
{
    // The menu clicks the button, so both ways end in BtnSpeichernClick; MenuItemEndClick does the
    // same with BtnEnde.
    m_ui->BtnSpeichern->click();
}

void TForm1::Edit1KeyPress(QObject *, QChar &Key)
{
    taxa_->keyPress(Key);
}

QStringList TForm1::FindTaxa(const QString &sTaxkurz) const
{
    return taxa_->findTaxa(sTaxkurz);
}

void TForm1::DeleteGridRow(int Row, TStringGrid *Grid)
{
    TaxonEntry::deleteGridRow(Row, Grid);
}

void TForm1::BtnSippeLoeschenClick(QObject *)
{
    taxa_->deleteCurrent();
}

void TForm1::BtnAlleSippenLoeschenClick(QObject *)
{
    taxa_->deleteAll();
}

bool TForm1::DatenSpeichern()
{
    return record_->write();
}

void TForm1::CheckListBox1Enter(QObject *)
{
    if (m_ui->CheckListBox1->count() > 0)
        m_ui->CheckListBox1->setCurrentRow(0);
}

void TForm1::BtnEndeClick(QObject *)
{
    const auto answer = messages().show(
        Messages::Kind::Confirmation,
        QStringLiteral("Sie möchten das Programm beenden? \n\rHaben Sie Ihre Daten gespeichert?\n\r"
                       "Wenn nicht, klicken Sie auf \"Abbrechen\" und speichern Sie zuerst!"));
    // Only Yes closes the window, which then runs closeEvent like any other close.
    if (answer == Messages::Answer::Yes)
        close();
}

void TForm1::MenuItemEndClick(QObject *)
{
    m_ui->BtnEnde->click();
}

void TForm1::MenuItemUsageClick(QObject *)
{
    messages().show(Messages::Kind::Information, usageNotice());
}

void TForm1::MenuItemAboutClick(QObject *)
{
    // Made at its first showing: nobody waits for it at the start.
    if (!aboutBox_)
        aboutBox_ = new TFormAbout(this);
    aboutBox_->exec();
}

void TForm1::LMDButton1Click(QObject *)
{
    // Without a map picker, or when the pick is cancelled, nothing is taken; the focus goes to the
    // spatial reference either way.
    if (mapPicker_) {
        const MapPickRequest request = location_->mapRequest();
        if (const std::optional<MapPickResult> picked = mapPicker_(request))
            location_->takePick(request, *picked);
    }
    focusField(RecordField::SpatialReference);
}

void TForm1::MenuItemPositionFileClick(QObject *)
{
    // A position file may bring a day, which offerDate writes into an empty date field.
    location_->choosePositionFile([this](const QDate &day) { offerDate(day); });
}

void TForm1::takePosition(const FieldPosition &position)
{
    location_->takePosition(position, [this](const QDate &day) { offerDate(day); });
}

void TForm1::offerDate(const QDate &day)
{
    // A date the user already typed is never replaced; the day goes through the same check and
    // parsing as a typed date, written as two-digit day and month and four-digit year.
    if (!empty(m_ui->Edit4->text()))
        return;
    const QString date = day.toString(QStringLiteral("dd.MM.yyyy"));
    if (ZeitraumOK(date))
        m_ui->Edit4->setText(ParseZeitraum(date));
}

void TForm1::MenuItemResetTaxonUseClick(QObject *)
{
    taxa_->resetUse();
}

void TForm1::MenuItemRecordsClick(QObject *)
{
    record_->showRecords();
}

bool TForm1::openRecord(const QString &path)
{
    return record_->open(path);
}

void TForm1::MenuItemNewRecordClick(QObject *)
{
    record_->next();
}

void TForm1::MenuItemDarwinCoreClick(QObject *)
{
    record_->exportDarwinCore();
}

void TForm1::MenuItemDarwinCoreDatasetClick(QObject *)
{
    record_->editDarwinCoreDataset();
}

// The sender is made and set up at once and its result is discarded.
void TForm1::MenuItemPortalClick(QObject *)
{
    (void)PortalSender(paths_.settingsDir, this).setUp();
}

const QString &TForm1::reopenedFile() const
{
    return record_->reopenedFile();
}

bool TForm1::recordUnsaved() const
{
    return record_->unsaved();
}

void TForm1::closeEvent(QCloseEvent *event)
{
    // Closing the window ends the program at once, without a question; the
    // record typed so far is kept for the next start, and the window's size
    // and place for the next opening.
    geometry_->store();
    // The keeper may still refuse; the geometry was stored already, so even a refused close keeps
    // the window's size and place.
    if (!record_->mayClose()) {
        event->ignore();
        return;
    }
    event->accept();
}

QString TForm1::usageNotice()
{
    // Each line ends in "\n\r", like the program's other messages.
    return QStringLiteral("NUTZUNGSVEREINBARUNG\n\r"
                          "\n\r"
                          "Nembra ist kostenlos. Das Programm darf frei kopiert und weitergegeben\n\r"
                          "sowie auch für kommerzielle Zwecke eingesetzt werden.\n\r"
                          "Ein kommerzieller Vertrieb ist ohne Rücksprache nicht gestattet;\n\r"
                          "ausgenommen ist die Veröffentlichung in Zeitschriften und auf\n\r"
                          "Shareware- oder Freeware-Datenträgern.\n\r"
                          "\n\r"
                          "HAFTUNGSHINWEIS\n\r"
                          "\n\r"
                          "Jede Version des Programms wird vor ihrer Veröffentlichung sorgfältig\n\r"
                          "getestet. Trotzdem kann nicht ausgeschlossen werden, dass Daten\n\r"
                          "fehlerhaft gespeichert werden oder andere Fehlfunktionen auftreten.\n\r"
                          "Für verlorene oder beschädigte Daten und für andere Fehlfunktionen\n\r"
                          "wird keine Haftung übernommen.\n\r"
                          "\n\r"
                          "Prüfen Sie gespeicherte Dateien daher vor dem Import in die\n\r"
                          "Quarnel 6 Software.");
}
