#include "OwnedMessage.h"

#include <mutex>
#include <set>

namespace {

// Posting threads, sending threads and the receiving window's thread all use it. A pointer lent
// by nested sends is noted once per send.
struct HandedOutPointers {
    std::mutex lock;
    std::multiset<std::pair<UINT, const void*>> notes;
};

HandedOutPointers& Record()
{
    static HandedOutPointers record;
    return record;
}

}  // namespace

void NoteHandedOutPointer(UINT message, const void* pointer)
{
    HandedOutPointers& record = Record();
    std::lock_guard<std::mutex> hold(record.lock);
    record.notes.emplace(message, pointer);
}

bool ForgetHandedOutPointer(UINT message, const void* pointer)
{
    HandedOutPointers& record = Record();
    std::lock_guard<std::mutex> hold(record.lock);
    auto note = record.notes.find({message, pointer});
    if (note == record.notes.end()) {
        return false;
    }
    record.notes.erase(note);
    return true;
}

bool IsHandedOutPointer(UINT message, LPARAM lParam)
{
    HandedOutPointers& record = Record();
    std::lock_guard<std::mutex> hold(record.lock);
    return record.notes.count({message, reinterpret_cast<const void*>(lParam)}) != 0;
}
