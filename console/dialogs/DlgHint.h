#pragma once
// The console's message box: one text, one button, the information icon; always on top.
#include <string>

#include "WindowBase.h"

class DlgHint : public IWindowBase {
public:
    DlgHint(std::wstring text, std::wstring caption);
    const wchar_t* GetWindowClassName() const override { return L"DlgHint"; }
    const wchar_t* GetLayoutFile() const override { return L"hint_main.xml"; }
    void Init() override;
    // Return and Escape do nothing: only the buttons answer.
    bool ResponseDefaultKeyEvent(WPARAM) override { return true; }
    void Notify(UiLib::TNotifyUI& msg) override;

    const std::wstring& GetCaption() const { return m_caption; }

private:
    std::wstring m_text;
    std::wstring m_caption;
    UiLib::CLabelUI* m_hintText = nullptr;
};

// Close codes of ShowHint.
constexpr int kHintButton = 2;
constexpr int kHintClosed = 3;

// Shows the message box modally and returns kHintButton or kHintClosed. A box with an owner goes
// when its owner goes (its loop then ends with 0); one without stands until it is answered.
int ShowHint(const std::wstring& text, const std::wstring& caption, HWND owner = nullptr);
