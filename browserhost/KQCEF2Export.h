#pragma once
// Exports of KQCEF2.dll. Tests link the library's objects into their own executable.
#if defined(BUILDING_KQCEF2)
#define KQCEF2_API __declspec(dllexport)
#elif defined(KQCEF2_LINKED_IN)
#define KQCEF2_API
#else
#define KQCEF2_API __declspec(dllimport)
#endif
