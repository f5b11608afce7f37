/*
 * Builds the byte blocks, dictionaries, lists and named messages that callers obtain through the
 * static Create functions as reference-counted objects. Dictionaries and lists hold StoredValue
 * entries, whose type says which field counts. Setters replace an entry as a whole, and typed
 * getters check the type first and give a default on a mismatch. A message hands out its own
 * argument list, so filling that list fills the message. DescribeList and MessageBytes then walk
 * the list and the values nested in it.
 */
#include "Values.h"
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <vector>

namespace {

// One entry of a list or dictionary. Only the field matching type has a meaning; the others keep
// their defaults. A default entry is a null.
struct StoredValue {
    CefValueType type = VTYPE_NULL;
    bool boolValue = false;
    int intValue = 0;
    double doubleValue = 0;
    CefString stringValue;
    CefRefPtr<CefBinaryValue> binary;
    CefRefPtr<CefDictionaryValue> dictionary;
    CefRefPtr<CefListValue> list;
};

// Declared ahead because the Bytes methods call it, while its own body needs both container
// classes complete. The two recurse into each other for nested values.
size_t StoredBytes(const StoredValue& value);

class BinaryValueImpl : public CefBinaryValue {
public:
    BinaryValueImpl(const void* data, size_t size) : m_data((const char*)data, (const char*)data + size) {}
    bool IsValid() override { return true; }
    size_t GetSize() override { return m_data.size(); }
    size_t GetData(void* buffer, size_t bufferSize, size_t dataOffset) override
    {
        // Stopping here also keeps the unsigned subtraction below from wrapping. With 10 bytes
        // stored, offset 8 and room for 4, the count is min(4, 2) = 2.
        if (dataOffset >= m_data.size())
            return 0;
        size_t count = std::min(bufferSize, m_data.size() - dataOffset);
        memcpy(buffer, m_data.data() + dataOffset, count);
        return count;
    }
    CefRefPtr<CefBinaryValue> Copy() override { return new BinaryValueImpl(m_data.data(), m_data.size()); }

private:
    std::vector<char> m_data;
    IMPLEMENT_REFCOUNTING(BinaryValueImpl);
};

class DictionaryValueImpl : public CefDictionaryValue {
public:
    bool IsValid() override { return true; }
    size_t GetSize() override { return m_values.size(); }
    bool HasKey(const CefString& key) override { return m_values.count(key) != 0; }
    CefValueType GetType(const CefString& key) override
    {
        auto it = m_values.find(key);
        return it == m_values.end() ? VTYPE_INVALID : it->second.type;
    }
    int GetInt(const CefString& key) override
    {
        auto it = m_values.find(key);
        return it != m_values.end() && it->second.type == VTYPE_INT ? it->second.intValue : 0;
    }
    CefString GetString(const CefString& key) override
    {
        auto it = m_values.find(key);
        return it != m_values.end() && it->second.type == VTYPE_STRING ? it->second.stringValue : CefString();
    }
    bool SetInt(const CefString& key, int value) override
    {
        // Starts the entry afresh: StoredBytes counts stringValue whatever the type, so an old
        // string left under a new int would still add to the size.
        StoredValue& stored = m_values[key] = StoredValue();
        stored.type = VTYPE_INT;
        stored.intValue = value;
        return true;
    }
    bool SetString(const CefString& key, const CefString& value) override
    {
        StoredValue& stored = m_values[key] = StoredValue();
        stored.type = VTYPE_STRING;
        stored.stringValue = value;
        return true;
    }
    CefRefPtr<CefDictionaryValue> Copy(bool) override
    {
        CefRefPtr<DictionaryValueImpl> copy = new DictionaryValueImpl();
        // Copying the map is enough for an independent dictionary, since the setters here store
        // only ints and strings. Entries with nested objects would need the copying done in
        // ListValueImpl::Copy.
        copy->m_values = m_values;
        return copy.get();
    }

    size_t Bytes() const
    {
        size_t bytes = sizeof(*this);
        for (const auto& entry : m_values)
            bytes += entry.first.length() * sizeof(wchar_t) + StoredBytes(entry.second);
        return bytes;
    }

private:
    std::map<CefString, StoredValue> m_values;
    IMPLEMENT_REFCOUNTING(DictionaryValueImpl);
};

class ListValueImpl : public CefListValue {
public:
    bool IsValid() override { return true; }
    bool IsReadOnly() override { return false; }
    CefRefPtr<CefListValue> Copy() override
    {
        CefRefPtr<ListValueImpl> copy = new ListValueImpl();
        for (const StoredValue& value : m_values) {
            // Copying the entry only shares its nested objects, so each reference present is then
            // replaced with a copy of its target. Inner lists recurse through this same method.
            StoredValue deep = value;
            if (deep.binary)
                deep.binary = deep.binary->Copy();
            if (deep.dictionary)
                deep.dictionary = deep.dictionary->Copy(false);
            if (deep.list)
                deep.list = deep.list->Copy();
            copy->m_values.push_back(deep);
        }
        return copy.get();
    }
    bool SetSize(size_t size) override
    {
        m_values.resize(size);
        return true;
    }
    size_t GetSize() override { return m_values.size(); }
    bool Clear() override
    {
        m_values.clear();
        return true;
    }
    bool Remove(int index) override
    {
        if (!InRange(index))
            return false;
        m_values.erase(m_values.begin() + index);
        return true;
    }
    CefValueType GetType(int index) override { return InRange(index) ? m_values[index].type : VTYPE_INVALID; }
    bool GetBool(int index) override { return Is(index, VTYPE_BOOL) && m_values[index].boolValue; }
    int GetInt(int index) override { return Is(index, VTYPE_INT) ? m_values[index].intValue : 0; }
    double GetDouble(int index) override
    {
        // An int can be read as a double, so an entry set as 3 gives 3.0. GetInt does not convert
        // and gives 0 for a double.
        if (Is(index, VTYPE_INT))
            return m_values[index].intValue;
        return Is(index, VTYPE_DOUBLE) ? m_values[index].doubleValue : 0;
    }
    CefString GetString(int index) override { return Is(index, VTYPE_STRING) ? m_values[index].stringValue : CefString(); }
    CefRefPtr<CefBinaryValue> GetBinary(int index) override { return Is(index, VTYPE_BINARY) ? m_values[index].binary : nullptr; }
    CefRefPtr<CefDictionaryValue> GetDictionary(int index) override
    {
        return Is(index, VTYPE_DICTIONARY) ? m_values[index].dictionary : nullptr;
    }
    CefRefPtr<CefListValue> GetList(int index) override { return Is(index, VTYPE_LIST) ? m_values[index].list : nullptr; }

    bool SetNull(int index) override { return Slot(index, VTYPE_NULL) != nullptr; }
    bool SetBool(int index, bool value) override { return Set(index, VTYPE_BOOL, [&](StoredValue& v) { v.boolValue = value; }); }
    bool SetInt(int index, int value) override { return Set(index, VTYPE_INT, [&](StoredValue& v) { v.intValue = value; }); }
    bool SetDouble(int index, double value) override
    {
        return Set(index, VTYPE_DOUBLE, [&](StoredValue& v) { v.doubleValue = value; });
    }
    bool SetString(int index, const CefString& value) override
    {
        return Set(index, VTYPE_STRING, [&](StoredValue& v) { v.stringValue = value; });
    }
    bool SetBinary(int index, CefRefPtr<CefBinaryValue> value) override
    {
        return value && Set(index, VTYPE_BINARY, [&](StoredValue& v) { v.binary = value; });
    }
    bool SetDictionary(int index, CefRefPtr<CefDictionaryValue> value) override
    {
        return value && Set(index, VTYPE_DICTIONARY, [&](StoredValue& v) { v.dictionary = value; });
    }
    bool SetList(int index, CefRefPtr<CefListValue> value) override
    {
        // A list is refused as its own entry: it would keep itself alive through that reference,
        // and Copy, Bytes and DescribeList would recurse without end.
        return value && value.get() != this && Set(index, VTYPE_LIST, [&](StoredValue& v) { v.list = value; });
    }

    size_t Bytes() const
    {
        size_t bytes = sizeof(*this);
        for (const StoredValue& value : m_values)
            bytes += StoredBytes(value);
        return bytes;
    }

private:
    bool InRange(int index) const { return index >= 0 && (size_t)index < m_values.size(); }
    bool Is(int index, CefValueType type) const { return InRange(index) && m_values[index].type == type; }

    // Makes the entry at index a blank one of the given type, growing the list if needed: setting
    // index 2 of an empty list leaves nulls at 0 and 1. A negative index gives null and changes
    // nothing. The pointer holds only until the vector is next resized.
    StoredValue* Slot(int index, CefValueType type)
    {
        if (index < 0)
            return nullptr;
        if ((size_t)index >= m_values.size())
            m_values.resize(index + 1);
        m_values[index] = StoredValue();
        m_values[index].type = type;
        return &m_values[index];
    }

    // Shared road of the typed setters: Slot clears and tags the entry, then fill writes the
    // matching field. The lambdas capture by reference, which works because fill runs before Set
    // returns.
    template <class Fill>
    bool Set(int index, CefValueType type, Fill fill)
    {
        StoredValue* slot = Slot(index, type);
        if (!slot)
            return false;
        fill(*slot);
        return true;
    }

    std::vector<StoredValue> m_values;
    IMPLEMENT_REFCOUNTING(ListValueImpl);
};

// Bytes belongs to the classes here and not to the Cef interfaces, hence the cast. For null or an
// object of another class it yields null, and the bare size of Impl is the estimate.
template <class Impl, class Value>
size_t ValueBytes(const CefRefPtr<Value>& value)
{
    const Impl* impl = dynamic_cast<const Impl*>(value.get());
    return impl ? impl->Bytes() : sizeof(Impl);
}

size_t StoredBytes(const StoredValue& value)
{
    // For the list [1,"ab"] the int adds sizeof(StoredValue) and the string 2 * sizeof(wchar_t)
    // more than that. An object referenced from two entries is counted twice.
    size_t bytes = sizeof(value) + value.stringValue.length() * sizeof(wchar_t);
    if (value.binary)
        bytes += value.binary->GetSize();
    if (value.dictionary)
        bytes += ValueBytes<DictionaryValueImpl>(value.dictionary);
    if (value.list)
        bytes += ValueBytes<ListValueImpl>(value.list);
    return bytes;
}

class ProcessMessageImpl : public CefProcessMessage {
public:
    ProcessMessageImpl(const CefString& name, CefRefPtr<CefListValue> arguments) : m_name(name), m_arguments(arguments) {}
    bool IsValid() override { return true; }
    bool IsReadOnly() override { return false; }
    // Passing the list itself would leave both messages sharing it, and an argument set on one
    // would show in the other.
    CefRefPtr<CefProcessMessage> Copy() override { return new ProcessMessageImpl(m_name, m_arguments->Copy()); }
    CefString GetName() override { return m_name; }
    CefRefPtr<CefListValue> GetArgumentList() override { return m_arguments; }

private:
    CefString m_name;
    CefRefPtr<CefListValue> m_arguments;
    IMPLEMENT_REFCOUNTING(ProcessMessageImpl);
};

// Escapes quotes and backslashes so that the closing quote stays recognisable: a"b becomes "a\"b".
std::string Quote(const std::string& text)
{
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\')
            out += '\\';
        out += c;
    }
    return out + "\"";
}

std::string DescribeDouble(double value)
{
    // 17 significant digits tell any two doubles apart; the longest result, such as
    // -1.7976931348623157e+308, takes 24 characters and the terminator.
    char text[32];
    snprintf(text, sizeof(text), "%.17g", value);
    std::string out = text;
    // 2.0 prints as 2 and gets its .0 back. 1.5 has a point, 1e+300 an e, inf and nan an n, so
    // those stay as printed.
    if (out.find_first_of(".en") == std::string::npos)
        out += ".0";  // keeps doubles apart from ints in the record
    return out;
}
}

CefRefPtr<CefBinaryValue> CefBinaryValue::Create(const void* data, size_t size)
{
    return new BinaryValueImpl(data, size);
}

CefRefPtr<CefDictionaryValue> CefDictionaryValue::Create()
{
    return new DictionaryValueImpl();
}

CefRefPtr<CefListValue> CefListValue::Create()
{
    return new ListValueImpl();
}

CefRefPtr<CefProcessMessage> CefProcessMessage::Create(const CefString& name)
{
    return new ProcessMessageImpl(name, CefListValue::Create());
}

size_t MessageBytes(CefRefPtr<CefProcessMessage> message)
{
    return sizeof(ProcessMessageImpl) + message->GetName().length() * sizeof(wchar_t) +
           ValueBytes<ListValueImpl>(message->GetArgumentList());
}

std::string DescribeList(CefRefPtr<CefListValue> list)
{
    std::string out = "[";
    for (size_t i = 0; i < list->GetSize(); ++i) {
        if (i)
            out += ",";
        int index = (int)i;
        // Nested lists recurse, while binaries and dictionaries are only named, without their
        // content. Slots never set come out as null: 5 at index 0 and "a" at index 2 give
        // [5,null,"a"].
        switch (list->GetType(index)) {
        case VTYPE_BOOL: out += list->GetBool(index) ? "true" : "false"; break;
        case VTYPE_INT: out += std::to_string(list->GetInt(index)); break;
        case VTYPE_DOUBLE: out += DescribeDouble(list->GetDouble(index)); break;
        case VTYPE_STRING: out += Quote(list->GetString(index).ToString()); break;
        case VTYPE_LIST: out += DescribeList(list->GetList(index)); break;
        case VTYPE_BINARY: out += "binary"; break;
        case VTYPE_DICTIONARY: out += "dictionary"; break;
        default: out += "null"; break;
        }
    }
    return out + "]";
}
