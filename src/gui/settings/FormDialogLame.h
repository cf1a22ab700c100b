#pragma once

#include "gui/base/FormFPDialogMain.h"

#include <functional>

class QLabel;
class QPushButton;

namespace wc {

// The question at the start while the MP3 encoder is missing: may the free
// encoder be downloaded and installed? A picture, what the encoder is, that
// the MP3-Recorder plug-in comes with it, and under "Weitere
// Informationen:" three links (the encoder's licence, the LGPL in English
// and in German) that open in the desktop's browser. "weiter" closes with
// OK (install), "Abbrechen" and Escape with Cancel (not at this start).
// The explanations, link texts and addresses are installation data: the
// window's language file gives them, a link's address as its Hint.
// User-interface thread only.
class TFormDialogLame : public TFormFPDialogMain {
    Q_OBJECT
public:
    explicit TFormDialogLame(QWidget *parent = nullptr);

    // Opens an address of a link; by default in the desktop's browser.
    std::function<void(const QString &url)> OpenLink;

    QPushButton *ButtonNext() const { return m_next; }
    QPushButton *ButtonCancel() const { return m_cancel; }
    // The three link labels, in the order above.
    QList<QLabel *> Links() const { return m_links; }

protected:
    void RefreshTexts() override;

private:
    QLabel *AddLabel(const char *name, const QString &text);
    QLabel *AddLink(const char *name, const QString &text, const QString &url);

    QList<QLabel *> m_links;
    QPushButton *m_next;
    QPushButton *m_cancel;
};

} // namespace wc
