#pragma once

#include <QDialog>
#include <QPointer>
#include <QStringList>

namespace wc {

class TFormDialogExpertHtml;

// The base of every window: the common keyboard behaviour (Enter moves on like
// Tab, the mouse wheel acts as the arrow keys), the window's language file,
// and help, video and expert help topics from the help INI file.
//
// Language files: "<language folder>/<object name up to the first '_'>.XML",
//   <Window Name="FormStart" Caption="...">
//     <Component Name="ButtonSearch" Caption="Suche" Hint="Suche starten"/>
//   </Window>
// Each attribute other than Name names a property; only those listed in
// TranslatedProperties are applied, and never to objects whose class is in
// ExcludedClasses. Caption maps to a widget's text (title for windows and
// group boxes), Hint to its tool tip and status tip; any other name to the Qt
// property of that name.
//
// Subclasses build their widgets in their constructor and then call
// FinishCreate(), which applies the language file.
class TFormFPDialogMain : public QDialog {
    Q_OBJECT
public:
    explicit TFormFPDialogMain(QWidget *parent = nullptr, const QString &objectName = QString());
    ~TFormFPDialogMain() override;

    bool EnterAsTab = true;
    bool WheelAsArrows = true;
    bool RestoreDesignSize = false;
    int DesignWidth = 0;
    int DesignHeight = 0;
    QString HelpTopic;
    QString VideoTopic;
    QString ExpertPage;
    QStringList TranslatedProperties;
    QStringList ExcludedClasses;

    virtual void SetVideoTopic(const QString &text);
    virtual void SetExpertPage(const QString &text);
    virtual void SetHelpTopic(const QString &text);
    virtual void RegisterTranslatedProperties();
    // Re-applies texts that code sets; runs after the language file was applied.
    virtual void RefreshTexts() { }
    virtual void ShowExpert(bool flag = true);
    virtual void CloseExpert();
    virtual void ShowHelp();
    virtual void ShowVideo();

    // Reads this dialog's key in the HELP, VIDEO and EXPERT sections of the help
    // INI file and sets the three topics in that order.
    void SetHelpKeys(const QString &dialogKey);

    // The file ApplyLanguage reads for this window (may not exist).
    QString LanguageFile() const;

    // The expert help window, while one is open (process-wide).
    static TFormDialogExpertHtml *ExpertWindow();

protected:
    // Ends construction: design size, translated properties, language file.
    void FinishCreate();
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool HandleEnterKey(QWidget *focus, QKeyEvent *key);
    bool HandleWheel(QWidget *target, QWheelEvent *wheel);
};

// Applies the window's language file to it and everything it owns, then its
// RefreshTexts. Without the file nothing changes.
void ApplyLanguage(TFormFPDialogMain *window);
// ApplyLanguage for every open window in turn.
void ApplyLanguageToAll();
// Applies a language file to a root object; used by ApplyLanguage and for
// frames that are not windows of their own. False when the file is missing.
bool ApplyLanguageFile(
    QObject *root, const QString &file, const QStringList &properties, const QStringList &excludedClasses);

} // namespace wc
