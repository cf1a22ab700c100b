#pragma once

#include "gui/service/FormDialogGlobalHttpGrabber.h"

class QLabel;
class QPlainTextEdit;

namespace wc {

// "Wavecatchery Update": what the update server's script found for a
// download (an update of the program, the encoder, the cutter), with its
// name, up to two links that install it when clicked, and a description.
// Runs the search by itself when first shown; ends by an installation (OK)
// or by its close button (Cancel). User-interface thread only.
class TFormDialogDownloadFinder : public TFormDialogGlobalHttpGrabber {
    Q_OBJECT
public:
    explicit TFormDialogDownloadFinder(
        QWidget *parent = nullptr, DownloadFinderPlace place = DownloadFinderPlace::FromSettings());

    QString &DownloadName() { return Finder().DownloadName; }
    QString &UserID() { return Finder().UserID; }
    void SetUpdateList(const QString &text) { Finder().SetUpdateList(text); }
    bool &Automatic() { return Finder().Automatic; }

    bool Search();
    bool HasResult() const { return Finder().HasResult(); }
    void Install(const QString &link) { Finder().Install(link); }
    QString ExpandMacros(const QString &text) { return Finder().ExpandMacros(text); }

    QLabel *LabelName() const { return m_name; }
    QLabel *LabelLink1() const { return m_link1; }
    QLabel *LabelLink2() const { return m_link2; }
    QPlainTextEdit *MemoDescription() const { return m_description; }

protected:
    void ShowResults() override;
    void paintEvent(QPaintEvent *event) override;

private:
    QLabel *MakeLink(const QString &name, QString DownloadFinder::*link);

    QLabel *m_name;
    QLabel *m_link1;
    QLabel *m_link2;
    QPlainTextEdit *m_description;
    bool m_searched = false;
};

} // namespace wc
