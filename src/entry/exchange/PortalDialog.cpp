#include "PortalDialog.h"

#include <QPushButton>

#include "FormFont.h"
#include "Messages.h"
#include "ui_PortalDialog.h"
#include "ui_PortalLogin.h"

namespace {

void germanButtons(QDialogButtonBox *box)
{
    box->button(QDialogButtonBox::Ok)->setText(QStringLiteral("OK"));
    box->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Abbrechen"));
}

} // namespace

TPortalDialog::TPortalDialog(const Indicia::PortalSettings &settings, QWidget *parent)
    : QDialog(parent)
    , m_ui(new Ui::TPortalDialog)
{
    m_ui->setupUi(this);
    applyFormFont(this, 8);
    germanButtons(m_ui->ButtonBox);
    connect(m_ui->ButtonBox, &QDialogButtonBox::accepted, this, &TPortalDialog::accept);
    connect(m_ui->ButtonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
    m_ui->EditUrl->setText(settings.url);
    m_ui->SpinWebsite->setValue(settings.websiteId);
    m_ui->SpinBenutzer->setValue(settings.userId);
    m_ui->SpinErhebung->setValue(settings.surveyId);
    m_ui->SpinArtenliste->setValue(settings.taxonListId);
    m_ui->EditHoehe->setText(settings.altitudeAttribute);
    m_ui->EditAnzahl->setText(settings.countAttribute);
    m_ui->EditUrl->setFocus(Qt::OtherFocusReason);
}

TPortalDialog::~TPortalDialog()
{
    delete m_ui;
}

Indicia::PortalSettings TPortalDialog::settings() const
{
    Indicia::PortalSettings s;
    s.url = m_ui->EditUrl->text().trimmed();
    s.websiteId = m_ui->SpinWebsite->value();
    s.userId = m_ui->SpinBenutzer->value();
    s.surveyId = m_ui->SpinErhebung->value();
    s.taxonListId = m_ui->SpinArtenliste->value();
    s.altitudeAttribute = m_ui->EditHoehe->text().trimmed();
    s.countAttribute = m_ui->EditAnzahl->text().trimmed();
    return s;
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
