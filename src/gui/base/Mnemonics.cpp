/*
 * Gives Alt-key marks to the buttons, group boxes and buddy labels of a window. Marked inserts '&'
 * before the first free letter of a text, and MarkOf reads back the letter a text already marks.
 * AssignMnemonics first collects every letter that is already taken, then marks the remaining
 * visible, non-empty texts in findChildren order.
 */
#include "gui/base/Mnemonics.h"

#include <QAbstractButton>
#include <QGroupBox>
#include <QLabel>
#include <QSet>
#include <QWidget>

namespace wc {

namespace {

// The text with '&' before its first letter not in taken; unchanged when no
// letter is free.
QString Marked(const QString &text, QSet<QChar> &taken)
{
    // Example: "Save" with 's' taken skips 'S', finds 'a' free and returns "S&ave". Digits count
    // as letters too.
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar letter = text.at(i).toLower();
        if (!letter.isLetterOrNumber() || taken.contains(letter))
            continue;
        taken.insert(letter);
        return text.left(i) + QLatin1Char('&') + text.mid(i);
    }
    return text;
}

// The lowercased character after the first '&', or a null QChar when there is no '&' or it ends
// the text.
QChar MarkOf(const QString &text)
{
    const qsizetype at = text.indexOf(QLatin1Char('&'));
    return at >= 0 && at + 1 < text.size() ? text.at(at + 1).toLower() : QChar();
}

} // namespace

void AssignMnemonics(QWidget *window, const QSet<QChar> &reserved)
{
    QList<QWidget *> controls;
    for (QWidget *child : window->findChildren<QWidget *>()) {
        // A label with no buddy has nothing to move focus to, so it gets no key.
        if (auto *label = qobject_cast<QLabel *>(child); label && !label->buddy())
            continue;
        if (qobject_cast<QAbstractButton *>(child) || qobject_cast<QGroupBox *>(child) || qobject_cast<QLabel *>(child))
            controls << child;
    }
    const auto textOf = [](QWidget *control) {
        if (auto *button = qobject_cast<QAbstractButton *>(control))
            return button->text();
        if (auto *group = qobject_cast<QGroupBox *>(control))
            return group->title();
        return static_cast<QLabel *>(control)->text();
    };
    const auto setText = [](QWidget *control, const QString &text) {
        if (auto *button = qobject_cast<QAbstractButton *>(control))
            button->setText(text);
        else if (auto *group = qobject_cast<QGroupBox *>(control))
            group->setTitle(text);
        else
            static_cast<QLabel *>(control)->setText(text);
    };
    // All existing marks are gathered before any new one is placed. Without this, an earlier
    // control could take a letter that a later control already carries.
    QSet<QChar> taken = reserved;
    for (QWidget *control : std::as_const(controls)) {
        if (const QChar mark = MarkOf(textOf(control)); !mark.isNull())
            taken.insert(mark);
    }
    for (QWidget *control : std::as_const(controls)) {
        // Hidden controls and picture buttons have no key to give.
        const QString text = textOf(control);
        if (control->isHidden() || text.isEmpty() || !MarkOf(text).isNull())
            continue;
        setText(control, Marked(text, taken));
    }
}

} // namespace wc
