#pragma once
// The launchers of a remote session to a netbar server, one per remote type the page names.
#include <string>

#include <rapidjson/document.h>

#include "LaunchFailureView.h"

class CKQVncAssemblyBase {
public:
    virtual ~CKQVncAssemblyBase() = default;
    // Starts the session the page command asks for (its object "param"), or in copy mode, as the
    // command read it from the page, puts the remote code on the clipboard instead. True when the
    // connection was started, or in copy mode when the code was copied. A failure text the web
    // service gave goes to failureView.
    virtual bool Launch(const rapidjson::Document& request, bool copyMode, ILaunchFailureView& failureView) = 0;

    std::string GetName() const { return m_name; }
    void SetName(const std::string& name) { m_name = name; }

private:
    std::string m_name;
};

// The page command's "param" object, or null when it is missing or no object.
const rapidjson::Value* RequestParam(const rapidjson::Document& request);
