#pragma once
// Field and method tables of the classes that level data can create.
//
// A class lists its data fields and its callable methods once, beside the class:
//
//   class Item : public PooledBehaviour {
//       COFFEE_COMPONENT(Item, PooledBehaviour)
//       float MoveDuration = 0.25f;
//       void Collect();
//   };
//   // Item.cpp
//   REGISTER_COMPONENT(Item)
//   void Item::Reflect(TypeBuilder<Item>& t) {
//       t.Field("MoveDuration", &Item::MoveDuration);
//       t.Method("Collect", &Item::Collect);
//   }
//
// The loader reads fields from level files through these tables (reporting every value
// of the wrong shape with its file and JSON path), Instantiate copies them, and delayed
// calls, animation events and widget bindings find methods by name here.
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Curve.h"
#include "platform/core/GameObject.h"
#include "platform/core/Math.h"
#include "platform/core/Object.h"
#include "platform/core/Transform.h"
#include "platform/data/Enum.h"
#include "platform/data/Value.h"

class Asset;
class TypeInfo;

// Sizes a field read from level data may have; each is stated in the README's level-design
// notes. Beyond them a typo (an extra digit, a pasted list) would cost the start-up or
// every frame, not help the level.
struct FieldLimits {
    static constexpr size_t kMaxArrayLength = 4096;  ///< entries of an array field
    static constexpr size_t kMaxCurveKeys = 256;     ///< keys of a curve
};

// Where a value being read came from, and what went wrong with it.
class ReadContext {
public:
    std::string file;
    std::vector<std::string> problems;
    // True while reading a template: per-object things such as guids come with each placed
    // copy, not with the template.
    bool inTemplate = false;

    // Resolvers installed by the loader.
    std::function<Object*(const std::string& id)> resolveRef;
    std::function<GameObject*(const std::string& name)> resolveTemplate;
    std::function<Object*(const std::string& name)> resolveAsset;

    // Every object the file builds, set while its checks run (Validate hooks) and null
    // otherwise: for the few checks that look across the whole file, such as a spawner
    // counting the level's seats.
    const std::vector<GameObject*>* objects = nullptr;

    void Problem(const std::string& what);
    const std::string& Path() const { return path_; }

    // Every component of class T on the objects of the file being checked (copies of
    // templates with their children), inactive ones included; empty outside the checks.
    template <class T>
    std::vector<T*> ComponentsInFile() const {
        std::vector<T*> out;
        if (!objects) return out;
        for (GameObject* go : *objects) {
            if (go->transform()->Parent()) continue;  // collected with its top object
            for (T* c : go->GetComponentsInChildren<T>(true)) out.push_back(c);
        }
        return out;
    }

    // Appends "/segment" to the JSON path while it lives.
    class Scope {
    public:
        Scope(ReadContext& c, const std::string& segment) : c_(c), size_(c.path_.size()) {
            c_.path_ += "/" + segment;
        }
        Scope(ReadContext& c, size_t index) : Scope(c, std::to_string(index)) {}
        ~Scope() { c_.path_.resize(size_); }

    private:
        ReadContext& c_;
        size_t size_;
    };

    // Puts the path back to a saved one while it lives (reading queued fields later).
    class At {
    public:
        At(ReadContext& c, std::string path) : c_(c), saved_(std::move(c.path_)) { c_.path_ = std::move(path); }
        ~At() { c_.path_ = std::move(saved_); }

    private:
        ReadContext& c_;
        std::string saved_;
    };

private:
    std::string path_;
};

// Source object -> copy, for links that point inside what is being cloned.
class CloneContext {
public:
    std::unordered_map<const Object*, Object*> map;
    template <class T>
    T* Remap(T* p) const {
        if (!p) return nullptr;
        const Object* o;
        if constexpr (std::is_base_of_v<Object, T>)
            o = p;
        else
            o = dynamic_cast<const Object*>(p);
        auto it = map.find(o);
        if (it == map.end()) return p;
        if constexpr (std::is_base_of_v<Object, T>)
            return static_cast<T*>(it->second);
        else
            return dynamic_cast<T*>(it->second);
    }
};

// ---- value traits: how each field type reads from data and copies -----------------------

template <class T, class = void>
struct FieldTraits;  // no reader for this field type: add a specialisation

template <class T, class = void>
struct HasRecordReflect : std::false_type {};

struct FieldInfo {
    std::string name;
    std::string expected;  // what a value must look like, for messages
    std::function<bool(void* owner, const Value&, ReadContext&)> read;
    std::function<void(void* dst, const void* src, CloneContext&)> copy;
};

struct MethodInfo {
    enum class Arg { None, Int, Float, Bool, String, Value };
    std::string name;
    Arg arg = Arg::None;
    std::function<void(void* owner, const Value& argument)> call;
};

class TypeInfo {
public:
    std::string name;
    const TypeInfo* base = nullptr;
    std::function<Object*()> create;   // empty for abstract classes and records
    void* (*fromObject)(Object*) = nullptr;  // Object* -> this class, as void*
    std::vector<FieldInfo> fields;     // declared on this class only
    std::vector<MethodInfo> methods;   // declared on this class only
    bool isComponent = false;
    bool isAsset = false;
    bool needsGuid = false;            // the object it sits on must carry a "guid"
    std::string sourceFile;            // the source that registered the class (tools tell modules apart by it)
    // Extra checks once the whole file is read (links that need a method, ...).
    std::function<void(Object*, ReadContext&)> validate;

    bool IsA(const TypeInfo& other) const;
    const FieldInfo* FindField(const std::string& n) const;
    const MethodInfo* FindMethod(std::string_view n) const;
    // Every field of this class and its bases, bases first.
    std::vector<const TypeInfo*> Chain() const;

    // Reads `data` (an object of field values) into `target`, reporting unknown fields.
    // Keys in `skip` belong to the loader ("type", "id", "enabled").
    void ReadFields(Object* target, const Value& data, ReadContext& ctx,
                    const std::vector<std::string>& skip) const;
    void CopyFields(Object* dst, const Object* src, CloneContext& ctx) const;
};

class TypeRegistry {
public:
    static const TypeInfo* Find(const std::string& name);
    static std::vector<const TypeInfo*> All();
    static void Add(TypeInfo* info);
};

template <class T>
class TypeBuilder {
public:
    explicit TypeBuilder(TypeInfo& info) : info_(info) {}

    template <class C, class M>
    TypeBuilder& Field(const std::string& name, M C::*member) {
        static_assert(std::is_base_of_v<C, T>);
        FieldInfo f;
        f.name = name;
        f.expected = FieldTraits<M>::Expected();
        f.read = [member](void* owner, const Value& v, ReadContext& ctx) {
            return FieldTraits<M>::Read(static_cast<T*>(owner)->*member, v, ctx);
        };
        f.copy = [member](void* dst, const void* src, CloneContext& ctx) {
            FieldTraits<M>::Copy(static_cast<T*>(dst)->*member,
                                 static_cast<const T*>(src)->*member, ctx);
        };
        info_.fields.push_back(std::move(f));
        return *this;
    }

    template <class C, class R>
    TypeBuilder& Method(const std::string& name, R (C::*fn)()) {
        return AddMethod(name, MethodInfo::Arg::None, [fn](void* o, const Value&) {
            (static_cast<T*>(o)->*fn)();
        });
    }
    template <class C, class R>
    TypeBuilder& Method(const std::string& name, R (C::*fn)(int)) {
        return AddMethod(name, MethodInfo::Arg::Int, [fn](void* o, const Value& a) {
            (static_cast<T*>(o)->*fn)(int(a.AsInt()));
        });
    }
    template <class C, class R>
    TypeBuilder& Method(const std::string& name, R (C::*fn)(float)) {
        return AddMethod(name, MethodInfo::Arg::Float, [fn](void* o, const Value& a) {
            (static_cast<T*>(o)->*fn)(a.AsFloat());
        });
    }
    template <class C, class R>
    TypeBuilder& Method(const std::string& name, R (C::*fn)(bool)) {
        return AddMethod(name, MethodInfo::Arg::Bool, [fn](void* o, const Value& a) {
            (static_cast<T*>(o)->*fn)(a.AsBool());
        });
    }
    template <class C, class R>
    TypeBuilder& Method(const std::string& name, R (C::*fn)(const std::string&)) {
        return AddMethod(name, MethodInfo::Arg::String, [fn](void* o, const Value& a) {
            (static_cast<T*>(o)->*fn)(a.AsString());
        });
    }
    template <class C, class R>
    TypeBuilder& Method(const std::string& name, R (C::*fn)(const Value&)) {
        return AddMethod(name, MethodInfo::Arg::Value, [fn](void* o, const Value& a) {
            (static_cast<T*>(o)->*fn)(a);
        });
    }

    template <class R>
    TypeBuilder& Method(const std::string& name, R (*fn)()) {
        return AddMethod(name, MethodInfo::Arg::None, [fn](void*, const Value&) { fn(); });
    }

    // The object carrying this component must have a "guid" in the level.
    TypeBuilder& NeedsGuid() {
        info_.needsGuid = true;
        return *this;
    }
    TypeBuilder& Validate(std::function<void(T&, ReadContext&)> fn) {
        info_.validate = [fn](Object* o, ReadContext& ctx) { fn(*static_cast<T*>(o), ctx); };
        return *this;
    }

private:
    TypeBuilder& AddMethod(const std::string& name, MethodInfo::Arg arg,
                           std::function<void(void*, const Value&)> call) {
        info_.methods.push_back({name, arg, std::move(call)});
        return *this;
    }
    TypeInfo& info_;
};

namespace reflect_detail {
template <class T>
TypeInfo* Build(const char* name, bool isAsset, const char* sourceFile) {
    auto* info = new TypeInfo();
    info->name = name;
    info->sourceFile = sourceFile;
    if constexpr (!std::is_same_v<typename T::Super, T>) info->base = &T::Super::StaticType();
    if constexpr (!std::is_abstract_v<T> && std::is_default_constructible_v<T>)
        info->create = [] { return static_cast<Object*>(new T()); };
    info->fromObject = [](Object* o) -> void* { return static_cast<void*>(static_cast<T*>(o)); };
    info->isComponent = std::is_base_of_v<Component, T>;
    info->isAsset = isAsset;
    TypeBuilder<T> b(*info);
    T::Reflect(b);
    TypeRegistry::Add(info);
    return info;
}
}  // namespace reflect_detail

#define COFFEE_REGISTER_TYPE(T, isAsset)                                            \
    const TypeInfo& T::StaticType() {                                               \
        static TypeInfo* info = reflect_detail::Build<T>(#T, isAsset, __FILE__);              \
        return *info;                                                               \
    }                                                                               \
    const TypeInfo& T::GetTypeInfo() const { return StaticType(); }                        \
    [[maybe_unused]] static const bool coffee_registered_##T = (T::StaticType(), true);

#define REGISTER_COMPONENT(T) COFFEE_REGISTER_TYPE(T, false)
#define REGISTER_ASSET(T) COFFEE_REGISTER_TYPE(T, true)

// Plain records read from nested data objects (RequiredItem, UpgradeCost, ...):
//   struct RequiredItem { ItemType Type; int Count; static void Reflect(RecordBuilder<RequiredItem>&); };
template <class T>
class RecordBuilder {
public:
    explicit RecordBuilder(std::vector<FieldInfo>& fields) : fields_(fields) {}
    template <class M>
    RecordBuilder& Field(const std::string& name, M T::*member) {
        FieldInfo f;
        f.name = name;
        f.expected = FieldTraits<M>::Expected();
        f.read = [member](void* owner, const Value& v, ReadContext& ctx) {
            return FieldTraits<M>::Read(static_cast<T*>(owner)->*member, v, ctx);
        };
        f.copy = [member](void* dst, const void* src, CloneContext& ctx) {
            FieldTraits<M>::Copy(static_cast<T*>(dst)->*member,
                                 static_cast<const T*>(src)->*member, ctx);
        };
        fields_.push_back(std::move(f));
        return *this;
    }

private:
    std::vector<FieldInfo>& fields_;
};

template <class T>
struct HasRecordReflect<T, std::void_t<decltype(T::Reflect(std::declval<RecordBuilder<T>&>()))>>
    : std::true_type {};

// ---- readers -------------------------------------------------------------------------

namespace reflect_detail {
bool ReadNumber(const Value& v, double& out, ReadContext& ctx, const char* expected);
// An integer within [lo, hi] (the range of the field's type).
bool ReadInteger(const Value& v, int64_t& out, int64_t lo, uint64_t hi, ReadContext& ctx);
// A number whose magnitude is at most `max` (FLT_MAX for a float field).
bool ReadReal(const Value& v, double& out, double max, ReadContext& ctx, const char* expected);
// `n` numbers within the float range (or, for `integers`, the int range) as an array.
bool ReadFloats(const Value& v, float* out, int n, ReadContext& ctx, const char* expected);
bool ReadInts(const Value& v, int* out, int n, ReadContext& ctx, const char* expected);
// False, with the problem said, when an array of `size` entries breaks `limit`.
bool WithinLength(size_t size, size_t limit, const char* what, ReadContext& ctx);
Object* ReadLink(const Value& v, ReadContext& ctx, bool& ok);
bool ReadRecord(void* target, const std::vector<FieldInfo>& fields, const Value& v,
                ReadContext& ctx, const char* typeName);
}  // namespace reflect_detail

template <>
struct FieldTraits<bool> {
    static const char* Expected() { return "true or false"; }
    static bool Read(bool& out, const Value& v, ReadContext& ctx) {
        if (!v.IsBool()) {
            ctx.Problem(std::string("expected ") + Expected() + ", got " + v.KindName());
            return false;
        }
        out = v.AsBool();
        return true;
    }
    static void Copy(bool& d, const bool& s, CloneContext&) { d = s; }
};

template <class T>
struct FieldTraits<T, std::enable_if_t<std::is_arithmetic_v<T> && !std::is_same_v<T, bool>>> {
    static const char* Expected() { return std::is_integral_v<T> ? "an integer" : "a number"; }
    // Values outside the field type's range are refused, not wrapped or made infinite.
    static bool Read(T& out, const Value& v, ReadContext& ctx) {
        if constexpr (std::is_integral_v<T>) {
            constexpr int64_t lo = std::is_signed_v<T> ? int64_t(std::numeric_limits<T>::min()) : 0;
            constexpr uint64_t hi = uint64_t(std::numeric_limits<T>::max());
            int64_t i;
            if (!reflect_detail::ReadInteger(v, i, lo, hi, ctx)) return false;
            out = T(i);
        } else {
            double d;
            if (!reflect_detail::ReadReal(v, d, double(std::numeric_limits<T>::max()), ctx, Expected())) return false;
            out = T(d);
        }
        return true;
    }
    static void Copy(T& d, const T& s, CloneContext&) { d = s; }
};

template <>
struct FieldTraits<std::string> {
    static const char* Expected() { return "a string"; }
    static bool Read(std::string& out, const Value& v, ReadContext& ctx) {
        if (!v.IsString()) {
            ctx.Problem(std::string("expected a string, got ") + v.KindName());
            return false;
        }
        out = v.AsString();
        return true;
    }
    static void Copy(std::string& d, const std::string& s, CloneContext&) { d = s; }
};

template <class E>
struct FieldTraits<E, std::enable_if_t<std::is_enum_v<E> && IsDataEnum<E>>> {
    static const char* Expected() { return "a value name"; }
    static bool Read(E& out, const Value& v, ReadContext& ctx) {
        if (v.IsString() && EnumFromName(v.AsString(), out)) return true;
        std::string names;
        for (const auto& n : EnumInfo<E>::Names()) names += (names.empty() ? "" : ", ") + n;
        ctx.Problem("expected one of " + names + ", got " + v.ToJson());
        return false;
    }
    static void Copy(E& d, const E& s, CloneContext&) { d = s; }
};

#define COFFEE_FLOAT_TUPLE(TYPE, N, EXPECTED, ...)                                  \
    template <>                                                                     \
    struct FieldTraits<TYPE> {                                                      \
        static const char* Expected() { return EXPECTED; }                          \
        static bool Read(TYPE& out, const Value& v, ReadContext& ctx) {             \
            float f[N];                                                             \
            if (!reflect_detail::ReadFloats(v, f, N, ctx, EXPECTED)) return false;  \
            out = TYPE{__VA_ARGS__};                                                \
            return true;                                                            \
        }                                                                           \
        static void Copy(TYPE& d, const TYPE& s, CloneContext&) { d = s; }          \
    };
COFFEE_FLOAT_TUPLE(Vec2, 2, "2 numbers [x, y]", f[0], f[1])
COFFEE_FLOAT_TUPLE(Vec3, 3, "3 numbers [x, y, z]", f[0], f[1], f[2])
COFFEE_FLOAT_TUPLE(Rect, 4, "4 numbers [x, y, width, height]", f[0], f[1], f[2], f[3])
COFFEE_FLOAT_TUPLE(Vec4, 4, "4 numbers", f[0], f[1], f[2], f[3])
#undef COFFEE_FLOAT_TUPLE

#define COFFEE_INT_TUPLE(TYPE, N, EXPECTED, ...)                                    \
    template <>                                                                     \
    struct FieldTraits<TYPE> {                                                      \
        static const char* Expected() { return EXPECTED; }                          \
        static bool Read(TYPE& out, const Value& v, ReadContext& ctx) {             \
            int f[N];                                                               \
            if (!reflect_detail::ReadInts(v, f, N, ctx, EXPECTED)) return false;    \
            out = TYPE{__VA_ARGS__};                                                \
            return true;                                                            \
        }                                                                           \
        static void Copy(TYPE& d, const TYPE& s, CloneContext&) { d = s; }          \
    };
COFFEE_INT_TUPLE(Vec3Int, 3, "3 integers [x, y, z]", f[0], f[1], f[2])
COFFEE_INT_TUPLE(Vec2Int, 2, "2 integers [x, y]", f[0], f[1])
#undef COFFEE_INT_TUPLE

// Rotations are written as Euler angles in degrees.
template <>
struct FieldTraits<Quat> {
    static const char* Expected() { return "3 numbers (Euler angles in degrees)"; }
    static bool Read(Quat& out, const Value& v, ReadContext& ctx) {
        float f[3];
        if (!reflect_detail::ReadFloats(v, f, 3, ctx, Expected())) return false;
        out = Quat::Euler(f[0], f[1], f[2]);
        return true;
    }
    static void Copy(Quat& d, const Quat& s, CloneContext&) { d = s; }
};

// Colours: [r, g, b] or [r, g, b, a] in 0..1, or "#rrggbb" / "#rrggbbaa".
template <>
struct FieldTraits<Color> {
    static const char* Expected() { return "[r, g, b(, a)] in 0..1 or \"#rrggbb(aa)\""; }
    static bool Read(Color& out, const Value& v, ReadContext& ctx);
    static void Copy(Color& d, const Color& s, CloneContext&) { d = s; }
};

// Curves: [[time, value], ...] with automatic tangents, or
// {"keys": [[time, value, inTangent, outTangent], ...]}.
template <>
struct FieldTraits<Curve> {
    static const char* Expected() { return "a curve: [[time, value], ...]"; }
    static bool Read(Curve& out, const Value& v, ReadContext& ctx);
    static void Copy(Curve& d, const Curve& s, CloneContext&) { d = s; }
};

// Free-form data (game event parameters and the like).
template <>
struct FieldTraits<Value> {
    static const char* Expected() { return "any value"; }
    static bool Read(Value& out, const Value& v, ReadContext&) {
        out = v;
        return true;
    }
    static void Copy(Value& d, const Value& s, CloneContext&) { d = s; }
};

template <class T>
struct FieldTraits<std::vector<T>> {
    static const char* Expected() { return "an array"; }
    static bool Read(std::vector<T>& out, const Value& v, ReadContext& ctx) {
        if (!v.IsArray()) {
            ctx.Problem(std::string("expected an array of ") + FieldTraits<T>::Expected() +
                        ", got " + v.KindName());
            return false;
        }
        if (!reflect_detail::WithinLength(v.Size(), FieldLimits::kMaxArrayLength, "entries", ctx)) return false;
        std::vector<T> result(v.Size());
        bool ok = true;
        for (size_t i = 0; i < v.Size(); ++i) {
            ReadContext::Scope s(ctx, i);
            ok = FieldTraits<T>::Read(result[i], v[i], ctx) && ok;
        }
        if (ok) out = std::move(result);
        return ok;
    }
    static void Copy(std::vector<T>& d, const std::vector<T>& s, CloneContext& ctx) {
        d.resize(s.size());
        for (size_t i = 0; i < s.size(); ++i) FieldTraits<T>::Copy(d[i], s[i], ctx);
    }
};

template <class T>
struct FieldTraits<T, std::enable_if_t<HasRecordReflect<T>::value>> {
    static const std::vector<FieldInfo>& Fields() {
        static const std::vector<FieldInfo> fields = [] {
            std::vector<FieldInfo> f;
            RecordBuilder<T> b(f);
            T::Reflect(b);
            return f;
        }();
        return fields;
    }
    static const char* Expected() { return "an object of fields"; }
    static bool Read(T& out, const Value& v, ReadContext& ctx) {
        return reflect_detail::ReadRecord(&out, Fields(), v, ctx, Expected());
    }
    static void Copy(T& d, const T& s, CloneContext& ctx) {
        for (const auto& f : Fields()) f.copy(&d, &s, ctx);
    }
};

// Links: {"ref": "id"} (an object or component of the same file), {"template": "name"},
// {"asset": "name"}, or null. A link to an object finds the wanted component on it.
template <class T>
struct FieldTraits<Ref<T>> {
    static const char* Expected() { return "a link {\"ref\": id}, {\"template\": name} or {\"asset\": name}"; }
    static T* Convert(Object* o) {
        if (!o) return nullptr;
        if constexpr (std::is_same_v<T, GameObject>) {
            if (auto* g = dynamic_cast<GameObject*>(o)) return g;
            if (auto* c = dynamic_cast<Component*>(o)) return c->gameObject();
            return nullptr;
        } else if constexpr (std::is_same_v<T, Transform>) {
            if (auto* g = dynamic_cast<GameObject*>(o)) return g->transform();
            if (auto* c = dynamic_cast<Component*>(o)) return c->transform();
            return nullptr;
        } else {
            if (auto* t = dynamic_cast<T*>(o)) return t;
            if (auto* g = dynamic_cast<GameObject*>(o)) return g->GetComponent<T>();
            if (auto* c = dynamic_cast<Component*>(o)) return c->gameObject()->GetComponent<T>();
            return nullptr;
        }
    }
    static bool Read(Ref<T>& out, const Value& v, ReadContext& ctx) {
        bool ok = true;
        Object* o = reflect_detail::ReadLink(v, ctx, ok);
        if (!ok) return false;
        if (!o) {
            out = nullptr;
            return true;
        }
        T* t = Convert(o);
        if (!t) {
            ctx.Problem("the link " + v.ToJson() + " points to something without the needed component");
            return false;
        }
        out = t;
        return true;
    }
    static void Copy(Ref<T>& d, const Ref<T>& s, CloneContext& ctx) { d = ctx.Remap(s.Get()); }
};

// A method of a component chosen in data: {"target": {"ref": id}, "method": "Name"}, with
// an optional "argument". Widgets call these; the checker verifies the method exists.
struct MethodBinding {
    Ref<Component> target;
    std::string method;
    Value argument;
    static void Reflect(RecordBuilder<MethodBinding>& r);
    // Calls the method on the target (or, when the target component lacks it, on any
    // behaviour of the target's object that has it). False when nothing was called.
    bool Call() const;
};

// A binding whose method no behaviour of its target's object has is a level problem.
template <>
struct FieldTraits<MethodBinding> {
    static const char* Expected() { return "a binding {\"target\": link, \"method\": name}"; }
    static bool Read(MethodBinding& out, const Value& v, ReadContext& ctx);
    static void Copy(MethodBinding& d, const MethodBinding& s, CloneContext& ctx) {
        FieldTraits<Ref<Component>>::Copy(d.target, s.target, ctx);
        d.method = s.method;
        d.argument = s.argument;
    }
};

// Finds a behaviour on `go` whose class has `method`; nullptr when none.
Component* FindMethodOwner(GameObject* go, const std::string& method);
// Calls `method` on every behaviour of `go` that has it (clip events do this).
bool CallMethodOnObject(GameObject* go, const std::string& method, const Value& argument);
