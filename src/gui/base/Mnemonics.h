#pragma once

#include <QChar>
#include <QSet>

class QWidget;

namespace wc {

// Gives the buttons, check boxes, radio buttons, group boxes and the labels
// of fields of window an Alt key each: the first letter of its text no
// other control of the window has taken yet, in the order the controls were
// made. Texts that carry one already keep it. The texts come from the
// language files without marks, so this runs after every language change.
// A part shown on its own (a tab page) may be given its keys alone, with
// the letters taken outside it (the window's buttons) as `reserved`.
// User-interface thread only.
void AssignMnemonics(QWidget *window, const QSet<QChar> &reserved = {});

} // namespace wc
