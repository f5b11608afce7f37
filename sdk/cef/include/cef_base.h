#pragma once
// Reference counting, smart pointer and the UTF-16 string type shared by every interface of the layer.
#include <atomic>
#include <string>
#include <utility>

#ifdef BUILDING_LIBCEF
#define CEF_EXPORT __declspec(dllexport)
#else
#define CEF_EXPORT __declspec(dllimport)
#endif

// Base of every reference-counted interface: the object deletes itself when the last Release drops it.
class CefBase {
public:
    virtual void AddRef() const = 0;
    virtual bool Release() const = 0;
    virtual bool HasOneRef() const = 0;

protected:
    virtual ~CefBase() {}
};

// The atomic count behind IMPLEMENT_REFCOUNTING.
class CefRefCount {
public:
    void AddRef() const { m_count.fetch_add(1, std::memory_order_relaxed); }
    bool Release() const { return m_count.fetch_sub(1, std::memory_order_acq_rel) == 1; }
    bool HasOneRef() const { return m_count.load(std::memory_order_acquire) == 1; }

private:
    mutable std::atomic<int> m_count{0};
};

#define IMPLEMENT_REFCOUNTING(ClassName)                                          \
public:                                                                           \
    void AddRef() const override { m_refCount.AddRef(); }                         \
    bool Release() const override                                                 \
    {                                                                             \
        if (m_refCount.Release()) {                                               \
            delete static_cast<const ClassName*>(this);                           \
            return true;                                                          \
        }                                                                         \
        return false;                                                             \
    }                                                                             \
    bool HasOneRef() const override { return m_refCount.HasOneRef(); }            \
                                                                                  \
private:                                                                          \
    CefRefCount m_refCount

template <class T>
class CefRefPtr {
public:
    CefRefPtr() : m_ptr(nullptr) {}
    CefRefPtr(std::nullptr_t) : m_ptr(nullptr) {}
    CefRefPtr(T* p) : m_ptr(p) { if (m_ptr) m_ptr->AddRef(); }
    CefRefPtr(const CefRefPtr& other) : CefRefPtr(other.m_ptr) {}
    template <class U>
    CefRefPtr(const CefRefPtr<U>& other) : CefRefPtr(other.get()) {}
    CefRefPtr(CefRefPtr&& other) noexcept : m_ptr(other.m_ptr) { other.m_ptr = nullptr; }
    ~CefRefPtr() { if (m_ptr) m_ptr->Release(); }

    CefRefPtr& operator=(CefRefPtr other) noexcept
    {
        std::swap(m_ptr, other.m_ptr);
        return *this;
    }

    void swap(CefRefPtr& other) noexcept { std::swap(m_ptr, other.m_ptr); }
    T* get() const { return m_ptr; }
    T* operator->() const { return m_ptr; }
    T& operator*() const { return *m_ptr; }
    operator T*() const { return m_ptr; }

private:
    T* m_ptr;
};

// UTF-16 text. Narrow input is read as UTF-8, as the browser engine's own strings are.
class CefString {
public:
    CefString() {}
    CefString(const std::wstring& text) : m_text(text) {}
    CefString(const wchar_t* text) : m_text(text ? text : L"") {}
    CefString(const std::string& utf8) { FromString(utf8); }
    CefString(const char* utf8) { FromString(utf8 ? utf8 : ""); }

    CEF_EXPORT void FromString(const std::string& utf8);
    void FromWString(const std::wstring& text) { m_text = text; }
    CEF_EXPORT std::string ToString() const;
    const std::wstring& ToWString() const { return m_text; }
    const wchar_t* c_str() const { return m_text.c_str(); }
    size_t length() const { return m_text.length(); }
    bool empty() const { return m_text.empty(); }
    void clear() { m_text.clear(); }

    operator std::wstring() const { return m_text; }
    bool operator==(const CefString& other) const { return m_text == other.m_text; }
    bool operator!=(const CefString& other) const { return m_text != other.m_text; }
    bool operator<(const CefString& other) const { return m_text < other.m_text; }

private:
    std::wstring m_text;
};
