// The splash window: its progress, its text and picture in the language
// chosen.
#include "gui/shell/FormIntro.h"
#include "gui/base/AppFixture.h"

#include <QFile>

namespace wc::test {
namespace {

using IntroTest = AppTest;

TEST_F(IntroTest, AdvanceAddsUpToTheMaximum)
{
    // Advance adds to the position and stops at 100: 90 plus 10 gives 100, and a further 25 leaves
    // it at 100.
    TIntro intro;
    EXPECT_EQ(intro.Position(), 0);
    intro.Advance(90);
    EXPECT_EQ(intro.Position(), 90);
    intro.Advance(10);
    EXPECT_EQ(intro.Position(), 100);
    intro.Advance(25);
    EXPECT_EQ(intro.Position(), 100);
}

TEST_F(IntroTest, ProgressTextComesFromTheLanguageFile)
{
    const struct {
        int language;
        const char *text;
    } cases[] = {{0, "Initialisierung ..."}, {1, "Starting ..."}};
    // Each language reads Intro.XML from its own language folder, which gives the German or the
    // English progress text.
    for (const auto &c : cases) {
        settings().SetLanguage(c.language);
        TIntro intro;
        EXPECT_EQ(intro.LanguageFile(), settings().LanguageFolder() + QStringLiteral("Intro.XML"));
        EXPECT_EQ(intro.ProgressText(), QString::fromUtf8(c.text)) << "language " << c.language;
    }

    // Overwriting the current language's Intro.XML shows that the text is read from that file when
    // an intro is built.
    writeFile(settings().LanguageFolder() + QStringLiteral("Intro.XML"),
        R"(<Window Name="Intro"><Component Name="Intro" ProgressText="Lade ..."/></Window>)");
    TIntro intro;
    EXPECT_EQ(intro.ProgressText(), QStringLiteral("Lade ..."));
}

TEST_F(IntroTest, PictureFollowsTheLanguage)
{
    // The picture for the language, Intro_0.bmp, is preferred; once it is removed, Intro.bmp is
    // used.
    EXPECT_EQ(TIntro::PictureFile(), programDir() + QStringLiteral("Intro_0.bmp"));
    QFile::remove(programDir() + QStringLiteral("Intro_0.bmp"));
    EXPECT_EQ(TIntro::PictureFile(), programDir() + QStringLiteral("Intro.bmp"));
}

} // namespace
} // namespace wc::test
