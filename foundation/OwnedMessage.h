#pragma once
// Window messages that carry pointers. A posted message carries a heap copy that the receiving
// window owns from then on, so nothing the sender changes later can reach the receiver; a sent
// message lends the sender's object for the length of the call.
//
// Any program can post to a window, and a number it made up must be neither read nor freed: every
// pointer handed out is noted, with its message, in one record of this process first, and the
// receiver accepts only what the record holds.
#include <windows.h>

#include <memory>
#include <utility>

void NoteHandedOutPointer(UINT message, const void* pointer);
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

// Posts a heap copy of value as lParam; when the post fails the copy is freed here.
template <typename T>
bool PostOwnedCopy(HWND window, UINT message, WPARAM wParam, T value)
{
    auto copy = std::make_unique<T>(std::move(value));
    NoteHandedOutPointer(message, copy.get());
    if (!PostMessageW(window, message, wParam, reinterpret_cast<LPARAM>(copy.get()))) {
        ForgetHandedOutPointer(message, copy.get());
        return false;
    }
    copy.release();
    return true;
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
