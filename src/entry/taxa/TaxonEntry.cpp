#include "TaxonEntry.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>

#include "ErrorGuard.h"
#include "KeyCodes.h"
#include "KeyPressFilter.h"
#include "ListSelectDlg.h"
#include "Messages.h"
#include "TStringGrid.h"
#include "TaxonUse.h"

namespace {

// Where the hint and the count sit in the form's panel as laid out.
const QRect HintPlace(114, 258, 409, 13);
const QRect CountPlace(16, 505, 300, 13);
// The typing list is never narrower than this, whatever the field's width.
constexpr int TypingListMinWidth = 360;

} // namespace

TaxonEntry::TaxonEntry(const Controls &controls, const PendingTaxonIndex &index, QString settingsDir,
                       QWidget *dialogParent)
    : QObject(controls.input)
    , c_(controls)
    , index_(index)
    , settingsDir_(std::move(settingsDir))
    , dialogParent_(dialogParent)
{
    // Under the taxon input: what Enter could not take, and why.
    hint_ = new QLabel(c_.panel);
    hint_->setObjectName(QStringLiteral("LabelSippenHinweis"));
    hint_->setGeometry(HintPlace);
    hint_->setAccessibleName(QStringLiteral("Hinweis zur Eingabe der Sippe"));
    connect(c_.input, &QLineEdit::textChanged, hint_, &QLabel::clear);
    setupTypingList();
    count_ = new QLabel(c_.panel);
    count_->setObjectName(QStringLiteral("LabelSippen"));
    count_->setGeometry(CountPlace);
    QAbstractItemModel *rows = c_.grid->model();
    connect(rows, &QAbstractItemModel::rowsInserted, this, [this] { showCount(); });
    connect(rows, &QAbstractItemModel::rowsRemoved, this, [this] { showCount(); });
    used_ = TaxonUse::read(settingsDir_);
}

void TaxonEntry::setupGrid()
{
    TStringGrid *grid = c_.grid;
    grid->setColumnCount(4);
    const int widths[] = {200, 45, 160, 45};
    const char *headers[] = {"Sippenname", "Status", "Bemerkung", "Anzahl"};
    for (int col = 0; col < 4; ++col) {
        grid->setColumnWidth(col, widths[col]);
        grid->setCells(col, 0, QString::fromUtf8(headers[col]));
    }
    grid->setRowCount(2);
}

void TaxonEntry::keyPress(QChar &Key)
{
    const QString line = c_.input->text();
    TaxonInput input = parseTaxonInput(line);
    if (Key != KeyCode::Enter)
        input.name.clear();
    else if (refuseLostText(line))
        return;

    const QStringList matches = findTaxa(input.name);
    QString chosen;
    if (matches.size() >= 2) {
        if (!chooseTaxon(matches, QString(), chosen))
            return;
    } else if (matches.size() == 1) {
        chosen = matches.constFirst();
    } else {
        if (Key == KeyCode::Escape)
            c_.input->clear();
        // A typo finds nothing: the nearest names to choose from instead.
        const QStringList near = Key == KeyCode::Enter ? index_.get().findNear(input.name) : QStringList();
        if (near.isEmpty() || !chooseTaxon(near, QStringLiteral("Sippe auswählen – ähnliche Namen"), chosen))
            return;
    }
    takeTaxon(chosen, input);
}

bool TaxonEntry::chooseTaxon(const QStringList &entries, const QString &caption, QString &chosen)
{
    TListSelectDlg dialog(dialogParent_);
    if (!caption.isEmpty())
        dialog.setWindowTitle(caption);
    dialog.ListBox1()->addItems(entries);
    dialog.ListBox1()->setCurrentRow(0);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    chosen = dialog.SelectedItem();
    return true;
}

bool TaxonEntry::refuseLostText(const QString &line)
{
    // Nothing typed is dropped without a word: the line stays as it is.
    const QString lost = textBeyondFourParts(line);
    if (lost.isEmpty())
        return false;
    QApplication::beep();
    showHint(QStringLiteral("Nicht übernommen: \"%1\" ginge verloren. Eine Zeile hat höchstens vier Teile "
                            "(Name.Status.Bemerkung.Anzahl).")
                 .arg(lost));
    return true;
}

void TaxonEntry::takeTaxon(const QString &taxon, const TaxonInput &input)
{
    if (!addTaxon(taxon, input)) {
        QApplication::beep();
        showHint(QStringLiteral("\"%1\" steht schon in der Liste.").arg(taxon));
    }
}

void TaxonEntry::setupTypingList()
{
    // The matches while typing: a list under the field that never takes the
    // focus, so every key still goes to the field.
    typingList_ = new QListWidget(c_.panel);
    typingList_->setObjectName(QStringLiteral("ListeSippenVorschlag"));
    typingList_->setAccessibleName(QStringLiteral("Passende Sippen"));
    typingList_->setFocusPolicy(Qt::NoFocus);
    typingList_->setUniformItemSizes(true);
    typingList_->hide();
    connect(c_.input, &QLineEdit::textChanged, this, [this] { refreshTypingList(); });
    connect(typingList_, &QListWidget::itemClicked, this, [this](QListWidgetItem *item) {
        if (item->flags() & Qt::ItemIsSelectable)
            guarded([this, item] { takeTypingEntry(item->text()); });
    });
    new FocusFilter(c_.input, {}, [this](QObject *) { typingList_->hide(); });
    new KeyDownFilter(c_.input, [this](QObject *, int &key, Qt::KeyboardModifiers mods) {
        if (!typingList_->isVisible() || (mods & ~Qt::KeypadModifier))
            return;
        const int entries = typingEntries();
        const int row = typingList_->currentRow();
        const int page = qMax(1, typingList_->viewport()->height() / qMax(1, typingList_->sizeHintForRow(0)));
        switch (key) {
        case Qt::Key_Down:
            typingList_->setCurrentRow(qMin(row + 1, entries - 1));
            break;
        case Qt::Key_Up:
            typingList_->setCurrentRow(qMax(row - 1, 0));
            break;
        case Qt::Key_PageDown:
            typingList_->setCurrentRow(qMin(row + page, entries - 1));
            break;
        case Qt::Key_PageUp:
            typingList_->setCurrentRow(qMax(row - page, 0));
            break;
        case Qt::Key_Escape:
            // In the list, Esc closes it; otherwise it empties the field.
            if (row < 0)
                return;
            typingList_->hide();
            break;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            // Only an entry the user moved to; otherwise Enter does what it does.
            if (row < 0)
                return;
            takeTypingEntry(typingList_->item(row)->text());
            break;
        default:
            return;
        }
        key = 0;
    });
}

int TaxonEntry::typingEntries() const
{
    int entries = 0;
    while (entries < typingList_->count() && (typingList_->item(entries)->flags() & Qt::ItemIsSelectable))
        ++entries;
    return entries;
}

void TaxonEntry::refreshTypingList()
{
    const QString name = c_.input->text().section(u'.', 0, 0);
    if (name.trimmed().size() < 2 || !c_.input->hasFocus()) {
        typingList_->hide();
        return;
    }
    const TaxonIndex &index = index_.get();
    if (!usedEntries_)
        usedEntries_ = index.usedEntries(used_);
    const TaxonIndex::FirstMatches matches = index.findFirst(name, TypingListEntries, *usedEntries_);
    if (matches.total == 0) {
        typingList_->hide();
        return;
    }
    typingList_->clear();
    typingList_->addItems(matches.entries);
    if (matches.total > matches.entries.size()) {
        auto *more = new QListWidgetItem(QStringLiteral("… und %1 weitere").arg(matches.total - matches.entries.size()),
                                         typingList_);
        more->setFlags(Qt::NoItemFlags);
    }
    typingList_->setCurrentRow(-1);
    placeTypingList();
    typingList_->show();
    typingList_->raise();
}

void TaxonEntry::placeTypingList()
{
    // Under the field, and below the grid's empty last row where the next
    // taxon goes, as long as it is in view; above the field when there is no
    // room below.
    const QRect field = c_.input->geometry();
    TStringGrid *grid = c_.grid;
    int top = field.bottom() + 1;
    const int lastRow = grid->rowCount() - 1;
    const int rowTop = grid->rowViewportPosition(lastRow);
    if (lastRow >= 0 && rowTop >= 0 && rowTop < grid->viewport()->height()) {
        const QPoint below = grid->viewport()->mapTo(c_.panel, QPoint(0, rowTop + grid->rowHeight(lastRow)));
        top = qMax(top, below.y() + 1);
    }
    const int rowHeight = qMax(1, typingList_->sizeHintForRow(0));
    const int frame = 2 * typingList_->frameWidth();
    int height = typingList_->count() * rowHeight + frame;
    const int room = c_.panel->height() - top - 2;
    if (room < qMin(height, 4 * rowHeight + frame)) {
        height = qMin(height, field.top() - 2);
        top = field.top() - height;
    } else {
        height = qMin(height, room);
    }
    const int width = qMax(field.width(), TypingListMinWidth);
    typingList_->setGeometry(field.left(), top, width, height);
}

void TaxonEntry::takeTypingEntry(const QString &taxon)
{
    typingList_->hide();
    const QString line = c_.input->text();
    if (!refuseLostText(line))
        takeTaxon(taxon, parseTaxonInput(line));
}

void TaxonEntry::showHint(const QString &text)
{
    hint_->setText(text);
    hint_->setToolTip(text);
}

bool TaxonEntry::addTaxon(const QString &taxon, const TaxonInput &input)
{
    TStringGrid *grid = c_.grid;
    for (int row = 0; row < grid->RowCount(); ++row)
        if (grid->Cells(0, row).compare(taxon, Qt::CaseInsensitive) == 0)
            return false;
    c_.input->clear();
    // Something new in the grid: what was deleted stays deleted.
    deleted_.clear();
    grid->setRowCount(grid->RowCount() + 1);
    const int row = grid->RowCount() - 2;
    setTaxonAt(row, {taxon, input.status, input.comment, input.count});
    grid->setCurrentCell(0, grid->RowCount() - 1);
    return true;
}

QStringList TaxonEntry::findTaxa(const QString &sTaxkurz) const
{
    return index_.get().find(sTaxkurz);
}

void TaxonEntry::deleteGridRow(int Row, TStringGrid *Grid)
{
    Grid->setRow(Row);
    if (Row == Grid->RowCount() - 1 || Row < TStringGrid::FixedRows)
        return;
    Grid->removeRow(Row - TStringGrid::FixedRows);
}

void TaxonEntry::deleteCurrent()
{
    TStringGrid *grid = c_.grid;
    const int row = grid->Row();
    if (row >= TStringGrid::FixedRows && row < grid->RowCount() - 1)
        deleted_ = {{row, taxonAt(row)}};
    if (grid->Row() >= TStringGrid::FixedRows)
        deleteGridRow(grid->Row(), grid);
}

void TaxonEntry::deleteAll()
{
    TStringGrid *grid = c_.grid;
    QList<DeletedTaxon> deleted;
    for (int row = 1; row <= grid->RowCount() - 2; ++row)
        deleted.append({row, taxonAt(row)});
    if (!deleted.isEmpty())
        deleted_ = deleted;
    for (int row = grid->RowCount() - 2; row >= 1; --row)
        deleteGridRow(row, grid);
}

void TaxonEntry::undoDelete()
{
    TStringGrid *grid = c_.grid;
    const QList<DeletedTaxon> deleted = std::exchange(deleted_, {});
    // In their order, each at its place: the rows before it are back already.
    for (const DeletedTaxon &d : deleted) {
        const int at = qMin(d.row, grid->RowCount() - 1) - TStringGrid::FixedRows;
        grid->insertRow(at);
        setTaxonAt(at + TStringGrid::FixedRows, d.taxon);
    }
    if (!deleted.isEmpty())
        grid->setCurrentCell(0, deleted.constFirst().row);
}

TaxonRow TaxonEntry::taxonAt(int row) const
{
    const TStringGrid *grid = c_.grid;
    return {grid->Cells(0, row), grid->Cells(1, row), grid->Cells(2, row), grid->Cells(3, row)};
}

void TaxonEntry::setTaxonAt(int row, const TaxonRow &taxon)
{
    TStringGrid *grid = c_.grid;
    grid->setCells(0, row, taxon.name);
    grid->setCells(1, row, taxon.status);
    grid->setCells(2, row, taxon.comment);
    grid->setCells(3, row, taxon.count);
}

QString TaxonEntry::input() const
{
    return c_.input->text();
}

void TaxonEntry::setInput(const QString &text)
{
    c_.input->setText(text);
}

QWidget *TaxonEntry::inputControl() const
{
    return c_.input;
}

QList<TaxonRow> TaxonEntry::taxa() const
{
    QList<TaxonRow> taxa;
    for (int row = 1; row <= c_.grid->RowCount() - 2; ++row)
        taxa.append(taxonAt(row));
    return taxa;
}

void TaxonEntry::setTaxa(const QList<TaxonRow> &taxa)
{
    deleted_.clear();
    c_.grid->setRowCount(int(taxa.size()) + 2);
    for (int i = 0; i < taxa.size(); ++i)
        setTaxonAt(i + 1, taxa[i]);
}

void TaxonEntry::showCount()
{
    const int n = c_.grid->RowCount() - 2;
    count_->setText(n == 1 ? QStringLiteral("1 Sippe") : QStringLiteral("%1 Sippen").arg(n));
}

void TaxonEntry::recordSaved(const QList<TaxonRow> &taxa)
{
    // The season's names come first while typing; a count that cannot be
    // written costs nothing of the record.
    QStringList names;
    for (const TaxonRow &taxon : taxa)
        names.append(taxon.name);
    // Said once: later saves go on counting in memory without a word.
    if (const Outcome<> counted = TaxonUse::add(settingsDir_, used_, names); !counted && !countFailureSaid_) {
        countFailureSaid_ = true;
        messages().show(Messages::Kind::Warning, counted.reason());
    }
    // Found now, while the user reads that the file is saved, not at the
    // next keystroke.
    usedEntries_ = index_.get().usedEntries(used_);
}

void TaxonEntry::resetUse()
{
    const auto answer = messages().ask(
        QStringLiteral("Die Zählung der Sippen dieser Saison wird gelöscht: die Liste beim Tippen zeigt die "
                       "verwendeten Sippen dann nicht mehr zuerst."),
        {QStringLiteral("&Zurücksetzen"), QStringLiteral("Abbrechen"), false});
    if (answer != Messages::Answer::Yes)
        return;
    if (const Outcome<> reset = TaxonUse::reset(settingsDir_); !reset) {
        messages().show(Messages::Kind::Warning, reset.reason());
        return;
    }
    used_.clear();
    usedEntries_ = TaxonIndex::UsedEntries();
}
