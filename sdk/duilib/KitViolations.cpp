#include "KitViolations.h"

#include <mutex>

namespace DuiLib {
namespace {

std::mutex& ViolationLock()
{
    static std::mutex lock;
    return lock;
}

std::vector<std::wstring>& Recorded()
{
    static std::vector<std::wstring> recorded;
    return recorded;
}

}  // namespace

void RecordViolation(const std::wstring& what)
{
    std::lock_guard<std::mutex> hold(ViolationLock());
    Recorded().push_back(what);
}

std::vector<std::wstring> Violations()
{
    std::lock_guard<std::mutex> hold(ViolationLock());
    return Recorded();
}

void ClearViolations()
{
    std::lock_guard<std::mutex> hold(ViolationLock());
    Recorded().clear();
}

}  // namespace DuiLib
