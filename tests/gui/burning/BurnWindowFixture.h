#pragma once

#include "burning/FakeBurner.h"
#include "export/ExportFixture.h"
#include "gui/base/AppFixture.h"
#include "gui/base/CancelWhen.h"
#include "gui/base/QSMsg.h"
#include "gui/burning/FormDialogBurn_Global.h"
#include "library/PlayList.h"
#include "support/Wait.h"

#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include <functional>
#include <memory>
#include <ostream>

// Texts in failure messages as text.
inline void PrintTo(const QString &text, std::ostream *out) { *out << '"' << text.toStdString() << '"'; }

namespace wc::test {

// Burn windows in English over a fake burner: one writer /dev/sr0 with
// every capability, an empty CD-R, four write speeds; each test changes
// what it needs through `configure` before the dialog is made. The burner
// the dialog's component runs on is reachable while it lives (Burner()).
class BurnWindowTest : public AppTest, protected ExportFixture {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        settings().SetLanguage(1);
    }

    TBurningSDK::BurnerFactory Factory()
    {
        return [this] {
            auto burner = CdWriter(log);
            if (configure)
                configure(*burner);
            m_burner = burner.get();
            return burner;
        };
    }
    FakeBurner *Burner() const { return m_burner; }

    // Songs "Artist - Title" of `seconds` each whose list entries claim
    // `minutes` each, so discs fill without hours of audio.
    void Songs(const QStringList &names, double minutes = 3, double seconds = 1)
    {
        songs.AllowDuplicatePaths = songs.AllowDuplicateTitles = true;
        for (const QString &name : names) {
            songs.AddFile(Song(name, seconds));
            songs.SelectEntry(songs.Count() - 1);
            songs.SetDuration(SecondsToDays(minutes * 60));
        }
    }

    // Shows the dialog and waits until the writers are listed and the
    // first one is read (a wait for its disc must be answered by a
    // CancelWhen made before).
    static bool Open(TFormDialogBurn_Global &dialog)
    {
        dialog.show();
        return WaitUntil([&] { return dialog.ComboBoxBurnDevices()->count() > 0; });
    }
    static QString Msg(const char *key) { return Settings().Text(QString::fromLatin1(key)); }
    static QStringList Lines(const QComboBox *box)
    {
        QStringList lines;
        for (int i = 0; i < box->count(); ++i)
            lines << box->itemText(i);
        return lines;
    }
    std::shared_ptr<FakeBurnerLog> log = std::make_shared<FakeBurnerLog>();
    std::function<void(FakeBurner &)> configure;
    TPlayList songs;

private:
    FakeBurner *m_burner = nullptr;
};

} // namespace wc::test
