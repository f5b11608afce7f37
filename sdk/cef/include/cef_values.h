#pragma once
// Typed value lists and process messages: what crosses between the browser and the renderer side.
#include <cstddef>
#include "cef_base.h"

enum CefValueType {
    VTYPE_INVALID = 0,
    VTYPE_NULL,
    VTYPE_BOOL,
    VTYPE_INT,
    VTYPE_DOUBLE,
    VTYPE_STRING,
    VTYPE_BINARY,
    VTYPE_DICTIONARY,
    VTYPE_LIST,
};

class CefBinaryValue : public CefBase {
public:
    CEF_EXPORT static CefRefPtr<CefBinaryValue> Create(const void* data, size_t size);
    virtual bool IsValid() = 0;
    virtual size_t GetSize() = 0;
    virtual size_t GetData(void* buffer, size_t bufferSize, size_t dataOffset) = 0;
    virtual CefRefPtr<CefBinaryValue> Copy() = 0;
};

class CefListValue;

class CefDictionaryValue : public CefBase {
public:
    CEF_EXPORT static CefRefPtr<CefDictionaryValue> Create();
    virtual bool IsValid() = 0;
    virtual size_t GetSize() = 0;
    virtual bool HasKey(const CefString& key) = 0;
    virtual CefValueType GetType(const CefString& key) = 0;
    virtual int GetInt(const CefString& key) = 0;
    virtual CefString GetString(const CefString& key) = 0;
    virtual bool SetInt(const CefString& key, int value) = 0;
    virtual bool SetString(const CefString& key, const CefString& value) = 0;
    virtual CefRefPtr<CefDictionaryValue> Copy(bool excludeEmptyChildren) = 0;
};

// Setting a position past the end grows the list with null values. Nested lists and dictionaries are
// held by reference until the list is copied (Copy, or sending it in a message).
class CefListValue : public CefBase {
public:
    CEF_EXPORT static CefRefPtr<CefListValue> Create();
    virtual bool IsValid() = 0;
    virtual bool IsReadOnly() = 0;
    virtual CefRefPtr<CefListValue> Copy() = 0;
    virtual bool SetSize(size_t size) = 0;
    virtual size_t GetSize() = 0;
    virtual bool Clear() = 0;
    virtual bool Remove(int index) = 0;
    virtual CefValueType GetType(int index) = 0;
    virtual bool GetBool(int index) = 0;
    virtual int GetInt(int index) = 0;
    virtual double GetDouble(int index) = 0;
    virtual CefString GetString(int index) = 0;
    virtual CefRefPtr<CefBinaryValue> GetBinary(int index) = 0;
    virtual CefRefPtr<CefDictionaryValue> GetDictionary(int index) = 0;
    virtual CefRefPtr<CefListValue> GetList(int index) = 0;
    virtual bool SetNull(int index) = 0;
    virtual bool SetBool(int index, bool value) = 0;
    virtual bool SetInt(int index, int value) = 0;
    virtual bool SetDouble(int index, double value) = 0;
    virtual bool SetString(int index, const CefString& value) = 0;
    virtual bool SetBinary(int index, CefRefPtr<CefBinaryValue> value) = 0;
    virtual bool SetDictionary(int index, CefRefPtr<CefDictionaryValue> value) = 0;
    virtual bool SetList(int index, CefRefPtr<CefListValue> value) = 0;
};

enum CefProcessId {
    PID_BROWSER,
    PID_RENDERER,
};

class CefProcessMessage : public CefBase {
public:
    CEF_EXPORT static CefRefPtr<CefProcessMessage> Create(const CefString& name);
    virtual bool IsValid() = 0;
    virtual bool IsReadOnly() = 0;
    virtual CefRefPtr<CefProcessMessage> Copy() = 0;
    virtual CefString GetName() = 0;
    virtual CefRefPtr<CefListValue> GetArgumentList() = 0;
};
