// A handler or launcher made with the name it is looked up by.
#pragma once
#include <memory>

template <typename Kind, typename Base>
std::unique_ptr<Base> MakeNamed(const char* name)
{
    auto made = std::make_unique<Kind>();
    made->SetName(name);
    return made;
}
