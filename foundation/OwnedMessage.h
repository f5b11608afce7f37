#pragma once
// Window messages that carry pointers. A posted message carries a heap copy that the receiving
// window owns from then on, so nothing the sender changes later can reach the receiver; a sent
// message lends the sender's object for the length of the call.
//
// Any program can post to a window, and a number it made up must be neither read nor freed: every
// pointer handed out is noted, with its message, in one record of this process first, and the
// receiver accepts only what the record holds. The record also knows how many copies of each
// message, and how many bytes, wait to be taken, so that a sender can be held to a bound.
#include <windows.h>

#include <memory>
#include <utility>

// How many copies of one message may wait to be taken, and how many bytes they may hold in all.
struct HandedOutBound {
    size_t copies;
    size_t bytes;
};

void NoteHandedOutPointer(UINT message, const void* pointer);
// Notes the pointer, holding bytes, when the copies of that message waiting to be taken stay within
// the bound with it; false, nothing noted, otherwise.
bool NoteBoundedPointer(UINT message, const void* pointer, size_t bytes, const HandedOutBound& bound);
// Takes one note of the pointer off the record; false when there was none.
bool ForgetHandedOutPointer(UINT message, const void* pointer);
// Whether this process handed out lParam with that message and it has not been taken back.
bool IsHandedOutPointer(UINT message, LPARAM lParam);

// The receiver's side of a lent pointer, where it is cast: lParam as a T that may be read during
// the call, or null for null and for a number this process did not hand out with that message.
template <typename T>
const T* VouchedPointer(UINT message, LPARAM lParam)
{
    return lParam && IsHandedOutPointer(message, lParam) ? reinterpret_cast<const T*>(lParam) : nullptr;
}

// Posts a copy already noted as lParam; when the post fails its note goes and the copy is freed here.
template <typename T>
bool PostNotedCopy(HWND window, UINT message, WPARAM wParam, std::unique_ptr<T> copy)
{
    if (!PostMessageW(window, message, wParam, reinterpret_cast<LPARAM>(copy.get()))) {
        ForgetHandedOutPointer(message, copy.get());
        return false;
    }
    copy.release();
    return true;
}

// Posts a heap copy of value as lParam; when the post fails the copy is freed here.
template <typename T>
bool PostOwnedCopy(HWND window, UINT message, WPARAM wParam, T value)
{
    auto copy = std::make_unique<T>(std::move(value));
    NoteHandedOutPointer(message, copy.get());
    return PostNotedCopy(window, message, wParam, std::move(copy));
}

// Posts like PostOwnedCopy while the copies of that message waiting to be taken, this one (holding
// bytes) included, stay within the bound; false, nothing posted, past it.
template <typename T>
bool PostBoundedCopy(HWND window, UINT message, WPARAM wParam, T value, size_t bytes, const HandedOutBound& bound)
{
    auto copy = std::make_unique<T>(std::move(value));
    if (!NoteBoundedPointer(message, copy.get(), bytes, bound)) {
        return false;
    }
    return PostNotedCopy(window, message, wParam, std::move(copy));
}

// The receiver's side: takes the copy over. Null for null and for a pointer this process did not
// post with that message.
template <typename T>
std::unique_ptr<T> TakeOwnedCopy(UINT message, LPARAM lParam)
{
    T* copy = reinterpret_cast<T*>(lParam);
    return std::unique_ptr<T>(ForgetHandedOutPointer(message, copy) ? copy : nullptr);
}

// Sends the message with a pointer to object, which stays the sender's; the receiver may read it
// during the call once VouchedPointer has vouched for it.
template <typename T>
LRESULT SendLentPointer(HWND window, UINT message, WPARAM wParam, const T* object)
{
    NoteHandedOutPointer(message, object);
    const LRESULT result = SendMessageW(window, message, wParam, reinterpret_cast<LPARAM>(object));
    ForgetHandedOutPointer(message, object);
    return result;
}
