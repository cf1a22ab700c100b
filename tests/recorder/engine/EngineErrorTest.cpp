/*
 * Checks that the user-facing error file has one line for every EngineError code and no extras.
 * Also checks that the last error set by SetLastError is kept separately for each thread.
 */
#include "recorder/engine/EngineError.h"

#include <QFile>
#include <QMap>

#include <gtest/gtest.h>

#include <thread>

using namespace wc::engine;

namespace {

// The error texts as the player reads them: "code=text -> explanation".
QMap<int, QString> ErrorTexts()
{
    QMap<int, QString> texts;
    QFile file(qEnvironmentVariable("WC_DATA_DIR") + QStringLiteral("/bass.err"));
    // A missing file leaves the map empty, which the first test reports as not found.
    if (!file.open(QIODevice::ReadOnly))
        return texts;
    for (const QByteArray &raw : file.readAll().split('\n')) {
        const QString line = QString::fromUtf8(raw).trimmed();
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        bool ok = false;
        const int code = line.left(eq).toInt(&ok);
        // eq > 0 rejects lines with no '=' (indexOf gives -1) and lines with an empty code. A
        // repeated code overwrites the earlier text.
        if (eq > 0 && ok)
            texts.insert(code, line.mid(eq + 1));
    }
    return texts;
}

} // namespace

TEST(EngineError, EveryCodeHasAnExplanationForUsers)
{
    const QMap<int, QString> texts = ErrorTexts();
    ASSERT_FALSE(texts.isEmpty()) << "bass.err not found in WC_DATA_DIR";
    const EngineError all[] = {EngineError::Ok, EngineError::Init, EngineError::Device, EngineError::FileOpen,
        EngineError::Format, EngineError::Codec, EngineError::Network, EngineError::Timeout, EngineError::NotFound,
        EngineError::Handle, EngineError::Busy, EngineError::Create, EngineError::Unknown};
    // Each text needs some words before '->' and an explanation of more than five characters after
    // it, once trimmed.
    for (EngineError error : all) {
        const int code = int(error);
        ASSERT_TRUE(texts.contains(code)) << ErrorName(error);
        const QString text = texts.value(code);
        const qsizetype arrow = text.indexOf(QStringLiteral("->"));
        ASSERT_GT(arrow, 0) << ErrorName(error);
        EXPECT_GT(text.mid(arrow + 2).trimmed().size(), 5) << ErrorName(error);
    }
    // Equal sizes mean the file has no code beyond the enum's values.
    EXPECT_EQ(texts.size(), int(std::size(all))) << "a line for a code the engine does not have";
}

TEST(EngineError, LastErrorBelongsToTheThread)
{
    SetLastError(EngineError::Timeout, QStringLiteral("here"));
    EngineError seenThere = EngineError::Unknown;
    std::thread other([&] {
        seenThere = LastError();
        SetLastError(EngineError::Network, QStringLiteral("there"));
    });
    other.join();
    // A new thread starts at Ok, and the error it sets does not reach this thread.
    EXPECT_EQ(seenThere, EngineError::Ok);
    EXPECT_EQ(LastError(), EngineError::Timeout);
    EXPECT_EQ(LastErrorDetail(), QStringLiteral("here"));
    ClearLastError();
    EXPECT_EQ(LastError(), EngineError::Ok);
}
