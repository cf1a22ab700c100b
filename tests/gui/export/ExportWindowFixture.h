#pragma once

#include "export/ExportFixture.h"
#include "gui/base/AppFixture.h"
#include "gui/base/CancelWhen.h"
#include "gui/base/QSMsg.h"
#include "library/PlayList.h"
#include "support/Wait.h"

#include <QDialog>
#include <QPushButton>
#include <QTimer>

#include <functional>

namespace wc::test {

// Export windows over a library of small songs and a folder standing in for
// the player or the export target; message boxes are answered by the test.
class ExportWindowTest : public AppTest, protected ExportFixture {
protected:
    // Songs "Artist - Title" in the library, in a list of that order.
    void Songs(TPlayList &list, const QStringList &names, double seconds = 60)
    {
        QStringList paths;
        for (const QString &name : names)
            paths << Song(name, seconds);
        Fill(list, paths);
    }
    QString Msg(const char *key) const { return HasSettings() ? Settings().Text(QString::fromLatin1(key)) : key; }
    template<typename... Args> QString Format(const char *key, const Args &...arguments) const
    {
        return Settings().FormatText(QString::fromLatin1(key), arguments...);
    }
};

} // namespace wc::test
