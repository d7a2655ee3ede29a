#include "PortalWindows.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTableWidget>

#include "FormFont.h"
#include "ui_PortalSummary.h"
#include "ui_PortalTaxaDialog.h"

namespace {

constexpr int NotSent = -1;
constexpr int Later = -2;

// A window no larger than the screen it opens on, whatever it holds.
void fitToScreen(QWidget *window, QSize wanted)
{
    const QScreen *screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    const QRect room = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
    // The frame the window manager adds stays on the screen too.
    const QSize most(room.width() - 16, room.height() - 48);
    window->setMaximumSize(most.expandedTo(window->minimumSizeHint()));
    window->resize(wanted.boundedTo(most).expandedTo(window->minimumSizeHint()));
}

} // namespace

TPortalTaxaDialog::TPortalTaxaDialog(const QList<Name> &names, QWidget *parent)
    : QDialog(parent)
    , m_ui(new Ui::TPortalTaxaDialog)
    , names_(names)
{
    m_ui->setupUi(this);
    applyFormFont(this, 8);
    m_ui->ButtonBox->button(QDialogButtonBox::Ok)->setText(QStringLiteral("OK"));
    m_ui->ButtonBox->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Abbrechen"));
    connect(m_ui->ButtonBox, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(m_ui->ButtonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
    for (qsizetype i = 0; i < names_.size(); ++i) {
        const Name &name = names_[i];
        auto *combo = new QComboBox(m_ui->Sippen);
        combo->setObjectName(QStringLiteral("ComboSippe%1").arg(i + 1));
        combo->setAccessibleName(name.name);
        combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        combo->setMinimumContentsLength(30);
        for (const Indicia::PortalTaxon &taxon : name.candidates)
            combo->addItem(taxon.label(), taxon.id);
        combo->addItem(QStringLiteral("nicht senden"), NotSent);
        combo->addItem(QStringLiteral("später entscheiden"), Later);
        // What was chosen before, else the first candidate, else nothing yet.
        int at = name.candidates.isEmpty() ? combo->count() - 1 : 0;
        if (name.current)
            at = std::max(0, combo->findData(name.current->taxonId > 0 ? name.current->taxonId : NotSent));
        combo->setCurrentIndex(at);
        auto *label = new QLabel(name.name + u':', m_ui->Sippen);
        label->setBuddy(combo);
        if (!name.failure.isEmpty())
            combo->setToolTip(name.failure);
        m_ui->Zeilen->addRow(label, combo);
        combos_.append(combo);
    }
    m_ui->ButtonBox->button(QDialogButtonBox::Ok)->setDefault(true);
    if (!combos_.isEmpty())
        combos_.constFirst()->setFocus(Qt::OtherFocusReason);
    // Room for the hint whole and a few names at the narrowest; more names
    // scroll.
    setMinimumWidth(440);
    const QMargins margins = layout()->contentsMargins();
    m_ui->LabelHinweis->setMinimumHeight(
        m_ui->LabelHinweis->heightForWidth(minimumWidth() - margins.left() - margins.right()));
    const int row = combos_.isEmpty()
        ? 0
        : combos_.constFirst()->sizeHint().height() + std::max(6, m_ui->Zeilen->verticalSpacing());
    m_ui->Bereich->setMinimumHeight(row * int(std::min<qsizetype>(names_.size(), 4)) + 4);
    fitToScreen(this, QSize(560, 160 + 32 * int(names_.size())));
}

TPortalTaxaDialog::~TPortalTaxaDialog()
{
    delete m_ui;
}

QMap<QString, Indicia::PortalTaxa::Choice> TPortalTaxaDialog::choices() const
{
    QMap<QString, Indicia::PortalTaxa::Choice> out;
    for (qsizetype i = 0; i < names_.size(); ++i) {
        const int id = combos_[i]->currentData().toInt();
        if (id == Later)
            continue;
        Indicia::PortalTaxa::Choice choice;
        if (id > 0) {
            choice.taxonId = id;
            for (const Indicia::PortalTaxon &taxon : names_[i].candidates)
                if (taxon.id == id)
                    choice.portalName = taxon.label();
        }
        out.insert(names_[i].name, choice);
    }
    return out;
}

TPortalSummary::TPortalSummary(const QString &headline, const QList<Row> &rows, bool offerTaxa, QWidget *parent)
    : QDialog(parent)
    , m_ui(new Ui::TPortalSummary)
    , headline_(headline)
    , rows_(rows)
{
    m_ui->setupUi(this);
    applyFormFont(this, 8);
    m_ui->LabelErgebnis->setText(headline);
    QTableWidget *table = m_ui->TabelleErgebnis;
    table->setColumnCount(3);
    table->setHorizontalHeaderLabels(
        {QStringLiteral("Datei"), QStringLiteral("Ergebnis"), QStringLiteral("Meldung des Portals")});
    table->setRowCount(int(rows_.size()));
    for (int r = 0; r < int(rows_.size()); ++r) {
        const QString cells[] = {rows_[r].file, rows_[r].outcome, rows_[r].words};
        for (int c = 0; c < 3; ++c) {
            auto *item = new QTableWidgetItem(cells[c]);
            item->setToolTip(cells[c]);
            table->setItem(r, c, item);
        }
    }
    table->verticalHeader()->hide();
    table->verticalHeader()->setDefaultSectionSize(table->fontMetrics().height() + 6);
    table->horizontalHeader()->setStretchLastSection(true);
    table->setColumnWidth(0, 180);
    table->setColumnWidth(1, 140);
    m_ui->BtnSippen->setVisible(offerTaxa);
    connect(m_ui->BtnKopieren, &QPushButton::clicked, this, [this] { QGuiApplication::clipboard()->setText(text()); });
    connect(m_ui->BtnSippen, &QPushButton::clicked, this, [this] {
        taxaWanted_ = true;
        accept();
    });
    connect(m_ui->BtnOK, &QPushButton::clicked, this, &QDialog::accept);
    m_ui->BtnOK->setFocus(Qt::OtherFocusReason);
    // As tall as its rows need, but never taller than the screen: the table
    // scrolls, the buttons stay in reach.
    fitToScreen(this, QSize(760, 140 + (table->fontMetrics().height() + 6) * int(rows_.size() + 1)));
}

TPortalSummary::~TPortalSummary()
{
    delete m_ui;
}

QString TPortalSummary::text() const
{
    QStringList lines{headline_};
    for (const Row &row : rows_)
        lines.append(QStringList{row.file, row.outcome, row.words}.join(u'\t'));
    return lines.join(u'\n');
}
