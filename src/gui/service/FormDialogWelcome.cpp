/*
 * Builds the welcome dialog from four word-wrapped labels, two shortcut buttons, an Ok button and
 * the "nicht mehr zeigen" box. The constructor lays them out and wires them before FinishCreate.
 * It keeps the password digest passed in, so either shortcut can open a service page signed in as
 * the stored login name. Opening a page also closes the dialog with OK. The box writes the welcome
 * setting as soon as it is toggled, not when the dialog closes.
 */
#include "gui/service/FormDialogWelcome.h"

#include "config/SystemHelpers.h"
#include "config/ZephraSettings.h"
#include "service/ServiceSession.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace wc {

TFormDialogWelcome::TFormDialogWelcome(const QString &passwordDigest, QWidget *parent)
    : TFormFPDialogMain(parent, QStringLiteral("FormDialogWelcome"))
    , m_digest(passwordDigest)
    , m_dontShow(new QCheckBox(QStringLiteral("nicht mehr zeigen"), this))
    , m_charts(new QPushButton(QStringLiteral("Zu den Top Charts"), this))
    , m_albums(new QPushButton(QStringLiteral("Zu den Top Alben"), this))
{
    setWindowTitle(Settings().AppName());
    // Each text becomes a word-wrapped label with an object name, made the same way for all four.
    const auto text = [this](const QString &name, const QString &content) {
        auto *label = new QLabel(content, this);
        label->setObjectName(name);
        label->setWordWrap(true);
        return label;
    };
    QLabel *heading = text(QStringLiteral("LabelWelcome"), QStringLiteral("Willkommen bei Wavecatchery.FM!"));
    QFont bold = heading->font();
    bold.setBold(true);
    // The heading is bold and 1.2 times the label's point size, so a 10-point font gives 12
    // points.
    bold.setPointSizeF(bold.pointSizeF() * 1.2);
    heading->setFont(bold);
    QLabel *wish = text(QStringLiteral("LabelWishList"),
        QStringLiteral("Auf Ihrer Wunschliste sammeln Sie die Songs, die Wavecatchery.FM für Sie "
                       "aufnehmen soll. Sobald ein Radiosender einen Wunschsong spielt, wird er "
                       "automatisch aufgenommen."));
    QLabel *want = text(QStringLiteral("LabelWantIt"),
        QStringLiteral("Mit dem Knopf \"Will ich!\" auf der Web-Seite kommt ein Song auf Ihre "
                       "Wunschliste."));
    QLabel *music = text(QStringLiteral("LabelMyMusic"),
        QStringLiteral("Unter \"Meine Musik\" finden Sie Ihre Aufnahmen, nach Tagen in "
                       "Wiedergabelisten geordnet."));
    m_dontShow->setObjectName(QStringLiteral("CheckBoxDontShow"));
    m_charts->setObjectName(QStringLiteral("ButtonCharts"));
    m_albums->setObjectName(QStringLiteral("ButtonAlbums"));
    auto *close = new QPushButton(QStringLiteral("Ok"), this);
    close->setObjectName(QStringLiteral("ButtonOk"));
    // Ok is the default button, so Enter closes the dialog with OK.
    close->setDefault(true);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(heading);
    layout->addWidget(wish);
    layout->addWidget(want);
    layout->addWidget(music);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_charts);
    buttons->addWidget(m_albums);
    buttons->addStretch(1);
    buttons->addWidget(close);
    layout->addLayout(buttons);
    layout->addWidget(m_dontShow);
    setMinimumWidth(420);

    connect(m_charts, &QPushButton::clicked, this, [this] { OpenPage(TZephraSettings::PageChart()); });
    connect(m_albums, &QPushButton::clicked, this, [this] { OpenPage(TZephraSettings::PageAlbumTop()); });
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    // Checked means "do not show again", so the stored flag is the inverse. It is written on every
    // toggle, so it is kept even if the dialog is left another way.
    connect(m_dontShow, &QCheckBox::toggled, this, [](bool checked) { Settings().SetWelcome(!checked); });
    FinishCreate();
}

void TFormDialogWelcome::OpenPage(const QString &page)
{
    // The address is built from the login URL with the encoded login name, the digest given to the
    // constructor, the chosen page and the language, in that order. It is opened with credentials.
    OpenUrlWithCredentials(ServiceSession::ServiceAddress(Settings().LoginUrl(),
        {ServiceSession::EncodeLoginName(Settings().LoginName()), m_digest, page, Settings().Language()})
                               .toString());
    // After the page opens, the dialog closes with OK, as the Ok button does.
    accept();
}

} // namespace wc
