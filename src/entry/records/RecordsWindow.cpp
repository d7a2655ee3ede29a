#include "RecordsWindow.h"

#include <algorithm>

#include <QHeaderView>
#include <QKeyEvent>
#include <QShortcut>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>

#include "AtomicFile.h"
#include "ErrorGuard.h"
#include "FormFont.h"
#include "KeyPressFilter.h"
#include "Messages.h"
#include "exchange/DarwinCoreExporter.h"
#include "exchange/PortalSender.h"
#include "ui_RecordsWindow.h"

namespace {

constexpr int SortRole = Qt::UserRole;
constexpr int EntryRole = Qt::UserRole + 1;

QStandardItem *cell(const QString &text, const QVariant &sortKey)
{
    auto *item = new QStandardItem(text);
    item->setData(sortKey, SortRole);
    item->setToolTip(text);
    return item;
}

} // namespace

TRecordsWindow::TRecordsWindow(RecordFolder::Catalog &catalog, const QString &dataDir, const QString &settingsDir,
                               QWidget *parent)
    : QDialog(parent)
    , m_ui(new Ui::TRecordsWindow)
    , catalog_(catalog)
    , dataDir_(dataDir)
    , settingsDir_(settingsDir)
    , model_(new QStandardItemModel(this))
    , rows_(new QSortFilterProxyModel(this))
{
    m_ui->setupUi(this);
    applyFormFont(this, 8);
    model_->setHorizontalHeaderLabels({QStringLiteral("Datum"), QStringLiteral("Fundort"), QStringLiteral("Raumbezug"),
                                       QStringLiteral("Raster"), QStringLiteral("Kartierer"), QStringLiteral("Sippen"),
                                       QStringLiteral("Gesendet"), QStringLiteral("Prüfung"), QStringLiteral("Datei")});
    rows_->setSourceModel(model_);
    rows_->setSortRole(SortRole);
    rows_->setFilterKeyColumn(-1);
    rows_->setFilterCaseSensitivity(Qt::CaseInsensitive);
    rows_->setSortCaseSensitivity(Qt::CaseInsensitive);
    QTableView *table = m_ui->TabelleAufnahmen;
    table->setModel(rows_);
    table->verticalHeader()->hide();
    table->verticalHeader()->setDefaultSectionSize(table->fontMetrics().height() + 6);
    table->horizontalHeader()->setStretchLastSection(true);
    table->sortByColumn(Date, Qt::DescendingOrder);
    fill();
    const int widths[] = {80, 190, 130, 110, 150, 50, 80, 80};
    for (int column = 0; column < FileName; ++column)
        table->setColumnWidth(column, widths[column]);

    // The keys that move in the table work from the search field too, which
    // keeps the focus, so typing goes on narrowing the rows.
    new KeyDownFilter(m_ui->EditSuchen, [table](QObject *, int &key, Qt::KeyboardModifiers mods) {
        if (key != Qt::Key_Up && key != Qt::Key_Down && key != Qt::Key_PageUp && key != Qt::Key_PageDown)
            return;
        QKeyEvent forwarded(QEvent::KeyPress, key, mods);
        QCoreApplication::sendEvent(table, &forwarded);
        key = 0;
    });
    connect(m_ui->EditSuchen, &QLineEdit::textChanged, this, [this](const QString &text) {
        rows_->setFilterFixedString(text);
        if (rows_->rowCount() > 0)
            markFirstRow();
        showCount();
    });
    connect(table, &QTableView::doubleClicked, this, [this] { guarded([this] { open(); }); });
    auto *del = new QShortcut(QKeySequence::Delete, table, nullptr, nullptr, Qt::WidgetShortcut);
    connect(del, &QShortcut::activated, this, [this] { guarded([this] { moveToTrash(); }); });
    connect(m_ui->BtnOeffnen, &QPushButton::clicked, this, [this] { guarded([this] { open(); }); });
    connect(m_ui->BtnZusammenfassen, &QPushButton::clicked, this, [this] { guarded([this] { combine(); }); });
    connect(m_ui->BtnSenden, &QPushButton::clicked, this, [this] { guarded([this] { sendToPortal(); }); });
    connect(m_ui->BtnPruefstatus, &QPushButton::clicked, this, [this] { guarded([this] { fetchReviews(); }); });
    connect(table->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] { showReview(); });
    connect(m_ui->BtnDarwinCore, &QPushButton::clicked, this, [this] { guarded([this] { exportDarwinCore(); }); });
    connect(m_ui->BtnLoeschen, &QPushButton::clicked, this, [this] { guarded([this] { moveToTrash(); }); });
    connect(m_ui->BtnSchliessen, &QPushButton::clicked, this, &QDialog::reject);
    m_ui->EditSuchen->setFocus(Qt::OtherFocusReason);
}

TRecordsWindow::~TRecordsWindow()
{
    delete m_ui;
}

void TRecordsWindow::fill()
{
    entries_ = catalog_.scan(dataDir_);
    const PortalSender::Column sent = PortalSender::column(settingsDir_);
    model_->removeRows(0, model_->rowCount());
    const QColor muted = palette().color(QPalette::Disabled, QPalette::Text);
    for (qsizetype i = 0; i < entries_.size(); ++i) {
        const RecordFolder::Entry &e = entries_[i];
        const RecordFile::SavedRecord &r = e.record;
        QList<QStandardItem *> row;
        if (e.isRecord()) {
            const QString grid = r.gridReference.isEmpty() ? QString()
                                                           : QStringLiteral("%1 (%2)").arg(r.gridReference, r.gridCode);
            row = {cell(r.date, e.dateKey),
                   cell(r.locality, r.locality),
                   cell(r.spatialReference, r.spatialReference),
                   cell(grid, grid),
                   cell(r.observers, r.observers),
                   cell(QString::number(e.taxa), e.taxa),
                   cell(sent.textOf(e), e.modified),
                   cell(sent.reviewText(e), sent.reviewText(e)),
                   cell(e.fileName, e.fileName)};
            if (const QString said = sent.reviewDetails(e); !said.isEmpty())
                row[Review]->setToolTip(said);
        } else {
            // In place of the fields: what the file is, or why it is none of ours.
            const QString date = e.kind == RecordFile::Read::Outcome::Combined ? r.date : QString();
            row = {cell(date, e.dateKey),
                   cell(e.note, e.note),
                   cell(QString(), QString()),
                   cell(QString(), QString()),
                   cell(QString(), QString()),
                   cell(e.kind == RecordFile::Read::Outcome::Combined ? QString::number(e.taxa) : QString(), e.taxa),
                   cell(QString(), QString()),
                   cell(QString(), QString()),
                   cell(e.fileName, e.fileName)};
            for (QStandardItem *item : row) {
                item->setForeground(muted);
                QFont font = item->font();
                font.setItalic(true);
                item->setFont(font);
            }
        }
        row[Taxa]->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        for (QStandardItem *item : row) {
            item->setData(int(i), EntryRole);
            item->setEditable(false);
        }
        model_->appendRow(row);
    }
    rows_->invalidate();
    if (rows_->rowCount() > 0)
        markFirstRow();
    showCount();
    showReview();
}

void TRecordsWindow::markFirstRow()
{
    // The first row is where Enter and the arrow keys start, but no choice:
    // with nothing selected, sending and exporting take every listed row.
    m_ui->TabelleAufnahmen->selectionModel()->clearSelection();
    m_ui->TabelleAufnahmen->selectionModel()->setCurrentIndex(rows_->index(0, 0), QItemSelectionModel::NoUpdate);
}

void TRecordsWindow::showCount()
{
    const int all = model_->rowCount(), shown = rows_->rowCount();
    const QString files = all == 1 ? QStringLiteral("Datei") : QStringLiteral("Dateien");
    m_ui->LabelAnzahl->setText(shown == all ? QStringLiteral("%1 %2").arg(all).arg(files)
                                            : QStringLiteral("%1 von %2 %3").arg(shown).arg(all).arg(files));
}

QList<RecordFolder::Entry> TRecordsWindow::selectedEntries() const
{
    QModelIndexList selected = m_ui->TabelleAufnahmen->selectionModel()->selectedRows();
    if (selected.isEmpty() && m_ui->TabelleAufnahmen->currentIndex().isValid())
        selected = {m_ui->TabelleAufnahmen->currentIndex()};
    std::sort(selected.begin(), selected.end(),
              [](const QModelIndex &a, const QModelIndex &b) { return a.row() < b.row(); });
    QList<RecordFolder::Entry> entries;
    for (const QModelIndex &index : std::as_const(selected))
        entries.append(entries_[index.data(EntryRole).toInt()]);
    return entries;
}

void TRecordsWindow::open()
{
    const QModelIndex current = m_ui->TabelleAufnahmen->currentIndex();
    if (!current.isValid())
        return;
    const RecordFolder::Entry &entry = entries_[current.data(EntryRole).toInt()];
    if (!entry.isRecord()) {
        messages().show(Messages::Kind::Warning,
                        QStringLiteral("Die Datei \"%1\" kann nicht geöffnet werden: %2").arg(entry.path, entry.note));
        return;
    }
    chosen_ = entry.path;
    accept();
}

void TRecordsWindow::combine()
{
    const QList<RecordFolder::Entry> chosen = selectedEntries();
    if (chosen.size() < 2) {
        messages().show(Messages::Kind::Information,
                        QStringLiteral("Bitte wählen Sie mindestens zwei Aufnahmen aus (Umschalt- oder "
                                       "Strg-Taste, Strg+A für alle)."));
        return;
    }
    const RecordFolder::Singles chosenSingles = RecordFolder::singlesOf(chosen);
    const QList<QByteArray> &files = chosenSingles.files;
    const QList<RecordFolder::Entry> &singles = chosenSingles.entries;
    const QStringList &leftOut = chosenSingles.leftOut;
    const QString notCombined = leftOut.isEmpty()
        ? QString()
        : QStringLiteral("\n\rNicht zusammengefasst, da keine einzelne Aufnahme: ")
            + leftOut.join(QStringLiteral("; "));
    if (files.size() < 2) {
        messages().show(Messages::Kind::Information,
                        QStringLiteral("Bitte wählen Sie mindestens zwei einzelne Aufnahmen aus.") + notCombined);
        return;
    }
    Messages::SaveDialog dialog;
    dialog.title = QStringLiteral("Daten speichern");
    dialog.directory = dataDir_;
    dialog.filterName = QStringLiteral("Komma getrennter Text");
    dialog.filterPattern = QStringLiteral("*.csv");
    dialog.defaultSuffix = QStringLiteral("csv");
    dialog.fileName = RecordFolder::combinedFileName(singles);
    const QString path = chooseSavePath(dialog);
    if (path.isEmpty())
        return;
    if (const Outcome<> written = writeFileAtomically(path, RecordFile::combine(files), Links::Refuse); !written)
        throw NembraError(QStringLiteral("Datei \"%1\" kann nicht erstellt werden. %2").arg(path, written.reason()));
    messages().show(Messages::Kind::Information,
                    QStringLiteral("%1 Aufnahmen zusammengefasst. Datei gespeichert: %2").arg(files.size()).arg(path)
                        + notCombined);
    fill();
}

void TRecordsWindow::exportDarwinCore()
{
    QModelIndexList rows = m_ui->TabelleAufnahmen->selectionModel()->selectedRows();
    if (rows.isEmpty())
        for (int row = 0; row < rows_->rowCount(); ++row)
            rows.append(rows_->index(row, 0));
    const QList<RecordFolder::Entry> chosen = currentEntries(rows);
    if (chosen.isEmpty())
        return;
    DarwinCoreExporter(settingsDir_, dataDir_, this).exportFiles(chosen);
}

QList<RecordFolder::Entry> TRecordsWindow::currentEntries(const QModelIndexList &chosenRows)
{
    QModelIndexList rows = chosenRows;
    std::sort(rows.begin(), rows.end(), [](const QModelIndex &a, const QModelIndex &b) { return a.row() < b.row(); });
    // Each file as it is now: the folder's catalogue reads a file changed
    // since the list was filled anew, and one gone is named as such.
    QHash<QString, RecordFolder::Entry> now;
    for (RecordFolder::Entry &entry : catalog_.scan(dataDir_))
        now.insert(entry.path, std::move(entry));
    QList<RecordFolder::Entry> chosen;
    for (const QModelIndex &index : std::as_const(rows)) {
        const RecordFolder::Entry &listed = entries_[index.data(EntryRole).toInt()];
        RecordFolder::Entry entry = now.value(listed.path);
        if (entry.path.isEmpty()) {
            entry = listed;
            entry.kind = RecordFile::Read::Outcome::Foreign;
            entry.note = QStringLiteral("Die Datei existiert nicht mehr.");
        }
        chosen.append(entry);
    }
    return chosen;
}

void TRecordsWindow::sendToPortal()
{
    QModelIndexList rows = m_ui->TabelleAufnahmen->selectionModel()->selectedRows();
    if (rows.isEmpty()) {
        // None selected: every listed record not sent, or changed since.
        const PortalSender::Column sent = PortalSender::column(settingsDir_);
        for (int row = 0; row < rows_->rowCount(); ++row) {
            const RecordFolder::Entry &entry = entries_[rows_->index(row, 0).data(EntryRole).toInt()];
            const Indicia::SendJournal::State state = sent.stateOf(entry);
            if (entry.isRecord()
                && (state == Indicia::SendJournal::State::NotSent || state == Indicia::SendJournal::State::Changed))
                rows.append(rows_->index(row, 0));
        }
    }
    const QList<RecordFolder::Entry> chosen = currentEntries(rows);
    if (chosen.isEmpty()) {
        messages().show(Messages::Kind::Information, QStringLiteral("Alle aufgelisteten Aufnahmen sind gesendet."));
        return;
    }
    PortalSender(settingsDir_, this).send(chosen);
    fill();
}

void TRecordsWindow::fetchReviews()
{
    QModelIndexList rows = m_ui->TabelleAufnahmen->selectionModel()->selectedRows();
    const PortalSender::Column sent = PortalSender::column(settingsDir_);
    if (rows.isEmpty())
        for (int row = 0; row < rows_->rowCount(); ++row)
            rows.append(rows_->index(row, 0));
    QList<RecordFolder::Entry> chosen;
    for (const QModelIndex &index : std::as_const(rows)) {
        const RecordFolder::Entry &entry = entries_[index.data(EntryRole).toInt()];
        const Indicia::SendJournal::State state = sent.stateOf(entry);
        if (state == Indicia::SendJournal::State::Sent || state == Indicia::SendJournal::State::Changed)
            chosen.append(entry);
    }
    if (chosen.isEmpty()) {
        messages().show(Messages::Kind::Information,
                        QStringLiteral("Keine der Aufnahmen wurde an das Portal gesendet; es gibt keinen Prüfstatus."));
        return;
    }
    PortalSender(settingsDir_, this).fetchReviews(chosen);
    fill();
}

void TRecordsWindow::showReview()
{
    const QModelIndex current = m_ui->TabelleAufnahmen->currentIndex();
    const QString said = current.isValid() ? rows_->index(current.row(), Review).data(Qt::ToolTipRole).toString()
                                           : QString();
    const QString state = current.isValid() ? rows_->index(current.row(), Review).data().toString() : QString();
    m_ui->LabelPruefung->setText(said == state ? QString() : said);
}

void TRecordsWindow::moveToTrash()
{
    const QList<RecordFolder::Entry> chosen = selectedEntries();
    if (chosen.isEmpty())
        return;
    QStringList names;
    for (const RecordFolder::Entry &entry : chosen)
        names.append(entry.fileName);
    const QString what = chosen.size() == 1 ? QStringLiteral("Die Datei \"%1\" wird").arg(names.constFirst())
                                            : QStringLiteral("Die %1 ausgewählten Dateien werden").arg(chosen.size());
    const auto answer = messages().ask(QStringLiteral("%1 in den Ordner \"%2\" im Datenordner verschoben.")
                                           .arg(what, QLatin1String(RecordFolder::TrashFolder)),
                                       {QStringLiteral("&Verschieben"), QStringLiteral("Abbrechen"), false});
    if (answer != Messages::Answer::Yes)
        return;
    QStringList failures;
    for (const RecordFolder::Entry &entry : chosen)
        if (const Outcome<> moved = RecordFolder::moveToTrash(dataDir_, entry.path); !moved)
            failures.append(QStringLiteral("%1: %2").arg(entry.fileName, moved.reason()));
    fill();
    if (!failures.isEmpty())
        messages().show(Messages::Kind::Warning,
                        QStringLiteral("Nicht verschoben:\n\r") + failures.join(QStringLiteral("\n\r")));
}
