#include "platform/data/Value.h"

#include <cmath>
#include <limits>
#include <unordered_set>

#include <nlohmann/json.hpp>

#include "platform/data/Enum.h"

namespace {
// Builds values straight from the parser's events, in file order, so messages and reading
// order follow what the designer wrote. The parser itself keeps no call stack per level,
// and neither does this: containers being filled are kept on `open_`.
class ValueBuilder {
public:
    using json = nlohmann::json;

    explicit ValueBuilder(Value& root) : root_(root) {}

    std::string error;
    std::string errorPath;  ///< set for limit errors

    bool null() { return Add(Value()); }
    bool boolean(bool b) { return Add(Value(b)); }
    bool number_integer(json::number_integer_t i) { return Add(Value(int64_t(i))); }
    bool number_unsigned(json::number_unsigned_t u) {
        // Beyond the signed range the value is kept as the number it is, not wrapped.
        if (u > json::number_unsigned_t(std::numeric_limits<int64_t>::max())) return Add(Value(double(u)));
        return Add(Value(int64_t(u)));
    }
    bool number_float(json::number_float_t f, const std::string&) { return Add(Value(double(f))); }
    bool string(std::string& s) { return Add(Value(std::move(s))); }
    bool binary(json::binary_t&) { return Fail("binary data is not JSON"); }
    bool start_object(std::size_t) { return Open(Value::MakeObject()); }
    bool key(std::string& k) {
        Frame& f = open_.back();
        f.key = std::move(k);
        // Only one of the two would count, silently: a designer means one of them.
        if (!f.keys.insert(f.key).second) {
            errorPath = PathOfNext();
            error = "\"" + f.key + "\" is written twice in the same object";
            return false;
        }
        return true;
    }
    bool end_object() { return Close(); }
    bool start_array(std::size_t) { return Open(Value::MakeArray()); }
    bool end_array() { return Close(); }
    bool parse_error(std::size_t, const std::string& token, const nlohmann::detail::exception& e) {
        if (e.id == 406) {  // out_of_range: a number strtod turns into infinity
            errorPath = PathOfNext();
            error = "the number " + token + " is beyond the range of a double (about 1.8e308)";
            return false;
        }
        // what() carries "line L, column C" for the offending byte.
        error = e.what();
        auto pos = error.find("parse error at ");
        if (pos != std::string::npos) error = error.substr(pos);
        return false;
    }

private:
    struct Frame {
        Value* container;
        std::string key;                      ///< the member being read, in an object
        std::unordered_set<std::string> keys;  ///< every member so far, in an object
    };

    Value& Slot() {
        Value& parent = *open_.back().container;
        if (parent.IsArray()) {
            parent.Push(Value());
            return parent.AsArray().back();
        }
        parent.AsMembers().emplace_back(open_.back().key, Value());  // the key stays for messages
        return parent.AsMembers().back().second;
    }
    bool Add(Value v) {
        if (open_.empty()) root_ = std::move(v);
        else Slot() = std::move(v);
        return true;
    }
    bool Open(Value container) {
        if (open_.size() >= size_t(Value::kMaxDepth)) {
            errorPath = PathOfNext();
            error = "values nested deeper than " + std::to_string(Value::kMaxDepth) + " levels (the limit)";
            return false;
        }
        Value* slot;
        if (open_.empty()) {
            root_ = std::move(container);
            slot = &root_;
        } else {
            slot = &Slot();
            *slot = std::move(container);
        }
        // Only the innermost open container grows, so pointers to the outer ones stay valid.
        open_.push_back({slot, {}, {}});
        return true;
    }
    bool Close() {
        open_.pop_back();
        return true;
    }
    bool Fail(const char* what) {
        error = what;
        return false;
    }
    // The JSON path of the value the parser is about to hand over.
    std::string PathOfNext() const {
        std::string path;
        for (size_t i = 0; i < open_.size(); ++i) {
            const Frame& f = open_[i];
            // An outer array's last entry is the open one; the innermost array's next entry
            // is the value on its way.
            const size_t index = f.container->Size() - (i + 1 < open_.size() ? 1 : 0);
            path += "/" + (f.container->IsArray() ? std::to_string(index) : f.key);
        }
        return path.empty() ? "/" : path;
    }

    Value& root_;
    std::vector<Frame> open_;
};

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

bool Value::ParseJson(const std::string& text, Value& out, std::string& error, std::string* errorPath) {
    Value parsed;
    ValueBuilder builder(parsed);
    if (!nlohmann::json::sax_parse(text, &builder)) {
        error = builder.error.empty() ? "parse error" : builder.error;
        if (errorPath) *errorPath = builder.errorPath;
        return false;
    }
    out = std::move(parsed);
    return true;
}

int64_t Value::SaturatedInt(double d) {
    if (std::isnan(d)) return 0;
    // 2^63 is exact as a double; anything at or beyond it does not fit.
    if (d >= 9223372036854775808.0) return std::numeric_limits<int64_t>::max();
    if (d < -9223372036854775808.0) return std::numeric_limits<int64_t>::min();
    return int64_t(d);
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
