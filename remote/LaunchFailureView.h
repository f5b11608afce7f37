#pragma once
// Where a server launch shows the failure text the web service gave: the loading window of that
// very launch, which the caller names.
#include <string>

class ILaunchFailureView {
public:
    // The ANSI text; any thread.
    virtual void ShowFailure(const std::string& text) = 0;

protected:
    ~ILaunchFailureView() = default;
};
