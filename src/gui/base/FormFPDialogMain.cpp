/*
 * Gives the program's dialogs their common behaviour. This covers texts from a per-window language
 * XML file, help, video and expert pages looked up in the settings, one expert window shared by
 * all dialogs, Enter as Tab, and the mouse wheel as arrow keys. Each dialog installs itself as an
 * event filter of the whole application and handles only the keys and wheels of widgets in its own
 * window. FinishCreate records the design size that showEvent restores and applies the language.
 * ApplyLanguageToAll applies it again to every open top-level dialog.
 */
#include "gui/base/FormFPDialogMain.h"

#include "config/SystemHelpers.h"
#include "config/ZephraSettings.h"
#include "gui/base/FormDialogExpertHtml.h"
#include "platform/IniFile.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QMetaProperty>
#include <QUrl>
#include <QWheelEvent>
#include <QXmlStreamReader>

namespace wc {

namespace {

QPointer<TFormDialogExpertHtml> &expertWindow()
{
    // One expert window for the whole program. The QPointer turns null when the window frees
    // itself on close, which ExpertWindow and the show and close calls test.
    static QPointer<TFormDialogExpertHtml> window;
    return window;
}

bool isExcluded(const QObject *object, const QStringList &excludedClasses)
{
    // Compares the exact class name, so subclasses such as QLabel, which is a QFrame, are still
    // translated.
    return excludedClasses.contains(QString::fromLatin1(object->metaObject()->className()));
}

void setCaption(QObject *object, const QString &value)
{
    // The first match wins: windows take the caption as their title, and group boxes as their
    // title. Next comes any object with a text or a title property, and any other widget takes it
    // as its window title.
    if (auto *widget = qobject_cast<QWidget *>(object); widget && widget->isWindow()) {
        widget->setWindowTitle(value);
    } else if (auto *group = qobject_cast<QGroupBox *>(object)) {
        group->setTitle(value);
    } else if (object->metaObject()->indexOfProperty("text") >= 0) {
        object->setProperty("text", value);
    } else if (object->metaObject()->indexOfProperty("title") >= 0) {
        object->setProperty("title", value);
    } else if (auto *page = qobject_cast<QWidget *>(object)) {
        page->setWindowTitle(value); // docked windows: their tab caption
    }
}

void setHint(QObject *object, const QString &value)
{
    object->setProperty("toolTip", value);
    object->setProperty("statusTip", value);
}

void applyProperty(QObject *object, const QString &property, const QString &value)
{
    if (property == QLatin1String("Caption"))
        setCaption(object, value);
    else if (property == QLatin1String("Hint"))
        setHint(object, value);
    else if (object->metaObject()->indexOfProperty(property.toLatin1().constData()) >= 0)
        object->setProperty(property.toLatin1().constData(), value);
}

QObject *findComponent(QObject *root, const QString &name)
{
    // The root also matches by its name before the first underscore, for example FormStart_2 for
    // FormStart; children must carry the exact name.
    if (root->objectName() == name || root->objectName().section(QLatin1Char('_'), 0, 0) == name)
        return root;
    return root->findChild<QObject *>(name);
}

QString helpPage(const QString &helpFile, const QString &topic)
{
    const QFileInfo info(helpFile);
    // helpFile may name a folder or a file; example: help file /h/x.html with topic a.htm gives
    // /h/a.htm, and with no topic gives /h/x.html itself.
    const QString folder = info.isDir() ? info.absoluteFilePath() : info.absolutePath();
    if (topic.isEmpty())
        return info.isFile() ? info.absoluteFilePath() : QDir(folder).filePath(QStringLiteral("Help/index.html"));
    return QDir(folder).filePath(topic);
}

} // namespace

bool ApplyLanguageFile(
    QObject *root, const QString &file, const QStringList &properties, const QStringList &excludedClasses)
{
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    QXmlStreamReader xml(&in);
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        const auto attributes = xml.attributes();
        // Example: an element with Name="ButtonBack" Caption="Back" Hint="Cancel" sets that
        // button's caption and both tips, when both properties are listed.
        const QString name = attributes.value(QLatin1String("Name")).toString();
        if (name.isEmpty())
            continue;
        QObject *component = findComponent(root, name);
        if (!component || isExcluded(component, excludedClasses))
            continue;
        for (const QXmlStreamAttribute &attribute : attributes) {
            const QString property = attribute.name().toString();
            if (property != QLatin1String("Name") && properties.contains(property))
                applyProperty(component, property, attribute.value().toString());
        }
    }
    // Properties set before a parse error stay set.
    return !xml.hasError();
}

void ApplyLanguage(TFormFPDialogMain *window)
{
    if (!window || !QFileInfo::exists(window->LanguageFile()))
        return;
    ApplyLanguageFile(window, window->LanguageFile(), window->TranslatedProperties, window->ExcludedClasses);
    window->RefreshTexts();
}

void ApplyLanguageToAll()
{
    const auto windows = QApplication::topLevelWidgets();
    // Dialogs that are not top-level widgets are not reached here.
    for (QWidget *widget : windows) {
        if (auto *form = qobject_cast<TFormFPDialogMain *>(widget))
            ApplyLanguage(form);
    }
}

TFormFPDialogMain::TFormFPDialogMain(QWidget *parent, const QString &objectName)
    : QDialog(parent)
{
    // Default: the class name without namespace and 'T' (here always this
    // class's; the classes below pass their own default).
    setObjectName(objectName.isEmpty()
            ? QString::fromLatin1(metaObject()->className()).section(QLatin1String("::"), -1).mid(1)
            : objectName);
    // Windows that never reach FinishCreate still follow language switches.
    TFormFPDialogMain::RegisterTranslatedProperties();
    // Every event of the application passes this filter; eventFilter below lets through everything
    // except this window's keys and wheels.
    qApp->installEventFilter(this);
}

TFormFPDialogMain::~TFormFPDialogMain() = default;

void TFormFPDialogMain::FinishCreate()
{
    // The size after the subclass has laid out its content; showEvent restores it when
    // RestoreDesignSize is set.
    DesignWidth = width();
    DesignHeight = height();
    RegisterTranslatedProperties();
    ApplyLanguage(this);
}

void TFormFPDialogMain::RegisterTranslatedProperties()
{
    TranslatedProperties = {QStringLiteral("Caption"), QStringLiteral("Hint")};
    // Tray icons and plain panels keep what code gives them.
    ExcludedClasses = {QStringLiteral("QSystemTrayIcon"), QStringLiteral("QFrame")};
}

QString TFormFPDialogMain::LanguageFile() const
{
    if (!HasSettings())
        return QString();
    const QString folder = Settings().LanguageFolder();
    if (folder.isEmpty())
        return QString();
    // The folder is joined without a separator, and the name is cut at its first underscore:
    // folder /lang/de/ and FormStart_2 give /lang/de/FormStart.XML.
    return folder + objectName().section(QLatin1Char('_'), 0, 0) + QStringLiteral(".XML");
}

void TFormFPDialogMain::SetHelpTopic(const QString &text)
{
    HelpTopic = HasSettings() ? Settings().HelpValue(QStringLiteral("HELP"), text) : QString();
}

void TFormFPDialogMain::SetVideoTopic(const QString &text)
{
    VideoTopic = HasSettings() ? Settings().HelpValue(QStringLiteral("VIDEO"), text) : QString();
}

void TFormFPDialogMain::SetExpertPage(const QString &text)
{
    ExpertPage = HasSettings() ? Settings().HelpValue(QStringLiteral("EXPERT"), text) : QString();
    // An open expert window follows the new page at once.
    if (expertWindow())
        ShowExpert(true);
}

void TFormFPDialogMain::SetHelpKeys(const QString &dialogKey)
{
    // Without a help INI file the topics stay as they were.
    if (!HasSettings() || !QFileInfo(Settings().HelpIniFile()).isFile())
        return;
    // Read with an empty default; the setters then look the value up again,
    // so a value that is itself a key of its section is resolved once more.
    const IniFile help(Settings().HelpIniFile());
    SetHelpTopic(help.readString(QStringLiteral("HELP"), dialogKey, QString()));
    SetVideoTopic(help.readString(QStringLiteral("VIDEO"), dialogKey, QString()));
    SetExpertPage(help.readString(QStringLiteral("EXPERT"), dialogKey, QString()));
}

void TFormFPDialogMain::ShowHelp()
{
    if (HasSettings())
        OpenUrl(QUrl::fromLocalFile(helpPage(Settings().HelpFile(), HelpTopic)).toString());
}

void TFormFPDialogMain::ShowVideo()
{
    if (HasSettings() && !VideoTopic.isEmpty())
        OpenUrl(QUrl::fromLocalFile(helpPage(Settings().HelpFile(), VideoTopic)).toString());
}

TFormDialogExpertHtml *TFormFPDialogMain::ExpertWindow() { return expertWindow(); }

void TFormFPDialogMain::ShowExpert(bool)
{
    if (!expertWindow()) {
        expertWindow() = new TFormDialogExpertHtml(
            QApplication::activeWindow() ? QApplication::activeWindow()->window() : nullptr);
        expertWindow()->show();
    }
    if (!ExpertPage.isEmpty() && HasSettings()) {
        // A page containing "://" is a full address; any other is appended to ExpertPath without a
        // separator.
        const QString page
            = ExpertPage.contains(QLatin1String("://")) ? ExpertPage : Settings().ExpertPath() + ExpertPage;
        expertWindow()->Navigate(page);
    }
}

void TFormFPDialogMain::CloseExpert()
{
    if (expertWindow()) {
        // Deleted at once rather than later, so ExpertWindow is null as soon as this returns.
        delete expertWindow().data();
        QCoreApplication::processEvents();
    }
}

void TFormFPDialogMain::showEvent(QShowEvent *event)
{
    // Resized before the base class shows it, so the dialog appears at the size FinishCreate
    // recorded.
    if (RestoreDesignSize && DesignWidth > 0)
        resize(DesignWidth, DesignHeight);
    QDialog::showEvent(event);
}

bool TFormFPDialogMain::eventFilter(QObject *watched, QEvent *event)
{
    // Only widgets' keys and wheels matter here. Events for other objects
    // are not even looked at: calls queued from the engine's threads are
    // handed over to their receiver (QueuedCalls), not to this filter, which
    // sees them first.
    if (!watched->isWidgetType())
        return QDialog::eventFilter(watched, event);
    const auto type = event->type();
    if (type != QEvent::KeyPress && type != QEvent::Wheel)
        return QDialog::eventFilter(watched, event);
    auto *widget = qobject_cast<QWidget *>(watched);
    if (!widget || widget->window() != this)
        return QDialog::eventFilter(watched, event);
    if (type == QEvent::KeyPress)
        return HandleEnterKey(widget, static_cast<QKeyEvent *>(event)) || QDialog::eventFilter(watched, event);
    return HandleWheel(widget, static_cast<QWheelEvent *>(event)) || QDialog::eventFilter(watched, event);
}

bool TFormFPDialogMain::HandleEnterKey(QWidget *focus, QKeyEvent *key)
{
    // Returns false for every key it does not take, so the filter passes that event on.
    if (!EnterAsTab || (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter))
        return false;
    if (key->modifiers() & (Qt::AltModifier | Qt::ControlModifier))
        return false;
    // Buttons keep Enter, so a focused button still fires.
    if (qobject_cast<QAbstractButton *>(focus))
        return false;
    // Shift+Enter moves to the previous field, and plain Enter to the next.
    focusNextPrevChild(!(key->modifiers() & Qt::ShiftModifier));
    return true;
}

bool TFormFPDialogMain::HandleWheel(QWidget *target, QWheelEvent *wheel)
{
    if (!WheelAsArrows)
        return false;
    // Towards the user (negative delta) means down.
    const int key = wheel->angleDelta().y() <= 0 ? Qt::Key_Down : Qt::Key_Up;
    // The focused widget of this dialog gets the key, else the widget under the wheel; the wheel
    // event itself is always consumed.
    QWidget *receiver = QApplication::focusWidget() && QApplication::focusWidget()->window() == this
        ? QApplication::focusWidget()
        : target;
    // One press is sent per wheel event whatever its size, 120 or 240; a purely horizontal wheel,
    // with a y delta of 0, gives Down.
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QCoreApplication::sendEvent(receiver, &press);
    return true;
}

} // namespace wc
