/*
 * Keeps owned records and a cursor; Clear deletes through the subclass's Delete, from the last
 * record down.
 */
#include "library/Records.h"

namespace wc {

TRecords::~TRecords()
{
    // Records left by a subclass that did not clear itself are released here.
    qDeleteAll(m_records);
}

void TRecords::Clear()
{
    if (Count() <= 0)
        return;
    // Going backwards keeps the indexes still to delete valid while RemoveRecord shortens the
    // list; qDeleteAll then releases any record a Delete left behind.
    for (int index = Count() - 1; index >= 0; --index)
        Delete(index);
    qDeleteAll(m_records);
    m_records.clear();
    m_currentIndex = -1;
}

TRecord *TRecords::GetRecord(int index)
{
    if (index < 0 || index >= Count()) {
        m_currentIndex = -1;
        return nullptr;
    }
    m_currentIndex = index;
    return m_records.at(index);
}

void TRecords::AddRecord(TRecord *rec)
{
    m_records.append(rec);
    m_currentIndex = Count() - 1;
}

void TRecords::RemoveRecord(int index)
{
    if (index < 0 || index >= Count())
        return;
    m_records.removeAt(index);
    // Removing index 0 leaves the cursor at -1, that is, no selection.
    m_currentIndex = index - 1;
}

void TRecords::MoveRecord(int curIndex, int newIndex) { m_records.move(curIndex, newIndex); }

} // namespace wc
