#include "DarwinCoreDialog.h"

#include <QPushButton>

#include "FormFont.h"
#include "Messages.h"
#include "ui_DarwinCoreDialog.h"

TDarwinCoreDialog::TDarwinCoreDialog(const DarwinCore::DatasetSettings &settings, QWidget *parent)
    : QDialog(parent)
    , m_ui(new Ui::TDarwinCoreDialog)
    , installation_(settings.installation)
{
    m_ui->setupUi(this);
    applyFormFont(this, 8);
    m_ui->ButtonBox->button(QDialogButtonBox::Ok)->setText(QStringLiteral("OK"));
    m_ui->ButtonBox->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Abbrechen"));
    connect(m_ui->ButtonBox, &QDialogButtonBox::accepted, this, &TDarwinCoreDialog::accept);
    connect(m_ui->ButtonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
    for (const DarwinCore::Licence licence : DarwinCore::Licences)
        m_ui->ComboLizenz->addItem(DarwinCore::licenceCaption(licence), int(licence));
    m_ui->EditTitel->setText(settings.title);
    m_ui->ComboLizenz->setCurrentIndex(m_ui->ComboLizenz->findData(int(settings.licence)));
    m_ui->EditRechteinhaber->setText(settings.rightsHolder);
    m_ui->EditEMail->setText(settings.contactEmail);
    m_ui->EditTitel->setFocus(Qt::OtherFocusReason);
}

TDarwinCoreDialog::~TDarwinCoreDialog()
{
    delete m_ui;
}

DarwinCore::DatasetSettings TDarwinCoreDialog::settings() const
{
    DarwinCore::DatasetSettings s;
    s.installation = installation_;
    s.title = m_ui->EditTitel->text().trimmed();
    s.licence = DarwinCore::Licence(m_ui->ComboLizenz->currentData().toInt());
    s.rightsHolder = m_ui->EditRechteinhaber->text().trimmed();
    s.contactEmail = m_ui->EditEMail->text().trimmed();
    return s;
}

void TDarwinCoreDialog::accept()
{
    const DarwinCore::DatasetSettings s = settings();
    if (const QString problem = DarwinCore::settingsProblem(s); !problem.isEmpty()) {
        messages().show(Messages::Kind::InputCheck, problem);
        QLineEdit *field = s.title.isEmpty() ? m_ui->EditTitel
            : s.rightsHolder.isEmpty()       ? m_ui->EditRechteinhaber
                                             : m_ui->EditEMail;
        field->setFocus(Qt::OtherFocusReason);
        field->selectAll();
        return;
    }
    QDialog::accept();
}
