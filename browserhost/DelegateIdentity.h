#pragma once
// The identity of a bound member function: its pointer-to-member representation (two words under
// GCC: the function or vtable offset, and the this adjustment), compared word for word.
#include <cstdint>
#include <cstring>

struct DelegateIdentity {
    uintptr_t words[2] = {0, 0};

    template <class Member>
    static DelegateIdentity Of(Member member)
    {
        static_assert(sizeof(Member) == sizeof(words), "member function pointers are two words");
        DelegateIdentity identity;
        if (member)
            memcpy(identity.words, &member, sizeof(identity.words));
        return identity;
    }

    bool operator==(const DelegateIdentity& other) const
    {
        return words[0] == other.words[0] && words[1] == other.words[1];
    }
    bool operator!=(const DelegateIdentity& other) const { return !(*this == other); }
};
