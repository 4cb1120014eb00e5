#pragma once
// The ordered container of a data list: records in the order they were added, owned by the list
// (removed from the tail and deleted when it is emptied or destroyed).

#include "data/CDATABase.h"

#include "platform/archive/List.h"

#include <memory>

class OwningObList {
public:
    OwningObList() = default;
    OwningObList(const OwningObList&) = delete;
    OwningObList& operator=(const OwningObList&) = delete;
    ~OwningObList() { RemoveAll(); }

    int GetCount() const { return m_list.GetCount(); }
    bool IsEmpty() const { return m_list.IsEmpty(); }
    POSITION GetHeadPosition() const { return m_list.GetHeadPosition(); }
    POSITION GetTailPosition() const { return m_list.GetTailPosition(); }
    CDATABase* GetNext(POSITION& position) const { return m_list.GetNext(position); }
    CDATABase* GetPrev(POSITION& position) const { return m_list.GetPrev(position); }
    CDATABase* GetAt(POSITION position) const { return m_list.GetAt(position); }
    CDATABase* GetHead() const { return m_list.GetHead(); }
    CDATABase* GetTail() const { return m_list.GetTail(); }
    POSITION FindIndex(int index) const { return m_list.FindIndex(index); }

    POSITION AddTail(std::unique_ptr<CDATABase> record) { return m_list.AddTail(record.release()); }
    POSITION AddHead(std::unique_ptr<CDATABase> record) { return m_list.AddHead(record.release()); }
    // Before the record at `position`; at the end for none.
    POSITION InsertBefore(POSITION position, std::unique_ptr<CDATABase> record) {
        return position ? m_list.InsertBefore(position, record.release()) : m_list.AddTail(record.release());
    }
    // Takes the record at `position` out of the list; the caller owns it.
    std::unique_ptr<CDATABase> Detach(POSITION position) {
        std::unique_ptr<CDATABase> record(m_list.GetAt(position));
        m_list.RemoveAt(position);
        return record;
    }
    void RemoveAndDelete(POSITION position) { Detach(position); }
    // Deletes every record, from the tail.
    void RemoveAll() {
        while (!m_list.IsEmpty()) {
            delete m_list.RemoveTail();
        }
    }

    // The record slot at `position`; the sort moves records between slots.
    CDATABase*& SlotAt(POSITION position) { return m_list.GetAt(position); }

    auto begin() const { return m_list.begin(); }
    auto end() const { return m_list.end(); }

private:
    CList<CDATABase*> m_list;
};
