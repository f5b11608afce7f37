#pragma once
// Posted window messages that carry data: the sender posts a heap copy and the receiving window
// owns it from then on, so nothing the sender changes later can reach the receiver.
#include <windows.h>

#include <memory>
#include <utility>

// Posts a heap copy of value as lParam; when the post fails the copy is freed here.
template <typename T>
bool PostOwnedCopy(HWND window, UINT message, WPARAM wParam, T value)
{
    auto copy = std::make_unique<T>(std::move(value));
    if (!PostMessageW(window, message, wParam, reinterpret_cast<LPARAM>(copy.get())))
        return false;
    copy.release();
    return true;
}

// The receiver's side: takes the copy over (null stays null).
template <typename T>
std::unique_ptr<T> TakeOwnedCopy(LPARAM lParam)
{
    return std::unique_ptr<T>(reinterpret_cast<T*>(lParam));
}
