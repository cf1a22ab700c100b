/*
 * Tests DeviceRoot, which holds paths on a player to one top folder. It maps stored backslash
 * paths to absolute ones and back, and it refuses file operations whose target lies outside the
 * root or behind a symbolic link. The fixture builds a device folder with one song and a link to a
 * sibling folder. That sibling folder holds a file that must survive, so each refused case can
 * also check that nothing on disk changed.
 */
#include "export/DeviceRoot.h"

#include "support/TempDir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

using namespace wc;

namespace {

class DeviceRootTest : public ::testing::Test {
protected:
    DeviceRootTest()
    {
        m_dir.write("device/Rock/a.MP3", "a");
        m_dir.write("outside/precious.MP3", "only copy");
        // The link sits inside the device folder but resolves outside it. By its text alone a path
        // through it looks contained, yet the tests expect it to be refused.
        QFile::link(m_dir.file("outside"), m_dir.file("device/link"));
        m_root = DeviceRoot(m_dir.file("device"));
    }
    // Joins the root path and the relative part with '/' and does no normalizing, so "../"
    // segments reach DeviceRoot exactly as written.
    QString Device(const QString &relative) const { return m_root.Path() + '/' + relative; }

    wc::test::TempDir m_dir;
    DeviceRoot m_root;
};

} // namespace

TEST_F(DeviceRootTest, StoredPathsLeavingTheRootAreRefused)
{
    ASSERT_TRUE(m_root.IsValid());
    // A leading backslash is optional and "." segments are dropped. Any ".." is refused, even one
    // that would come back inside the root, as in \Rock\..\Rock\a.MP3. A link segment is refused
    // too, and so are the root itself and the empty string.
    const struct {
        QString stored;
        QString absolute; // empty: refused
    } cases[] = {
        {"\\Rock\\a.MP3", "Rock/a.MP3"},
        {"Rock/a.MP3", "Rock/a.MP3"},
        {"\\.\\Rock\\.\\a.MP3", "Rock/a.MP3"},
        {"\\..\\outside\\precious.MP3", ""},
        {"\\Rock\\..\\..\\outside\\precious.MP3", ""},
        {"\\Rock\\..\\Rock\\a.MP3", ""},
        {"\\link\\precious.MP3", ""},
        {"\\", ""},
        {"", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(m_root.FromStored(c.stored), c.absolute.isEmpty() ? QString() : Device(c.absolute))
            << c.stored.toStdString();
    EXPECT_EQ(m_root.ToStored(Device("Rock/a.MP3")), "\\Rock\\a.MP3");
    EXPECT_EQ(m_root.ToStored(m_dir.file("outside/precious.MP3")), "");
    // The root folder has no stored form of its own, so it maps to an empty string, just as a path
    // outside does.
    EXPECT_EQ(m_root.ToStored(m_root.Path()), "");
}

TEST_F(DeviceRootTest, NothingBehindALinkOrOutsideIsDeletedMovedOrWritten)
{
    const QString precious = Device("link/precious.MP3");
    EXPECT_FALSE(m_root.Contains(precious));
    EXPECT_FALSE(m_root.RemoveFile(precious));
    EXPECT_FALSE(m_root.RemoveFile(m_dir.file("outside/precious.MP3")));
    EXPECT_FALSE(m_root.RemoveFile(Device("../outside/precious.MP3")));
    EXPECT_FALSE(m_root.MoveWithoutReplacing(precious, Device("precious.MP3")));
    EXPECT_FALSE(m_root.MoveWithoutReplacing(Device("Rock/a.MP3"), Device("link/a.MP3")));
    EXPECT_FALSE(m_root.MakeFolders(Device("link/new")));
    // The root itself may never be removed, even though RemoveFolderIfEmpty succeeds on an empty
    // subfolder in the next test.
    EXPECT_FALSE(m_root.RemoveFolderIfEmpty(m_root.Path()));
    EXPECT_TRUE(QFile::exists(m_dir.file("outside/precious.MP3")));
    EXPECT_TRUE(QFile::exists(Device("Rock/a.MP3")));
    EXPECT_FALSE(QFile::exists(m_dir.file("outside/new")));
}

TEST_F(DeviceRootTest, MovesNeverReplaceAFile)
{
    m_dir.write("device/a.MP3", "top");
    // A move onto an existing name fails and changes neither file; only the free name b.MP3
    // succeeds, after which Rock is empty and can go.
    EXPECT_FALSE(m_root.MoveWithoutReplacing(Device("Rock/a.MP3"), Device("a.MP3")));
    EXPECT_EQ(wc::test::TempDir::read(Device("a.MP3")), "top");
    EXPECT_EQ(wc::test::TempDir::read(Device("Rock/a.MP3")), "a");
    EXPECT_TRUE(m_root.MoveWithoutReplacing(Device("Rock/a.MP3"), Device("b.MP3")));
    EXPECT_TRUE(m_root.RemoveFolderIfEmpty(Device("Rock")));
    EXPECT_FALSE(QFileInfo::exists(Device("Rock")));
}

TEST(DeviceRoot, ANonFolderIsNoRoot)
{
    wc::test::TempDir dir;
    EXPECT_FALSE(DeviceRoot(dir.write("file", "x")).IsValid());
    EXPECT_FALSE(DeviceRoot(dir.file("missing")).IsValid());
    // A default-constructed root is invalid, and FromStored then yields empty for any input.
    EXPECT_EQ(DeviceRoot().FromStored("\\a.MP3"), "");
}
