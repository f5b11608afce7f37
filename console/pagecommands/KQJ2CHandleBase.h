#pragma once
// A page command: the dashboards call MatrixCommunicateAsyn("FrameCommand", json) and the main
// window's JS command thread hands the parsed json to the handler named by its "opt".
#include <string>

#include <rapidjson/document.h>

class DlgMain;

class CKQJ2CHandleBase {
public:
    virtual ~CKQJ2CHandleBase() = default;
    // Runs on the JS command thread; the answer (ANSI) goes to the page's JsHandleCallback, an
    // empty one sends nothing.
    virtual std::string Handle(const rapidjson::Document& request, DlgMain* dlg);

    std::string GetName() const { return m_name; }
    void SetName(const std::string& name) { m_name = name; }

private:
    std::string m_name;
};
