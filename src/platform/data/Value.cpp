#include "platform/data/Value.h"

#include <nlohmann/json.hpp>

#include "platform/data/Enum.h"

namespace {
// Parsed in file order, so messages and reading order follow what the designer wrote.
Value FromJson(const nlohmann::ordered_json& j) {
    switch (j.type()) {
        case nlohmann::ordered_json::value_t::boolean: return Value(j.get<bool>());
        case nlohmann::ordered_json::value_t::number_integer: return Value(j.get<int64_t>());
        case nlohmann::ordered_json::value_t::number_unsigned: return Value(int64_t(j.get<uint64_t>()));
        case nlohmann::ordered_json::value_t::number_float: return Value(j.get<double>());
        case nlohmann::ordered_json::value_t::string: return Value(j.get<std::string>());
        case nlohmann::ordered_json::value_t::array: {
            Value::Array a;
            a.reserve(j.size());
            for (const auto& e : j) a.push_back(FromJson(e));
            return Value::MakeArray(std::move(a));
        }
        case nlohmann::ordered_json::value_t::object: {
            Value::Members m;
            m.reserve(j.size());
            for (auto it = j.begin(); it != j.end(); ++it) m.emplace_back(it.key(), FromJson(it.value()));
            return Value::MakeObject(std::move(m));
        }
        default: return Value();
    }
}

nlohmann::ordered_json ToJsonValue(const Value& v) {
    switch (v.GetKind()) {
        case Value::Kind::Bool: return v.AsBool();
        case Value::Kind::Int: return v.AsInt();
        case Value::Kind::Float: return v.AsDouble();
        case Value::Kind::String: return v.AsString();
        case Value::Kind::Array: {
            auto a = nlohmann::ordered_json::array();
            for (const auto& e : v.AsArray()) a.push_back(ToJsonValue(e));
            return a;
        }
        case Value::Kind::Object: {
            auto o = nlohmann::ordered_json::object();
            for (const auto& [k, e] : v.AsMembers()) o[k] = ToJsonValue(e);
            return o;
        }
        default: return nullptr;
    }
}
}  // namespace

const Value* Value::Find(const std::string& key) const {
    if (kind_ != Kind::Object) return nullptr;
    for (const auto& [k, v] : o_)
        if (k == key) return &v;
    return nullptr;
}

const Value& Value::operator[](const std::string& key) const {
    static const Value null;
    const Value* v = Find(key);
    return v ? *v : null;
}

void Value::Set(const std::string& key, Value v) {
    if (kind_ != Kind::Object) {
        *this = MakeObject();
    }
    for (auto& [k, e] : o_)
        if (k == key) {
            e = std::move(v);
            return;
        }
    o_.emplace_back(key, std::move(v));
}

const char* Value::KindName() const {
    switch (kind_) {
        case Kind::Null: return "null";
        case Kind::Bool: return "bool";
        case Kind::Int: return "integer";
        case Kind::Float: return "number";
        case Kind::String: return "string";
        case Kind::Array: return "array";
        case Kind::Object: return "object";
    }
    return "?";
}

std::string Value::ToJson() const { return ToJsonValue(*this).dump(); }

bool Value::ParseJson(const std::string& text, Value& out, std::string& error) {
    try {
        out = FromJson(nlohmann::ordered_json::parse(text));
        return true;
    } catch (const nlohmann::ordered_json::parse_error& e) {
        // e.what() carries "line L, column C" for the offending byte.
        error = e.what();
        auto pos = error.find("parse error at ");
        if (pos != std::string::npos) error = error.substr(pos);
        return false;
    }
}

namespace enum_detail {
std::vector<std::string> SplitNames(const char* list) {
    std::vector<std::string> out;
    std::string cur;
    for (const char* p = list;; ++p) {
        if (*p == ',' || *p == 0) {
            // Trim blanks and any explicit "= value" part.
            auto eq = cur.find('=');
            if (eq != std::string::npos) cur = cur.substr(0, eq);
            size_t b = cur.find_first_not_of(" \t\n");
            size_t e = cur.find_last_not_of(" \t\n");
            if (b != std::string::npos) out.push_back(cur.substr(b, e - b + 1));
            cur.clear();
            if (*p == 0) break;
        } else {
            cur += *p;
        }
    }
    return out;
}
}  // namespace enum_detail
