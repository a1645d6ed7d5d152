#pragma once
// A plain tree of data values: what level files hold once parsed, and the argument type
// of methods called by name from data (animation events, widget bindings, game events).
// Keeps the JSON library out of every header.
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class Value {
public:
    enum class Kind { Null, Bool, Int, Float, String, Array, Object };
    using Array = std::vector<Value>;
    using Members = std::vector<std::pair<std::string, Value>>;

    Value() = default;
    Value(std::nullptr_t) {}
    Value(bool b) : kind_(Kind::Bool), b_(b) {}
    Value(int i) : kind_(Kind::Int), i_(i) {}
    Value(int64_t i) : kind_(Kind::Int), i_(i) {}
    Value(float f) : kind_(Kind::Float), f_(f) {}
    Value(double f) : kind_(Kind::Float), f_(f) {}
    Value(const char* s) : kind_(Kind::String), s_(s) {}
    Value(std::string s) : kind_(Kind::String), s_(std::move(s)) {}
    static Value MakeArray(Array a = {}) {
        Value v;
        v.kind_ = Kind::Array;
        v.a_ = std::move(a);
        return v;
    }
    static Value MakeObject(Members m = {}) {
        Value v;
        v.kind_ = Kind::Object;
        v.o_ = std::move(m);
        return v;
    }

    Kind GetKind() const { return kind_; }
    bool IsNull() const { return kind_ == Kind::Null; }
    bool IsBool() const { return kind_ == Kind::Bool; }
    bool IsInt() const { return kind_ == Kind::Int; }
    bool IsNumber() const { return kind_ == Kind::Int || kind_ == Kind::Float; }
    bool IsString() const { return kind_ == Kind::String; }
    bool IsArray() const { return kind_ == Kind::Array; }
    bool IsObject() const { return kind_ == Kind::Object; }

    bool AsBool() const { return kind_ == Kind::Bool ? b_ : (IsNumber() ? AsDouble() != 0 : false); }
    // A number beyond the 64-bit range reads as the nearest end of it, NaN as 0.
    int64_t AsInt() const { return kind_ == Kind::Int ? i_ : (kind_ == Kind::Float ? SaturatedInt(f_) : 0); }
    double AsDouble() const { return kind_ == Kind::Float ? f_ : (kind_ == Kind::Int ? double(i_) : 0.0); }
    float AsFloat() const { return float(AsDouble()); }
    const std::string& AsString() const { return s_; }
    const Array& AsArray() const { return a_; }
    Array& AsArray() { return a_; }
    const Members& AsMembers() const { return o_; }
    Members& AsMembers() { return o_; }

    size_t Size() const { return kind_ == Kind::Array ? a_.size() : (kind_ == Kind::Object ? o_.size() : 0); }
    const Value& operator[](size_t i) const { return a_[i]; }
    // Member lookup; a missing member reads as Null.
    const Value* Find(const std::string& key) const;
    const Value& operator[](const std::string& key) const;
    bool Has(const std::string& key) const { return Find(key) != nullptr; }
    void Set(const std::string& key, Value v);
    void Push(Value v) { a_.push_back(std::move(v)); }

    // "bool", "integer", "number", "string", "array", "object", "null".
    const char* KindName() const;
    // Compact JSON text of the value (for messages and dumps).
    std::string ToJson() const;
    // Parses JSON text; returns false with a message on bad text: the line and column of a
    // syntax error, or what limit a value broke, with that value's JSON path in `errorPath`
    // (empty for syntax errors). Numbers beyond the range of a double, and values nested
    // deeper than kMaxDepth, are refused.
    static bool ParseJson(const std::string& text, Value& out, std::string& error,
                          std::string* errorPath = nullptr);

    // Arrays and objects nest at most this deep (the outermost value is level 1). Copying,
    // printing and destroying a value walk it recursively; the limit keeps that within the
    // stack, and no level file comes near it.
    static constexpr int kMaxDepth = 64;

private:
    static int64_t SaturatedInt(double d);

    Kind kind_ = Kind::Null;
    bool b_ = false;
    int64_t i_ = 0;
    double f_ = 0;
    std::string s_;
    Array a_;
    Members o_;
};
