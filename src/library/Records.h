#pragma once

#include <QList>

namespace wc {

// Base of the records a TRecords list owns.
struct TRecord {
    virtual ~TRecord() = default;
};

// An ordered list that owns its records and keeps a cursor on one of them.
// Callers select a record by index and then read or write it through the
// subclass's accessors. Out-of-range indexes are not errors: they clear the
// selection or do nothing (MoveRecord alone requires valid indexes).
class TRecords {
public:
    TRecords() = default;
    // Subclasses call Clear() in their own destructor, so that their Delete
    // releases the records.
    virtual ~TRecords();
    TRecords(const TRecords &) = delete;
    TRecords &operator=(const TRecords &) = delete;

    int Count() const { return int(m_records.size()); }
    int CurrentIndex() const { return m_currentIndex; }

    virtual void Select(int index) = 0;
    virtual void Delete(int index) = 0;
    // Deletes every record from the last to the first, then empties the list.
    virtual void Clear();

protected:
    // The record at index (and it becomes the current index), or null with
    // the current index -1.
    TRecord *GetRecord(int index);
    // Appends rec, which becomes the current record.
    void AddRecord(TRecord *rec);
    // Unlinks the record at index without releasing it; the current index
    // becomes index - 1.
    void RemoveRecord(int index);
    // Moves a record; the current index stays as it is.
    void MoveRecord(int curIndex, int newIndex);
    void SetCurrentIndex(int index) { m_currentIndex = index; }
    // Direct access for whole-list work; the cursor does not move. Indexes
    // must be valid.
    TRecord *RecordAt(int index) const { return m_records.at(index); }
    void SetRecordAt(int index, TRecord *rec) { m_records[index] = rec; }

private:
    QList<TRecord *> m_records;
    int m_currentIndex = -1;
};

// The common shape of the typed lists: Current() points at the selected
// record; Delete releases it.
template<typename Record> class TRecordList : public TRecords {
public:
    ~TRecordList() override { TRecordList::Clear(); }

    Record *Current() const { return m_current; }

    void Select(int index) override { m_current = static_cast<Record *>(GetRecord(index)); }

    void Delete(int index) override
    {
        Select(index);
        if (!m_current)
            return;
        delete m_current;
        m_current = nullptr;
        RemoveRecord(index);
    }

    void Clear() override
    {
        TRecords::Clear();
        m_current = nullptr;
    }

    // Appends a record and selects it.
    Record *Append(Record *rec)
    {
        AddRecord(rec);
        m_current = rec;
        return rec;
    }

    using TRecords::MoveRecord;

protected:
    Record *m_current = nullptr;
};

} // namespace wc
