/*
 * Turns parsed level data into typed fields of objects and records, copies those fields for
 * clones, and calls methods by name. ReadFields matches each key to a field table entry, whose
 * read function often leads to one of the readers below. A reader that refuses a value records the
 * problem in the ReadContext and returns false instead of throwing, so one pass can gather many
 * problems. Name lookups walk from a class up to its bases, so the nearest declaration wins. The
 * link resolvers must be set in the context before links are read.
 */
#include "platform/data/Reflection.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <map>

#include "platform/core/Behaviour.h"
#include "platform/core/Log.h"
#include "platform/core/ScratchList.h"

void ReadContext::Problem(const std::string& what) {
    // The top level has an empty path and is shown as "/". With file "a.json" and path "/keys/2"
    // the text becomes "a.json /keys/2: what".
    problems.push_back(file + " " + (path_.empty() ? "/" : path_) + ": " + what);
}

// ---- registry --------------------------------------------------------------------------

namespace {
std::map<std::string, TypeInfo*>& Types() {
    // Built on first use, because types register from static initialisers in several source files,
    // whose order is not fixed. A plain global map might not exist yet when the first type is
    // added.
    static std::map<std::string, TypeInfo*> t;
    return t;
}
}  // namespace

// Stores the pointer itself, so the info must stay alive as long as lookups happen. A second type
// of the same name replaces the first.
void TypeRegistry::Add(TypeInfo* info) { Types()[info->name] = info; }

const TypeInfo* TypeRegistry::Find(const std::string& name) {
    auto it = Types().find(name);
    return it == Types().end() ? nullptr : it->second;
}

std::vector<const TypeInfo*> TypeRegistry::All() {
    std::vector<const TypeInfo*> out;
    for (auto& [n, t] : Types()) out.push_back(t);
    return out;
}

// ---- TypeInfo --------------------------------------------------------------------------

bool TypeInfo::IsA(const TypeInfo& other) const {
    // Comparing addresses is enough, since StaticType hands out a single TypeInfo for each class.
    // A type counts as its own base here.
    for (const TypeInfo* t = this; t; t = t->base)
        if (t == &other) return true;
    return false;
}

const FieldInfo* TypeInfo::FindField(const std::string& n) const {
    for (const TypeInfo* t = this; t; t = t->base)
        for (const auto& f : t->fields)
            if (f.name == n) return &f;
    return nullptr;
}

const MethodInfo* TypeInfo::FindMethod(std::string_view n) const {
    for (const TypeInfo* t = this; t; t = t->base)
        for (const auto& m : t->methods)
            if (m.name == n) return &m;
    return nullptr;
}

std::vector<const TypeInfo*> TypeInfo::Chain() const {
    std::vector<const TypeInfo*> chain;
    // The walk can only go from the class to its bases, so the list is turned round afterwards to
    // put the root first.
    for (const TypeInfo* t = this; t; t = t->base) chain.push_back(t);
    std::reverse(chain.begin(), chain.end());
    return chain;
}

void TypeInfo::ReadFields(Object* target, const Value& data, ReadContext& ctx,
                          const std::vector<std::string>& skip) const {
    if (!data.IsObject()) {
        ctx.Problem(std::string("expected an object of fields, got ") + data.KindName());
        return;
    }
    for (const auto& [key, value] : data.AsMembers()) {
        if (std::find(skip.begin(), skip.end(), key) != skip.end()) continue;
        const TypeInfo* owner = nullptr;
        const FieldInfo* field = nullptr;
        // The owner is kept with the field, because the field's read function expects a pointer to
        // the class that declared it. The !field test ends the outer walk, as the break leaves
        // only the inner loop.
        for (const TypeInfo* t = this; t && !field; t = t->base)
            for (const auto& f : t->fields)
                if (f.name == key) {
                    owner = t;
                    field = &f;
                    break;
                }
        // Opened before the unknown-field check so that this message carries the key in its path
        // too.
        ReadContext::Scope scope(ctx, key);
        if (!field) {
            ctx.Problem("unknown field \"" + key + "\" of " + name);
            continue;
        }
        // The result can be dropped: the reader has already recorded its problem, and the
        // remaining keys should still be read.
        field->read(owner->fromObject(target), value, ctx);
    }
}

// Both objects must be of this class or one derived from it, since fromObject casts without a
// check. Fill ctx.map with the copied objects first: a link whose target is not in the map keeps
// pointing at the original.
void TypeInfo::CopyFields(Object* dst, const Object* src, CloneContext& ctx) const {
    for (const TypeInfo* t = this; t; t = t->base) {
        if (t->fields.empty()) continue;
        // Taken anew for each class, as the address of a base part may differ from that of the
        // whole object.
        void* d = t->fromObject(dst);
        const void* s = t->fromObject(const_cast<Object*>(src));
        for (const auto& f : t->fields) f.copy(d, s, ctx);
    }
}

// ---- readers ---------------------------------------------------------------------------

namespace reflect_detail {
bool ReadNumber(const Value& v, double& out, ReadContext& ctx, const char* expected) {
    if (!v.IsNumber()) {
        ctx.Problem(std::string("expected ") + expected + ", got " + v.KindName() + " " + v.ToJson());
        return false;
    }
    out = v.AsDouble();
    return true;
}

namespace {
std::string Number(double d) {
    char text[32];
    // Six significant digits, so the largest float is shown as 3.40282e+38; the longest result
    // fits the buffer easily.
    std::snprintf(text, sizeof text, "%g", d);
    return text;
}
}  // namespace

bool ReadInteger(const Value& v, int64_t& out, int64_t lo, uint64_t hi, ReadContext& ctx) {
    double d;
    if (!ReadNumber(v, d, ctx, "an integer")) return false;
    if (!v.IsInt()) {
        ctx.Problem("expected an integer, got " + v.ToJson());
        return false;
    }
    const int64_t i = v.AsInt();
    // Only a positive value is converted to unsigned: -5 would otherwise wrap to a huge number and
    // fail against hi even where lo allows it. For an 8-bit unsigned field (0 to 255), -1 fails
    // the first test and 300 the second.
    if (i < lo || (i > 0 && uint64_t(i) > hi)) {
        ctx.Problem("expected an integer from " + std::to_string(lo) + " to " + std::to_string(hi) +
                    " (the range of the field), got " + std::to_string(i));
        return false;
    }
    out = i;
    return true;
}

bool ReadReal(const Value& v, double& out, double max, ReadContext& ctx, const char* expected) {
    if (!ReadNumber(v, out, ctx, expected)) return false;
    // Written as a negated "<=" so that NaN, which fails every comparison, is refused as well. By
    // now out already holds the refused number, so callers must not use it after false.
    if (!(std::fabs(out) <= max)) {
        ctx.Problem("expected a number within +-" + Number(max) + " (the range of the field), got " + Number(out));
        return false;
    }
    return true;
}

namespace {
// Every entry a number that fits `fits`; the message shows the whole array.
template <class Fits>
bool ReadTuple(const Value& v, int n, ReadContext& ctx, const char* expected, const char* range, Fits fits) {
    // The length is settled first, which keeps the indexing below in range.
    if (!v.IsArray() || int(v.Size()) != n) {
        ctx.Problem(std::string("expected ") + expected + ", got " + v.ToJson());
        return false;
    }
    for (int i = 0; i < n; ++i) {
        const Value& e = v[size_t(i)];
        if (!e.IsNumber()) {
            ctx.Problem(std::string("expected ") + expected + ", got " + v.ToJson());
            return false;
        }
        if (!fits(e.AsDouble())) {
            ctx.Problem(std::string("expected ") + expected + " within " + range + " (the range of the field), got " +
                        v.ToJson());
            return false;
        }
    }
    return true;
}
}  // namespace

bool ReadFloats(const Value& v, float* out, int n, ReadContext& ctx, const char* expected) {
    constexpr double kMax = std::numeric_limits<float>::max();
    // All entries are checked before the first is stored, so a bad one leaves out untouched.
    if (!ReadTuple(v, n, ctx, expected, "+-3.4e38", [](double d) { return std::fabs(d) <= kMax; })) return false;
    for (int i = 0; i < n; ++i) out[i] = v[size_t(i)].AsFloat();
    return true;
}

bool ReadInts(const Value& v, int* out, int n, ReadContext& ctx, const char* expected) {
    // A double holds both int limits exactly. The check must come before the cast below, because
    // converting a double outside the int range is undefined. 2.9 becomes 2 and -2.9 becomes -2,
    // while 2147483648 is refused.
    constexpr double kLo = std::numeric_limits<int>::min(), kHi = std::numeric_limits<int>::max();
    // A fraction is cut off, as it always was; only what cannot be an int is refused.
    if (!ReadTuple(v, n, ctx, expected, "-2147483648..2147483647", [](double d) { return d >= kLo && d <= kHi; }))
        return false;
    for (int i = 0; i < n; ++i) out[i] = int(v[size_t(i)].AsDouble());
    return true;
}

bool WithinLength(size_t size, size_t limit, const char* what, ReadContext& ctx) {
    // The limit itself is still allowed: with 256, a size of 256 passes and 257 does not.
    if (size <= limit) return true;
    ctx.Problem(std::to_string(size) + " " + what + ", more than the " + std::to_string(limit) +
                " a level may give (the limit)");
    return false;
}

Object* ReadLink(const Value& v, ReadContext& ctx, bool& ok) {
    // A null link and a failed one both return nullptr; ok tells them apart, and a null link is
    // valid.
    ok = true;
    if (v.IsNull()) return nullptr;
    if (!v.IsObject() || v.Size() != 1 || !v.AsMembers()[0].second.IsString()) {
        ctx.Problem("expected a link {\"ref\": id}, {\"template\": name} or {\"asset\": name}, got " + v.ToJson());
        ok = false;
        return nullptr;
    }
    const auto& [kind, target] = v.AsMembers()[0];
    const std::string& name = target.AsString();
    Object* o = nullptr;
    if (kind == "ref") {
        // A resolver that was not installed is treated like a target that was not found, here and
        // for the other kinds.
        o = ctx.resolveRef ? ctx.resolveRef(name) : nullptr;
        if (!o) ctx.Problem("link to a missing object or component \"" + name + "\"");
    } else if (kind == "template") {
        o = ctx.resolveTemplate ? ctx.resolveTemplate(name) : nullptr;
        if (!o) ctx.Problem("link to a missing template \"" + name + "\"");
    } else if (kind == "asset") {
        o = ctx.resolveAsset ? ctx.resolveAsset(name) : nullptr;
        if (!o) ctx.Problem("link to a missing asset \"" + name + "\"");
    } else {
        ctx.Problem("unknown link kind \"" + kind + "\" (ref, template or asset)");
    }
    // An unknown kind also leaves o null, so this one line covers each failure above.
    ok = o != nullptr;
    return o;
}

// Fields the data does not mention keep their values. On false the target may be partly written,
// so a caller that needs all or nothing reads into a temporary, as the MethodBinding reader does.
bool ReadRecord(void* target, const std::vector<FieldInfo>& fields, const Value& v,
                ReadContext& ctx, const char* expected) {
    if (!v.IsObject()) {
        ctx.Problem(std::string("expected ") + expected + ", got " + v.KindName());
        return false;
    }
    bool ok = true;
    for (const auto& [key, value] : v.AsMembers()) {
        ReadContext::Scope scope(ctx, key);
        auto it = std::find_if(fields.begin(), fields.end(), [&](const FieldInfo& f) { return f.name == key; });
        if (it == fields.end()) {
            std::string known;
            for (const auto& f : fields) known += (known.empty() ? "" : ", ") + f.name;
            ctx.Problem("unknown field \"" + key + "\" (known: " + known + ")");
            ok = false;
            continue;
        }
        // The read stands before "&& ok" so that it still runs after an earlier failure and
        // reports its own problems.
        ok = it->read(target, value, ctx) && ok;
    }
    return ok;
}
}  // namespace reflect_detail

bool FieldTraits<Color>::Read(Color& out, const Value& v, ReadContext& ctx) {
    if (v.IsString()) {
        if (Color::FromHex(v.AsString().c_str(), out)) return true;
        ctx.Problem(std::string("expected ") + Expected() + ", got " + v.ToJson());
        return false;
    }
    if (v.IsArray() && (v.Size() == 3 || v.Size() == 4)) {
        // Alpha starts at 1, so [1, 0.5, 0] gives an opaque colour.
        float f[4] = {0, 0, 0, 1};
        if (reflect_detail::ReadFloats(v, f, int(v.Size()), ctx, Expected())) {
            out = {f[0], f[1], f[2], f[3]};
            return true;
        }
        return false;
    }
    ctx.Problem(std::string("expected ") + Expected() + ", got " + v.ToJson());
    return false;
}

bool FieldTraits<Curve>::Read(Curve& out, const Value& v, ReadContext& ctx) {
    // Both forms meet here: a bare array is used as it is, an object through its "keys" entry.
    const Value* keys = &v;
    if (v.IsObject()) {
        keys = v.Find("keys");
        if (!keys) {
            ctx.Problem("expected a curve {\"keys\": [[time, value, inTangent, outTangent], ...]}");
            return false;
        }
    }
    if (!keys->IsArray()) {
        ctx.Problem(std::string("expected ") + Expected() + ", got " + v.ToJson());
        return false;
    }
    // Each key added re-fits the tangents of the whole curve.
    if (!reflect_detail::WithinLength(keys->Size(), FieldLimits::kMaxCurveKeys, "curve keys", ctx)) return false;
    // Filled aside and assigned only when every key was accepted; an empty array yields a curve
    // without keys.
    Curve c;
    bool ok = true;
    for (size_t i = 0; i < keys->Size(); ++i) {
        ReadContext::Scope s(ctx, i);
        const Value& k = (*keys)[i];
        float f[4] = {0, 0, 0, 0};
        // Anything but an array counts as length 0 and is refused with the other wrong lengths.
        int n = k.IsArray() ? int(k.Size()) : 0;
        // The length test must come first, as f has room for only four numbers. ReadFloats reports
        // its own problems, so the message below is kept for wrong lengths.
        if ((n != 2 && n != 4) || !reflect_detail::ReadFloats(k, f, n, ctx, "[time, value] or [time, value, in, out]")) {
            if (n != 2 && n != 4) ctx.Problem("expected [time, value] or [time, value, inTangent, outTangent], got " + k.ToJson());
            ok = false;
            continue;
        }
        Log::Capture quiet;  // the curve's own message lacks the file and path; say it here
        int index = n == 2 ? c.AddKey(f[0], f[1]) : c.AddKey(Keyframe{f[0], f[1], f[2], f[3]});
        if (index < 0) {
            ctx.Problem("key " + k.ToJson() + " rejected (a second key at the same time, or not a finite number)");
            ok = false;
        }
    }
    if (ok) out = c;
    return ok;
}

void MethodBinding::Reflect(RecordBuilder<MethodBinding>& r) {
    r.Field("target", &MethodBinding::target);
    r.Field("method", &MethodBinding::method);
    r.Field("argument", &MethodBinding::argument);
}

bool FieldTraits<MethodBinding>::Read(MethodBinding& out, const Value& v, ReadContext& ctx) {
    // The table is built once, on the first read, and shared by later ones.
    static const std::vector<FieldInfo> fields = [] {
        std::vector<FieldInfo> f;
        RecordBuilder<MethodBinding> b(f);
        MethodBinding::Reflect(b);
        return f;
    }();
    MethodBinding b;
    if (!reflect_detail::ReadRecord(&b, fields, v, ctx, Expected())) return false;
    if (b.method.empty()) {
        ctx.Problem("a binding needs a \"method\"");
        return false;
    }
    // A binding without a target is accepted unchecked. With one, the components of its object
    // must already be attached, or the method will not be found.
    if (b.target && !FindMethodOwner(b.target->gameObject(), b.method)) {
        ctx.Problem("no behaviour of '" + b.target->Name() + "' has a method \"" + b.method + "\"");
        return false;
    }
    out = std::move(b);
    return true;
}

Component* FindMethodOwner(GameObject* go, const std::string& method) {
    if (!go) return nullptr;
    // The first match in component order wins, and methods inherited from base classes count.
    for (const auto& c : go->Components())
        if (c->GetTypeInfo().FindMethod(method)) return c.get();
    return nullptr;
}

bool MethodBinding::Call() const {
    Component* t = target.Get();
    if (!t) return false;
    // The chosen component comes first, so it is the one called even when an earlier component of
    // the object has the same method.
    Component* owner = t->GetTypeInfo().FindMethod(method) ? t : FindMethodOwner(t->gameObject(), method);
    // The cast gives null for a missing owner and for a component that is not a Behaviour, so both
    // end in the error below.
    auto* b = dynamic_cast<Behaviour*>(owner);
    if (!b) {
        Log::Error("binding: '" + t->Name() + "' has no behaviour with method \"" + method + "\"");
        return false;
    }
    return b->CallMethod(method, argument);
}

bool CallMethodOnObject(GameObject* go, const std::string& method, const Value& argument) {
    if (!go) return false;
    bool any = false;
    ScratchList<Handle> handles;  // a borrowed list: animation events call this every frame
    // Handles are gathered before any call, because a called method may add or remove components,
    // which would upset a loop over the live list. Each handle is resolved again just before its
    // own call.
    for (const auto& c : go->Components()) handles->push_back(c->GetHandle());
    for (Handle h : *handles) {
        auto* b = dynamic_cast<Behaviour*>(static_cast<Component*>(Object::Resolve(h)));
        if (b && b->GetTypeInfo().FindMethod(method)) {
            b->CallMethod(method, argument);
            // Records that a behaviour had the method, whatever CallMethod returned.
            any = true;
        }
    }
    return any;
}
