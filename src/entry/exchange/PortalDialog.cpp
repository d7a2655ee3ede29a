#include "PortalDialog.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>

#include "FormFont.h"
#include "Messages.h"
#include "ObservationRecord.h"
#include "PortalSetup.h"
#include "WarehouseClient.h"
#include "ui_PortalDialog.h"
#include "ui_PortalLogin.h"

namespace {

void germanButtons(QDialogButtonBox *box)
{
    box->button(QDialogButtonBox::Ok)->setText(QStringLiteral("OK"));
    box->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Abbrechen"));
}

} // namespace

namespace {

// A combo's entries: "(nicht senden)" first, then what the portal lists;
// the stored value stays choosable when the portal listed nothing.
void fillAttributes(QComboBox *combo, const QList<Indicia::Named> &listed, const QString &prefix,
                    const QString &current, int proposed)
{
    combo->clear();
    combo->addItem(QStringLiteral("(nicht senden)"), QString());
    for (const Indicia::Named &attribute : listed)
        combo->addItem(attribute.text, QStringLiteral("%1:%2").arg(prefix).arg(attribute.id));
    if (!current.isEmpty() && combo->findData(current) < 0)
        combo->addItem(current, current);
    const QString wanted = !current.isEmpty() ? current
        : proposed > 0                        ? QStringLiteral("%1:%2").arg(prefix).arg(proposed)
                                              : QString();
    combo->setCurrentIndex(std::max(0, combo->findData(wanted)));
}

} // namespace

TPortalDialog::TPortalDialog(const Indicia::PortalSettings &settings, QWidget *parent)
    : QDialog(parent)
    , m_ui(new Ui::TPortalDialog)
    , initial_(settings)
{
    m_ui->setupUi(this);
    applyFormFont(this, 8);
    germanButtons(m_ui->ButtonBox);
    m_ui->ButtonBox->button(QDialogButtonBox::Ok)->setDefault(true);
    connect(m_ui->ButtonBox, &QDialogButtonBox::accepted, this, &TPortalDialog::accept);
    connect(m_ui->ButtonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_ui->BtnVerbinden, &QPushButton::clicked, this, &TPortalDialog::connectToPortal);
    connect(m_ui->ComboErhebung, &QComboBox::activated, this, &TPortalDialog::loadSurvey);
    connect(m_ui->BtnSippen, &QPushButton::clicked, this, [this] {
        if (!taxaHandler_)
            return;
        if (client_) {
            taxaHandler_(*client_);
        } else {
            // Not connected: the choices kept are shown, without candidates.
            WarehouseClient offline(this->settings(), QString());
            taxaHandler_(offline);
        }
    });
    m_ui->EditUrl->setText(settings.url);
    m_ui->SpinWebsite->setValue(settings.websiteId);
    m_ui->SpinBenutzer->setValue(settings.userId);
    m_ui->SpinArtenliste->setValue(settings.taxonListId);
    if (settings.surveyId > 0)
        m_ui->ComboErhebung->addItem(QStringLiteral("Erhebung Nr. %1").arg(settings.surveyId), settings.surveyId);
    fillAttributes(m_ui->ComboHoehe, {}, QStringLiteral("smpAttr"), settings.altitudeAttribute, 0);
    fillAttributes(m_ui->ComboAnzahl, {}, QStringLiteral("occAttr"), settings.countAttribute, 0);
    fillAttributes(m_ui->ComboStatus, {}, QStringLiteral("occAttr"), settings.statusAttribute, 0);
    for (const char *item : SampleTypes) {
        const QString method = QString::fromUtf8(item).section(u'|', 0, 0);
        auto *combo = new QComboBox(m_ui->GruppeMethoden);
        combo->setObjectName(QStringLiteral("ComboMethode%1").arg(methods_.size() + 1));
        combo->setAccessibleName(method);
        combo->addItem(QStringLiteral("(nach dem Namen)"), 0);
        if (const int id = settings.methods.value(method))
            combo->addItem(QStringLiteral("Begriff Nr. %1").arg(id), id);
        combo->setCurrentIndex(combo->count() - 1);
        auto *label = new QLabel(method + u':', m_ui->GruppeMethoden);
        label->setBuddy(combo);
        m_ui->Methoden->addRow(label, combo);
        methods_.append(combo);
    }
    // The wrapped hint keeps all its lines at the dialog's narrowest.
    const QMargins margins = layout()->contentsMargins();
    m_ui->LabelHinweis->setMinimumHeight(
        m_ui->LabelHinweis->heightForWidth(minimumSizeHint().width() - margins.left() - margins.right()));
    m_ui->EditUrl->setFocus(Qt::OtherFocusReason);
}

TPortalDialog::~TPortalDialog()
{
    delete m_ui;
}

Indicia::PortalSettings TPortalDialog::signIn() const
{
    Indicia::PortalSettings s = initial_;
    s.url = m_ui->EditUrl->text().trimmed();
    s.websiteId = m_ui->SpinWebsite->value();
    s.userId = m_ui->SpinBenutzer->value();
    s.taxonListId = m_ui->SpinArtenliste->value();
    return s;
}

Indicia::PortalSettings TPortalDialog::settings() const
{
    Indicia::PortalSettings s = signIn();
    s.surveyId = m_ui->ComboErhebung->currentData().toInt();
    s.altitudeAttribute = m_ui->ComboHoehe->currentData().toString();
    s.countAttribute = m_ui->ComboAnzahl->currentData().toString();
    s.statusAttribute = m_ui->ComboStatus->currentData().toString();
    s.methods.clear();
    for (qsizetype i = 0; i < methods_.size(); ++i)
        if (const int id = methods_[i]->currentData().toInt(); id > 0)
            s.methods.insert(methods_[i]->accessibleName(), id);
    return s;
}

void TPortalDialog::connectToPortal()
{
    Indicia::PortalSettings s = signIn();
    // Only the address, website and user matter for signing in.
    s.surveyId = std::max(s.surveyId, 1);
    s.taxonListId = std::max(s.taxonListId, 1);
    s.altitudeAttribute.clear();
    s.countAttribute.clear();
    s.statusAttribute.clear();
    if (const QString problem = Indicia::settingsProblem(s); !problem.isEmpty()) {
        m_ui->LabelVerbindung->setText(problem);
        return;
    }
    if (m_ui->EditPasswort->text().isEmpty()) {
        m_ui->LabelVerbindung->setText(QStringLiteral("Bitte das Passwort eingeben."));
        m_ui->EditPasswort->setFocus(Qt::OtherFocusReason);
        return;
    }
    m_ui->LabelVerbindung->setText(QStringLiteral("Verbinde …"));
    auto client = std::make_unique<WarehouseClient>(s, m_ui->EditPasswort->text());
    const auto surveys = Indicia::fetchSurveys(*client);
    if (!surveys) {
        client_.reset();
        connectedPassword_.clear();
        m_ui->LabelVerbindung->setText(QStringLiteral("Keine Verbindung: %1").arg(surveys.reason()));
        m_ui->EditPasswort->setFocus(Qt::OtherFocusReason);
        return;
    }
    client_ = std::move(client);
    connectedPassword_ = m_ui->EditPasswort->text();
    const int current = m_ui->ComboErhebung->currentData().toInt();
    m_ui->ComboErhebung->clear();
    for (const Indicia::Named &survey : *surveys)
        m_ui->ComboErhebung->addItem(survey.text, survey.id);
    if (surveys->isEmpty() && current > 0)
        m_ui->ComboErhebung->addItem(QStringLiteral("Erhebung Nr. %1").arg(current), current);
    m_ui->ComboErhebung->setCurrentIndex(std::max(0, m_ui->ComboErhebung->findData(current)));
    m_ui->LabelVerbindung->setText(QStringLiteral("Verbunden: %1 Erhebungen.")
                                       .arg(surveys->size())
                                       .replace(QStringLiteral("1 Erhebungen"), QStringLiteral("1 Erhebung")));
    loadSurvey();
    m_ui->ComboErhebung->setFocus(Qt::OtherFocusReason);
}

void TPortalDialog::loadSurvey()
{
    const int id = m_ui->ComboErhebung->currentData().toInt();
    if (!client_ || id <= 0)
        return;
    const auto survey = Indicia::fetchSurvey(*client_, id);
    if (!survey) {
        m_ui->LabelVerbindung->setText(
            QStringLiteral("Die Erhebung kann nicht gelesen werden: %1").arg(survey.reason()));
        return;
    }
    const bool same = id == initial_.surveyId;
    QList<Indicia::Named> whole;
    for (const Indicia::Named &a : survey->sampleAttributes)
        if (a.dataType == u"I")
            whole.append(a);
    fillAttributes(m_ui->ComboHoehe, whole, QStringLiteral("smpAttr"), same ? initial_.altitudeAttribute : QString(),
                   Indicia::proposedAltitude(survey->sampleAttributes));
    fillAttributes(m_ui->ComboAnzahl, survey->occurrenceAttributes, QStringLiteral("occAttr"),
                   same ? initial_.countAttribute : QString(), Indicia::proposedCount(survey->occurrenceAttributes));
    QList<Indicia::Named> texts;
    for (const Indicia::Named &a : survey->occurrenceAttributes)
        if (a.dataType == u"T")
            texts.append(a);
    fillAttributes(m_ui->ComboStatus, texts, QStringLiteral("occAttr"), same ? initial_.statusAttribute : QString(), 0);
    for (QComboBox *combo : std::as_const(methods_)) {
        const int chosen = combo->currentData().toInt();
        combo->clear();
        combo->addItem(QStringLiteral("(nach dem Namen)"), 0);
        for (const Indicia::Named &term : survey->methods)
            combo->addItem(term.text, term.id);
        combo->setCurrentIndex(std::max(0, combo->findData(chosen)));
    }
}

void TPortalDialog::accept()
{
    if (const QString problem = Indicia::settingsProblem(settings()); !problem.isEmpty()) {
        messages().show(Messages::Kind::InputCheck, problem);
        return;
    }
    QDialog::accept();
}

TPortalLogin::TPortalLogin(const QString &note, QWidget *parent)
    : QDialog(parent)
    , m_ui(new Ui::TPortalLogin)
{
    m_ui->setupUi(this);
    applyFormFont(this, 8);
    germanButtons(m_ui->ButtonBox);
    connect(m_ui->ButtonBox, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(m_ui->ButtonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
    m_ui->LabelHinweis->setText(note);
    m_ui->EditPasswort->setFocus(Qt::OtherFocusReason);
}

TPortalLogin::~TPortalLogin()
{
    delete m_ui;
}

QString TPortalLogin::password() const
{
    return m_ui->EditPasswort->text();
}
