#include "OwnedMessage.h"

#include <map>
#include <mutex>

namespace {

struct Waiting {
    size_t copies = 0;
    size_t bytes = 0;
};

// Posting threads, sending threads and the receiving window's thread all use it. A pointer lent
// by nested sends is noted once per send. Each note holds the bytes it was noted with.
struct HandedOutPointers {
    std::mutex lock;
    std::multimap<std::pair<UINT, const void*>, size_t> notes;
    std::map<UINT, Waiting> waiting;  // by message
};

HandedOutPointers& Record()
{
    static HandedOutPointers record;
    return record;
}

// Under the record's lock.
void Note(HandedOutPointers& record, UINT message, const void* pointer, size_t bytes)
{
    record.notes.emplace(std::make_pair(message, pointer), bytes);
    Waiting& waiting = record.waiting[message];
    ++waiting.copies;
    waiting.bytes += bytes;
}

}  // namespace

void NoteHandedOutPointer(UINT message, const void* pointer)
{
    HandedOutPointers& record = Record();
    std::lock_guard<std::mutex> hold(record.lock);
    Note(record, message, pointer, 0);
}

bool NoteBoundedPointer(UINT message, const void* pointer, size_t bytes, const HandedOutBound& bound)
{
    HandedOutPointers& record = Record();
    std::lock_guard<std::mutex> hold(record.lock);
    const Waiting& waiting = record.waiting[message];
    if (waiting.copies >= bound.copies || bytes > bound.bytes || waiting.bytes > bound.bytes - bytes) {
        return false;
    }
    Note(record, message, pointer, bytes);
    return true;
}

bool ForgetHandedOutPointer(UINT message, const void* pointer)
{
    HandedOutPointers& record = Record();
    std::lock_guard<std::mutex> hold(record.lock);
    auto note = record.notes.find({message, pointer});
    if (note == record.notes.end()) {
        return false;
    }
    Waiting& waiting = record.waiting[message];
    --waiting.copies;
    waiting.bytes -= note->second;
    record.notes.erase(note);
    return true;
}

bool IsHandedOutPointer(UINT message, LPARAM lParam)
{
    HandedOutPointers& record = Record();
    std::lock_guard<std::mutex> hold(record.lock);
    return record.notes.count({message, reinterpret_cast<const void*>(lParam)}) != 0;
}
