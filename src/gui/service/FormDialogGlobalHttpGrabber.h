#pragma once

#include "gui/base/FormDialogOkCancel.h"
#include "scripting/DownloadFinder.h"

#include <memory>

class QPlainTextEdit;

namespace wc {

// The script-driven link searcher: a dialog around a DownloadFinder whose
// searches and installations show the wait window (text, gauge, cancel),
// ask and report through the program's message boxes, and log into the
// protocol memo (shown only for an update source that is no web address).
// User-interface thread only.
class TFormDialogGlobalHttpGrabber : public TFormDialogOkCancel {
    Q_OBJECT
public:
    explicit TFormDialogGlobalHttpGrabber(
        QWidget *parent, DownloadFinderPlace place, const QString &objectName = QString());
    ~TFormDialogGlobalHttpGrabber() override;

    DownloadFinder &Finder() { return *m_finder; }
    const DownloadFinder &Finder() const { return *m_finder; }
    QPlainTextEdit *Protocol() const { return m_protocol; }
    // Downloads follow the wait window's gauge and cancel button.
    bool &ShowProgress() { return m_finder->ShowProgress; }
    const QString &ServerBase() const { return m_finder->Place().serverBase; }

protected:
    // The finder's reports changed: subclasses show them.
    virtual void ShowResults() { }

private:
    void WireView();

    std::unique_ptr<DownloadFinder> m_finder;
    QPlainTextEdit *m_protocol;
};

} // namespace wc
