#pragma once
// A delegate binds one host object and one of its CJSCallbackHandler-style member functions. The
// library keeps clones in lists and calls them in order; a false result stops the walk.
#include <oaidl.h>
#include <string>
#include <vector>
#include "DelegateIdentity.h"

class CCEF3JSDelegateBase {
public:
    enum Operation { SyncCall, AsyncCall, BeforeInvoke, AfterInvoke, OperationCount };

    virtual ~CCEF3JSDelegateBase() {}

    virtual bool AfterJsInvoke(int browserId, const std::string& messageName, const std::string& functionName,
                               VARIANT* result)
    {
        OnAfterJsInvoke(browserId, messageName, functionName, result);
        return true;
    }
    virtual bool BeforeJsInvoke(int browserId, const std::string& messageName, const std::string& functionName,
                                std::vector<VARIANT>& extraArgs)
    {
        return OnBeforeJsInvoke(browserId, messageName, functionName, extraArgs);
    }
    virtual bool AsyncJsCall(int browserId, const std::string& function, std::vector<VARIANT>& args)
    {
        return OnAsyncJsCall(browserId, function, args);
    }
    virtual bool SyncJsCall(int browserId, const std::string& function, std::vector<VARIANT>& args, VARIANT* result)
    {
        return OnSyncJsCall(browserId, function, args, result);
    }

    // The walk of a delegate list calls these directly.
    virtual void OnAfterJsInvoke(int, const std::string&, const std::string&, VARIANT*) {}
    virtual bool OnBeforeJsInvoke(int, const std::string&, const std::string&, std::vector<VARIANT>&) { return false; }
    virtual bool OnAsyncJsCall(int, const std::string&, std::vector<VARIANT>&) { return false; }
    virtual bool OnSyncJsCall(int, const std::string&, std::vector<VARIANT>&, VARIANT*) { return false; }
    virtual CCEF3JSDelegateBase* Clone() const { return nullptr; }

    // Same object and the same member function bound for every operation.
    bool IsSameDelegate(const CCEF3JSDelegateBase& other) const
    {
        for (int i = 0; i < OperationCount; ++i) {
            if (m_identity[i] != other.m_identity[i])
                return false;
        }
        return m_object == other.m_object;
    }

protected:
    void* m_object = nullptr;
    DelegateIdentity m_identity[OperationCount];
};

// T is the bound object's class, U the class whose member functions are bound (T derives from U).
template <class T, class U>
class CCEF3JSDelegate : public CCEF3JSDelegateBase {
public:
    typedef bool (U::*SyncMember)(int, const std::string&, std::vector<VARIANT>&, VARIANT*);
    typedef bool (U::*AsyncMember)(int, const std::string&, std::vector<VARIANT>&);
    typedef bool (U::*BeforeMember)(int, const std::string&, const std::string&, std::vector<VARIANT>&);
    typedef void (U::*AfterMember)(int, const std::string&, const std::string&, VARIANT*);

    CCEF3JSDelegate(T* object, SyncMember member) : m_target(object), m_sync(member) { Bind(SyncCall, member); }
    CCEF3JSDelegate(T* object, AsyncMember member) : m_target(object), m_async(member) { Bind(AsyncCall, member); }
    CCEF3JSDelegate(T* object, BeforeMember member) : m_target(object), m_before(member)
    {
        Bind(BeforeInvoke, member);
    }
    CCEF3JSDelegate(T* object, AfterMember member) : m_target(object), m_after(member) { Bind(AfterInvoke, member); }

    void OnAfterJsInvoke(int browserId, const std::string& messageName, const std::string& functionName,
                         VARIANT* result) override
    {
        if (m_target && m_after)
            (Target()->*m_after)(browserId, messageName, functionName, result);
    }
    bool OnBeforeJsInvoke(int browserId, const std::string& messageName, const std::string& functionName,
                          std::vector<VARIANT>& extraArgs) override
    {
        return m_target && m_before && (Target()->*m_before)(browserId, messageName, functionName, extraArgs);
    }
    bool OnAsyncJsCall(int browserId, const std::string& function, std::vector<VARIANT>& args) override
    {
        return m_target && m_async && (Target()->*m_async)(browserId, function, args);
    }
    bool OnSyncJsCall(int browserId, const std::string& function, std::vector<VARIANT>& args, VARIANT* result) override
    {
        return m_target && m_sync && (Target()->*m_sync)(browserId, function, args, result);
    }
    CCEF3JSDelegateBase* Clone() const override { return new CCEF3JSDelegate(*this); }

private:
    template <class Member>
    void Bind(Operation operation, Member member)
    {
        m_object = m_target;
        m_identity[operation] = DelegateIdentity::Of(member);
    }
    U* Target() const { return m_target; }

    T* m_target = nullptr;
    SyncMember m_sync = nullptr;
    AsyncMember m_async = nullptr;
    BeforeMember m_before = nullptr;
    AfterMember m_after = nullptr;
};
