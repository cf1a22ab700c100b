/*
 * Shows what a DownloadFinder found, that is a name, two install links and a description, above
 * the base dialog's protocol memo. ShowResults fills the widgets at the end of construction and
 * again whenever the base reports new finder results. The first paint schedules one search on the
 * next turn of the event loop. m_searched blocks a second start, and the public Search sets it as
 * well, so an explicit search prevents the automatic one.
 */
#include "gui/service/FormDialogDownloadFinder.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace wc {

TFormDialogDownloadFinder::TFormDialogDownloadFinder(QWidget *parent, DownloadFinderPlace place)
    : TFormDialogGlobalHttpGrabber(parent, std::move(place), QStringLiteral("FormDialogDownloadFinder"))
    , m_name(new QLabel(QStringLiteral("Internet Download"), ClientPanel()))
    , m_description(new QPlainTextEdit(ClientPanel()))
{
    setWindowTitle(QStringLiteral("Wavecatchery Update"));
    m_name->setObjectName(QStringLiteral("LabelName"));
    QFont large = m_name->font();
    large.setBold(true);
    large.setPointSizeF(large.pointSizeF() * 1.5);
    m_name->setFont(large);
    m_name->setWordWrap(true);
    m_link1 = MakeLink(QStringLiteral("LabelLink1"), &DownloadFinder::Link1);
    m_link2 = MakeLink(QStringLiteral("LabelLink2"), &DownloadFinder::Link2);
    m_description->setObjectName(QStringLiteral("MemoDescription"));
    m_description->setReadOnly(true);

    // Reuses the client panel's vertical layout if it has one, otherwise creates one there.
    auto *layout = qobject_cast<QVBoxLayout *>(ClientPanel()->layout());
    if (!layout)
        layout = new QVBoxLayout(ClientPanel());
    layout->addWidget(m_name);
    layout->addWidget(m_link1);
    layout->addWidget(m_link2);
    layout->addWidget(m_description, 1);
    layout->addWidget(Protocol(), 1);

    // Only the installation (OK) and the window's close button (Cancel)
    // end it.
    ButtonOk()->hide();
    ButtonHelp()->hide();
    ButtonBack()->hide();
    SetHelpKeys(QStringLiteral("DownloadFinderDLG"));
    setMinimumSize(480, 320);
    FinishCreate();
    ShowResults();
}

// The pointer to member picks Link1 or Link2, so a click reads the finder's address as it is at
// that moment rather than when the label was made; an empty address does nothing.
QLabel *TFormDialogDownloadFinder::MakeLink(const QString &name, QString DownloadFinder::*link)
{
    auto *label = new QLabel(ClientPanel());
    label->setObjectName(name);
    label->setToolTip(QStringLiteral("zum Installieren bitte anklicken"));
    label->setTextFormat(Qt::RichText);
    label->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    // The caption is shown, the address kept apart in the finder.
    connect(label, &QLabel::linkActivated, this, [this, link] {
        const QString address = Finder().*link;
        if (!address.isEmpty())
            Install(address);
    });
    return label;
}

bool TFormDialogDownloadFinder::Search()
{
    m_searched = true;
    return Finder().Search();
}

void TFormDialogDownloadFinder::ShowResults()
{
    const DownloadFinder &finder = Finder();
    m_name->setText(finder.Name.isEmpty() ? QStringLiteral("Internet Download") : finder.Name);
    const auto show = [](QLabel *label, const QString &caption, const QString &address) {
        // A link is hidden whenever its address is empty, even if a caption exists. The caption is
        // HTML-escaped, and the href is only "#" because the click handler supplies the real
        // address.
        label->setVisible(!address.isEmpty());
        label->setText(QStringLiteral("<a href=\"#\">%1</a>").arg(caption.toHtmlEscaped()));
    };
    show(m_link1, finder.Caption1, finder.Link1);
    show(m_link2, finder.Caption2, finder.Link2);
    // Replacing the text only when it differs keeps repeated result updates from resetting the
    // memo's contents and scroll position.
    if (m_description->toPlainText() != finder.Description)
        m_description->setPlainText(finder.Description);
}

void TFormDialogDownloadFinder::paintEvent(QPaintEvent *event)
{
    TFormDialogGlobalHttpGrabber::paintEvent(event);
    // The first paint starts the search, once the window is on screen.
    if (!m_searched) {
        m_searched = true;
        // The zero-delay timer starts the search after this paint has finished. The call goes to
        // Finder().Search() directly, since m_searched is already set.
        QTimer::singleShot(0, this, [this] { Finder().Search(); });
    }
}

} // namespace wc
