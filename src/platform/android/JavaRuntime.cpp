/*
 * Answers class, field and method requests from the tables in EmulatedClasses() and runs the entry
 * that matches. An instance call checks for null, finds the class by the object's class name and
 * goes on to Invoke with the instance; a static call enters Invoke with a null self. The tables
 * list everything and the device's API level is applied during lookup. A failed lookup logs an
 * error and returns an empty JavaValue, which the bridge templates turn into a default result.
 */
#include "platform/android/JavaRuntime.h"

#include "platform/core/Log.h"

#include <algorithm>

namespace {

int ApiLevel() { return AndroidDevice::Settings().apiLevel; }

// "android.os.Vibrator" becomes "Vibrator"; a name without a dot comes back whole.
std::string ShortName(const std::string& className) {
    size_t dot = className.rfind('.');
    return dot == std::string::npos ? className : className.substr(dot + 1);
}

std::string ParamText(const JavaParam& p) {
    return p.type == JavaType::Object && !p.className.empty() ? ShortName(p.className)
                                                               : std::string(JavaTypeName(p.type));
}

std::string ArgText(const JavaValue& v) {
    if (const JavaObject* o = std::get_if<JavaObject>(&v)) return o->IsNull() ? "null" : ShortName(o->ClassName());
    return std::string(JavaTypeName(TypeOf(v)));
}

template <class Items, class Text>
std::string Joined(const Items& items, Text text) {
    std::string out;
    for (size_t i = 0; i < items.size(); ++i) out += (i ? ", " : "") + text(items[i]);
    return out;
}

std::string Signature(const JavaMethod& m) {
    return m.name + "(" + Joined(m.params, ParamText) + ")";
}

bool Accepts(const JavaParam& p, const JavaValue& v) {
    // Comparing types first also guarantees that the std::get below finds a JavaObject and cannot
    // throw.
    if (TypeOf(v) != p.type) return false;
    if (p.type != JavaType::Object || p.className.empty()) return true;
    const JavaObject& o = std::get<JavaObject>(v);
    // Class names must be equal; no superclass is considered. A parameter without a class name has
    // already accepted any object.
    return o.IsNull() || o.ClassName() == p.className;  // Java lets null stand for any object
}

bool Accepts(const JavaMethod& m, std::span<const JavaValue> args) {
    // Equal counts are also what makes params[i] a valid index below.
    if (m.params.size() != args.size()) return false;
    for (size_t i = 0; i < args.size(); ++i)
        if (!Accepts(m.params[i], args[i])) return false;
    return true;
}

std::string ApiNote(int minApi) {
    return " (it needs API " + std::to_string(minApi) + "; the device runs API " + std::to_string(ApiLevel()) + ")";
}

// Finds the overload JNI would: same name, exact argument types, the asked return type.
JavaValue Invoke(const std::string& owner, const std::vector<JavaMethod>& methods, JavaInstance* self,
                 const std::string& name, std::span<const JavaValue> args, JavaType returns, bool isStatic) {
    // Walked in place, and the texts made only for an error: the game calls through here
    // on every cash pulse.
    const char* kind = isStatic ? "static method" : "method";
    const auto offered = [&](const JavaMethod& m) { return m.name == name && m.minApi <= ApiLevel(); };
    // missingFrom is the lowest API level among same-named methods this device lacks, 0 if there
    // are none. With overloads needing 26 and 29 on an API 25 device it ends at 26, the level the
    // error then mentions.
    int missingFrom = 0, named = 0;
    for (const JavaMethod& m : methods) {
        if (m.name != name) continue;
        if (!offered(m)) missingFrom = missingFrom ? std::min(missingFrom, m.minApi) : m.minApi;
        else ++named;
    }
    if (named == 0) {
        Log::Error("android: " + owner + " has no " + kind + " '" + name + "'" + (missingFrom ? ApiNote(missingFrom) : ""));
        return {};
    }
    for (const JavaMethod& m : methods) {
        if (!offered(m) || !Accepts(m, args)) continue;
        // The first entry that fits the arguments decides: a different return type ends the search
        // instead of moving on to later entries.
        if (m.returns != returns) {
            Log::Error("android: " + owner + "." + Signature(m) + " returns " + std::string(JavaTypeName(m.returns)) +
                       ", but was called for " + std::string(JavaTypeName(returns)));
            return {};
        }
        return m.run(self, args);
    }
    // Reached when the name exists on this device but no overload takes these arguments. If the
    // table holds only vibrate(long), passing an int logs vibrate(int) as the call and
    // vibrate(long) as what the class has.
    std::string offers;
    for (const JavaMethod& m : methods)
        if (offered(m)) offers += (offers.empty() ? "" : ", ") + Signature(m);
    const std::string call = owner + "." + name + "(" + Joined(args, ArgText) + ")";
    Log::Error("android: no " + std::string(kind) + " " + call + "; " + ShortName(owner) + " has " + offers +
               (missingFrom ? " on this API level" : ""));
    return {};
}

}  // namespace

const JavaClassDef* JavaRuntime::FindClass(const std::string& name, bool report) {
    for (const JavaClassDef& c : EmulatedClasses()) {
        if (c.name != name) continue;
        // The pointer refers into the EmulatedClasses() table, so callers do not own it.
        if (c.minApi <= ApiLevel()) return &c;
        if (report) Log::Error("android: class " + name + " not found" + ApiNote(c.minApi));
        return nullptr;
    }
    if (report) Log::Error("android: class " + name + " not found");
    return nullptr;
}

JavaValue JavaRuntime::GetStatic(const JavaClassDef& cls, const std::string& field, JavaType type) {
    for (const JavaField& f : cls.staticFields) {
        if (f.name != field) continue;
        if (f.type != type) {
            Log::Error("android: " + cls.name + "." + field + " is " + std::string(JavaTypeName(f.type)) +
                       ", but was read as " + std::string(JavaTypeName(type)));
            return {};
        }
        // The getter runs on each read, so nothing is cached here.
        return f.get();
    }
    Log::Error("android: " + cls.name + " has no static field '" + field + "'");
    return {};
}

JavaValue JavaRuntime::CallStatic(const JavaClassDef& cls, const std::string& method,
                                  std::span<const JavaValue> args, JavaType returns) {
    return Invoke(cls.name, cls.staticMethods, nullptr, method, args, returns, true);
}

JavaValue JavaRuntime::Call(const JavaObject& self, const std::string& method, std::span<const JavaValue> args,
                            JavaType returns) {
    if (self.IsNull()) {
        Log::Error("android: " + method + "() called on a null object");
        return {};
    }
    // The class is looked up again on each call, so the API level in force now decides, not the
    // one when the object was made.
    const JavaClassDef* cls = FindClass(self.ClassName(), true);
    if (!cls) return {};
    return Invoke(cls->name, cls->methods, self.Instance().get(), method, args, returns, false);
}
