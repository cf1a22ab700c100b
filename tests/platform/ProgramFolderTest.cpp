#include "platform/ProgramFolder.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

using wc::LocateProgramFolder;
using wc::test::TempDir;

// Each layout the program meets: the build tree and an unpacked folder (data
// beside the programs), an installation under some prefix (bin/ beside
// share/wavecatchery), a folder named by the environment, and nothing found.
TEST(ProgramFolder, FoundBesideTheProgramOrInTheInstallationsShareFolder)
{
    const struct {
        const char *name;
        QStringList folders; // below the scratch folder
        const char *named;   // WAVECATCHERY_PROGRAM_DIR, relative to the scratch folder
        const char *expected;
        bool installed;
    } cases[] = {
        {"build tree", {"bin/Languages"}, "", "bin/", false},
        {"installation", {"bin", "share/wavecatchery/Languages"}, "", "share/wavecatchery/", true},
        {"installation without language tables", {"bin", "share/wavecatchery"}, "", "share/wavecatchery/", true},
        {"data beside an installed program wins", {"bin/Languages", "share/wavecatchery/Languages"}, "", "bin/", false},
        {"another program's share folder is not ours", {"bin", "share/other/Languages"}, "", "bin/", false},
        {"nothing found", {"bin"}, "", "bin/", false},
        {"named by the environment", {"bin", "share/wavecatchery/Languages", "elsewhere"}, "elsewhere", "elsewhere/",
            false},
    };
    for (const auto &c : cases) {
        TempDir dir;
        for (const QString &folder : c.folders)
            ASSERT_TRUE(QDir().mkpath(dir.file(folder)));
        const QString named = *c.named ? dir.file(QString::fromLatin1(c.named)) : QString();
        const wc::ProgramFolder found = LocateProgramFolder(dir.file("bin"), named);
        EXPECT_EQ(found.path, dir.path() + "/" + c.expected) << c.name;
        EXPECT_EQ(found.installed, c.installed) << c.name;
    }
}
