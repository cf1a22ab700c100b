/*
 * Tests how wc::TRecordList keeps its cursor and owns its records, using Name, a record that logs
 * its value into a shared list when destroyed, and Names, a subclass that logs each index passed
 * to Delete. Together they show which calls destroy records (Delete, Clear, destruction of the
 * list) and which only unlink them (RemoveRecord). They also show how the current index moves:
 * Append selects the new record, and an out-of-range GetRecord or Select resets the index to -1.
 */
#include "library/Records.h"

#include <QStringList>

#include <gtest/gtest.h>

namespace {

struct Name : wc::TRecord {
    explicit Name(QString v, QStringList *log = nullptr)
        : value(std::move(v))
        , released(log)
    {
    }
    // Writes the value to the log so a test can see which records were destroyed and in what
    // order; a record built without a log is destroyed without a trace.
    ~Name() override
    {
        if (released)
            *released << value;
    }
    QString value;
    QStringList *released;
};

// A list that records every Delete call, like a subclass with notifications.
class Names : public wc::TRecordList<Name> {
public:
    // Clear runs here, while Names still exists, so the records are freed through the overriding
    // Delete and logged; a virtual call made in the base destructor would reach only the base
    // version.
    ~Names() override { Clear(); }
    // Logs the index before forwarding, which makes the order Clear uses visible.
    void Delete(int index) override
    {
        deletes << index;
        TRecordList::Delete(index);
    }
    QStringList values()
    {
        QStringList out;
        // Saves the cursor, walks with Select and restores it, so reading the values never moves
        // the caller's selection.
        const int saved = CurrentIndex();
        for (int i = 0; i < Count(); ++i) {
            Select(i);
            out << Current()->value;
        }
        Select(saved);
        return out;
    }
    using TRecords::GetRecord;
    using TRecords::RemoveRecord;
    QList<int> deletes;
};

} // namespace

TEST(Records, CursorFollowsGetAddAndRemove)
{
    Names list;
    EXPECT_EQ(list.CurrentIndex(), -1);
    for (const char *v : {"A", "B", "C"})
        list.Append(new Name(v));
    EXPECT_EQ(list.CurrentIndex(), 2);
    list.Append(new Name("D"));
    EXPECT_EQ(list.CurrentIndex(), 3) << "the new record becomes current";

    // An out-of-range GetRecord returns null and also clears the cursor; with four records,
    // GetRecord(Count()) asks for index 4, one past the end.
    EXPECT_EQ(list.GetRecord(-1), nullptr);
    EXPECT_EQ(list.CurrentIndex(), -1);
    list.GetRecord(1);
    EXPECT_EQ(list.GetRecord(list.Count()), nullptr);
    EXPECT_EQ(list.CurrentIndex(), -1);

    list.Select(2);
    EXPECT_EQ(list.Current()->value, "C");
    list.Select(9);
    EXPECT_EQ(list.Current(), nullptr);
    EXPECT_EQ(list.CurrentIndex(), -1);
}

TEST(Records, RemoveRecordUnlinksWithoutReleasing)
{
    QStringList released;
    Names single;
    Name *only = single.Append(new Name("X", &released));
    // RemoveRecord only unlinks: the record stays alive and the caller owns it, hence the explicit
    // delete below.
    single.RemoveRecord(0);
    EXPECT_EQ(single.Count(), 0);
    EXPECT_EQ(single.CurrentIndex(), -1);
    EXPECT_TRUE(released.isEmpty());
    delete only;

    Names list;
    for (const char *v : {"A", "B", "C"})
        list.Append(new Name(v));
    list.Select(1);
    // Index 5 in a list of three changes nothing, not even the cursor.
    list.RemoveRecord(5);
    EXPECT_EQ(list.Count(), 3);
    EXPECT_EQ(list.CurrentIndex(), 1);
}

TEST(Records, DeleteReleasesAndMovesCursorBack)
{
    QStringList released;
    Names list;
    for (const char *v : {"A", "B", "C"})
        list.Append(new Name(v, &released));
    list.Delete(1);
    EXPECT_EQ(released, QStringList {"B"});
    EXPECT_EQ(list.CurrentIndex(), 0);
    EXPECT_EQ(list.Current(), nullptr);
    list.Delete(7);
    EXPECT_EQ(list.Count(), 2);
    EXPECT_EQ(list.values(), QStringList({"A", "C"}));
}

TEST(Records, ClearDeletesFromLastToFirst)
{
    QStringList released;
    Names list;
    for (const char *v : {"A", "B", "C"})
        list.Append(new Name(v, &released));
    list.Clear();
    // Clear deletes from the last index down, so every index it passes is still valid at the time
    // of its call: with three records, 2, 1, 0.
    EXPECT_EQ(list.deletes, QList<int>({2, 1, 0}));
    EXPECT_EQ(released, QStringList({"C", "B", "A"}));
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(list.CurrentIndex(), -1);
    list.Clear();
    EXPECT_EQ(list.deletes.size(), 3) << "clearing an empty list does nothing";
}

TEST(Records, MoveRecordKeepsTheCursorAndWalksRestoreIt)
{
    Names list;
    for (const char *v : {"A", "B", "C"})
        list.Append(new Name(v));
    list.Select(1);
    // Moving index 0 to 2 turns A, B, C into B, C, A; the cursor keeps index 1, which now holds C.
    list.MoveRecord(0, 2);
    EXPECT_EQ(list.CurrentIndex(), 1);
    EXPECT_EQ(list.values(), QStringList({"B", "C", "A"}));
    EXPECT_EQ(list.CurrentIndex(), 1) << "a walk restores the caller's selection";
}

TEST(Records, DestructionReleasesEveryRecord)
{
    QStringList released;
    {
        Names list;
        for (const char *v : {"A", "B"})
            list.Append(new Name(v, &released));
    }
    // B is released before A because the destructor goes through Clear.
    EXPECT_EQ(released, QStringList({"B", "A"}));
}
