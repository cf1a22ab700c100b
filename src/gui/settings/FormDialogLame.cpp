/*
 * Builds the encoder question dialog: an icon, explanatory labels, three link labels and the
 * weiter and Abbrechen buttons. AddLink makes each link label through AddLabel, keeps its address
 * as the tooltip and records it in m_links. RefreshTexts then wraps each recorded caption in an
 * anchor to that address and assigns keyboard mnemonics. The constructor runs RefreshTexts after
 * FinishCreate, so the wrapping uses the captions and hints in place at that point. Clicks go
 * through the replaceable OpenLink.
 */
#include "gui/settings/FormDialogLame.h"

#include "config/SystemHelpers.h"
#include "gui/base/AppArt.h"
#include "gui/base/Mnemonics.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace wc {

namespace {

// The label shows its caption as a link to the address its hint holds; run
// again after every language change, which puts the plain caption back.
void ShowAsLink(QLabel *label)
{
    const QString text = label->text();
    // A caption that is already an anchor is left alone, so repeated calls never nest links.
    if (text.startsWith(QLatin1String("<a ")))
        return;
    // Both the address and the caption are HTML-escaped, so an ampersand or angle bracket in
    // either stays literal in the rich text.
    label->setText(QStringLiteral("<a href=\"%1\">%2</a>").arg(label->toolTip().toHtmlEscaped(), text.toHtmlEscaped()));
}

} // namespace

TFormDialogLame::TFormDialogLame(QWidget *parent)
    : TFormFPDialogMain(parent, QStringLiteral("FormDialogLame"))
    , OpenLink([](const QString &url) { OpenUrl(url); })
    , m_next(new QPushButton(QStringLiteral("weiter"), this))
    , m_cancel(new QPushButton(QStringLiteral("Abbrechen"), this))
{
    setWindowTitle(QStringLiteral("Wavecatchery.FM"));
    auto *picture = new QLabel(this);
    picture->setObjectName(QStringLiteral("Image"));
    // The application icon is drawn at 64 by 64 pixels and kept at the top of its column.
    picture->setPixmap(AppIcon().pixmap(64, 64));
    picture->setAlignment(Qt::AlignTop);

    auto *texts = new QVBoxLayout;
    texts->addWidget(AddLabel("LabelInfo",
        QStringLiteral("Zum Aufnehmen braucht Wavecatchery.FM den freien MP3-Encoder LAME. Er kann jetzt "
                       "heruntergeladen und installiert werden.")));
    texts->addWidget(AddLabel("LabelPlugin", QStringLiteral("Das MP3-Recorder Plug-In wird automatisch installiert.")));
    texts->addSpacing(8);
    texts->addWidget(AddLabel("LabelMoreInfo", QStringLiteral("Weitere Informationen:")));
    texts->addWidget(AddLink("LabelLicenceLame", QStringLiteral("Lizenz des MP3-Encoders LAME"),
        QStringLiteral("https://lame.sourceforge.io/license.txt")));
    texts->addWidget(AddLink("LabelLicenceEnglish", QStringLiteral("GNU Lesser General Public License (englisch)"),
        QStringLiteral("https://www.gnu.org/licenses/old-licenses/lgpl-2.0.html")));
    texts->addWidget(AddLink("LabelLicenceGerman", QStringLiteral("GNU Lesser General Public License (deutsch)"),
        QStringLiteral("https://www.gnu.de/documents/lgpl-2.0.de.html")));
    texts->addStretch(1);

    m_next->setObjectName(QStringLiteral("ButtonNext"));
    m_next->setDefault(true);
    m_cancel->setObjectName(QStringLiteral("ButtonCancel"));
    connect(m_next, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_next);
    buttons->addWidget(m_cancel);

    auto *body = new QHBoxLayout;
    body->addWidget(picture);
    body->addLayout(texts, 1);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(body, 1);
    layout->addLayout(buttons);
    resize(480, 300);
    // Links cannot take the focus, so Tab goes between the two buttons.
    setTabOrder(m_next, m_cancel);

    FinishCreate();
    // Runs after FinishCreate, so the captions and hints set up there are the ones turned into
    // links.
    RefreshTexts();
    // Focus starts on weiter, the default button, so Enter answers OK.
    m_next->setFocus();
}

QLabel *TFormDialogLame::AddLabel(const char *name, const QString &text)
{
    auto *label = new QLabel(text, this);
    label->setObjectName(QString::fromLatin1(name));
    label->setWordWrap(true);
    return label;
}

QLabel *TFormDialogLame::AddLink(const char *name, const QString &text, const QString &url)
{
    QLabel *label = AddLabel(name, text);
    label->setToolTip(url);
    label->setTextFormat(Qt::RichText);
    // Rich text together with these flags lets both mouse and keyboard activate the anchor, which
    // emits linkActivated with its href.
    label->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    connect(label, &QLabel::linkActivated, this, [this](const QString &link) {
        // OpenLink may be left empty, and then a click does nothing.
        if (OpenLink)
            OpenLink(link);
    });
    // Links() returns the labels in the order AddLink was called.
    m_links << label;
    return label;
}

void TFormDialogLame::RefreshTexts()
{
    for (QLabel *link : std::as_const(m_links))
        ShowAsLink(link);
    // Mnemonics are assigned after the captions have changed, so the keys match the current texts.
    AssignMnemonics(this);
}

} // namespace wc
