/*
 * Tests loading and saving the export dialog settings in an ini file. Missing keys give 700 and 80
 * with numbering on, and section and key names match whatever their case. In these cases Format 1
 * or no Format means numbered, while 2 or an unknown 7 means not numbered. Saving with numbering
 * off writes Format 2, and the sizes read back unchanged.
 */
#include "export/ExportDialogSettings.h"

#include "platform/IniFile.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

using namespace wc;

TEST(ExportDialogSettings, DefaultsFormatsAndWriteBack)
{
    wc::test::TempDir dir;
    const struct {
        const char *text;
        int maxSize;
        int maxMinutes;
        bool numbered;
    } cases[] = {
        {"", 700, 80, true},
        {"[EXPORTDLG]\nMaxSize=640\nMaxMinutes=74\nFormat=1\n", 640, 74, true},
        {"[exportdlg]\nformat=2\n", 700, 80, false},
        {"[EXPORTDLG]\nFormat=7\n", 700, 80, false},
    };
    for (const auto &c : cases) {
        dir.write("Wavecatchery.Ini", c.text);
        IniFile ini(dir.file("Wavecatchery.Ini"));
        const ExportDialogSettings settings = ExportDialogSettings::Load(ini);
        EXPECT_EQ(settings.maxSize, c.maxSize) << c.text;
        EXPECT_EQ(settings.maxMinutes, c.maxMinutes) << c.text;
        EXPECT_EQ(settings.numbered, c.numbered) << c.text;
    }
    IniFile ini(dir.file("Wavecatchery.Ini"));
    ASSERT_TRUE((ExportDialogSettings {1024, 90, false}.Save(ini)));
    EXPECT_EQ(ini.readInteger("EXPORTDLG", "Format", 0), 2);
    const ExportDialogSettings back = ExportDialogSettings::Load(ini);
    EXPECT_EQ(back.maxSize, 1024);
    EXPECT_EQ(back.maxMinutes, 90);
}
