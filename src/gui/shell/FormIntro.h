#pragma once

#include "gui/base/FormFPDialogMain.h"

class QLabel;
class QProgressBar;

namespace wc {

// The splash window shown while the main window is created: the start
// picture above a progress gauge.
class TIntro : public TFormFPDialogMain {
    Q_OBJECT
    Q_PROPERTY(QString ProgressText READ ProgressText WRITE SetProgressText)
public:
    explicit TIntro(QWidget *parent = nullptr);

    void Advance(int n);
    int Position() const;
    QString ProgressText() const;
    void SetProgressText(const QString &text);
    void RegisterTranslatedProperties() override;

    // "Intro_<language>.bmp" in the program folder, else "Intro.bmp".
    static QString PictureFile();

private:
    QLabel *m_picture;
    QProgressBar *m_gauge;
};

} // namespace wc
