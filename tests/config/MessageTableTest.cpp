/*
 * Loads XML message tables from temporary files and checks how names are matched, how values are
 * decoded, how later files merge into earlier ones, and how FormatMessage fills printf-style
 * placeholders from an argument list.
 */
#include "config/MessageTable.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

using wc::MessageTable;
using wc::test::TempDir;

TEST(MessageTable, DecodesEntitiesOnceAndBackslashN)
{
    TempDir dir;
    dir.write("t.xml",
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Variables>\n"
        "  <Item Name=\" MSG_Two \" Value=\"first\\nsecond\"/>\n"
        "  <Item Name=\"MSG_Amp\" Value=\"&amp;lt;\"/>\n"
        "  <Item Name=\"MSG_Num\" Value=\"&#228;&#x20AC; &quot;q&quot; \"/>\n"
        "</Variables>\n");
    MessageTable table;
    ASSERT_TRUE(table.loadFile(dir.file("t.xml")));
    // Names are trimmed and matched regardless of case, and a literal backslash-n in a value
    // becomes CR LF.
    EXPECT_EQ(table.value("MSG_Two"), "first\r\nsecond");
    EXPECT_EQ(table.value("msg_two"), "first\r\nsecond");
    // Entities are decoded once: &amp;lt; yields the text &lt;, not <.
    EXPECT_EQ(table.value("MSG_Amp"), "&lt;");
    EXPECT_EQ(table.value("MSG_Num"), QStringLiteral("ä€ \"q\""));
    EXPECT_EQ(table.value("MSG_None", "fallback"), "fallback");
}

TEST(MessageTable, LaterFilesUpdateAndAppendButNeverRemove)
{
    TempDir dir;
    dir.write("de.xml", "<V><I Name=\"A\" Value=\"a-de\"/><I Name=\"B\" Value=\"b-de\"/></V>");
    dir.write("en.xml", "<V><I Name=\"a\" Value=\"a-en\"/><I Name=\"C\" Value=\"c-en\"/></V>");
    MessageTable table;
    table.loadFile(dir.file("de.xml"));
    table.loadFile(dir.file("en.xml"));
    // The later file's lowercase a overrides A, yet names keeps the first spelling and order, and
    // a missing file returns false without clearing entries.
    EXPECT_EQ(table.value("A"), "a-en");
    EXPECT_EQ(table.value("B"), "b-de");
    EXPECT_EQ(table.value("C"), "c-en");
    EXPECT_EQ(table.names(), QStringList({"A", "B", "C"}));
    EXPECT_FALSE(table.loadFile(dir.file("missing.xml")));
    EXPECT_EQ(table.count(), 3);
}

TEST(MessageTable, FormatMessage)
{
    using wc::FormatMessage;
    EXPECT_EQ(FormatMessage("User: %s [%s]", {"anna", "box"}), "User: anna [box]");
    EXPECT_EQ(FormatMessage("%d songs, %.2f MB, 100%%", {12, 3.14159}), "12 songs, 3.14 MB, 100%");
    EXPECT_EQ(FormatMessage("[%5d|%-4s]", {42, "ab"}), "[   42|ab  ]");
    // A placeholder with no argument left stays as written, and a lone trailing % is kept.
    EXPECT_EQ(FormatMessage("missing %s and %s", {"one"}), "missing one and %s");
    EXPECT_EQ(FormatMessage("trailing %", {}), "trailing %");
}
