#pragma once
// A link that remembers where in the level data it was written.
//
// Checks that can only run once the whole file is read (does the clip's event method
// exist on this object? does its track path match a child?) happen in a component's
// Validate hook, where the reading context no longer points at the field. Keeping the
// file and JSON path beside the link lets those checks point the designer at the line
// they wrote: "shop.json /objects/3/components/1/clips/0: ...". Records inside assets
// (clip tracks, controller transitions) keep their place the same way (ReadSitedRecord).
#include <string>

#include "platform/data/Reflection.h"

template <class T>
class SourcedRef : public Ref<T> {
public:
    SourcedRef() = default;
    SourcedRef(std::nullptr_t) {}
    SourcedRef(T* p) : Ref<T>(p) {}
    SourcedRef(const Ref<T>& r) : Ref<T>(r) {}

    std::string file;  ///< level file the link was read from; empty when set by code
    std::string path;  ///< JSON path of the link inside that file
};

template <class T>
struct FieldTraits<SourcedRef<T>> {
    static const char* Expected() { return FieldTraits<Ref<T>>::Expected(); }
    static bool Read(SourcedRef<T>& out, const Value& v, ReadContext& ctx) {
        Ref<T> link;
        if (!FieldTraits<Ref<T>>::Read(link, v, ctx)) return false;
        out = SourcedRef<T>(link);
        out.file = ctx.file;
        out.path = ctx.Path();
        return true;
    }
    static void Copy(SourcedRef<T>& d, const SourcedRef<T>& s, CloneContext& ctx) {
        FieldTraits<Ref<T>>::Copy(d, s, ctx);
        d.file = s.file;
        d.path = s.path;
    }
};

// Where a record inside an asset was written.
struct DataSite {
    std::string file;  ///< level file, as the loader names it ("assets/clips.json")
    std::string path;  ///< JSON path inside it ("/assets/0/events/1")
    std::string Text() const { return file + " " + (path.empty() ? "/" : path); }
};

namespace anim_detail {
inline DataSite Site(const ReadContext& ctx) { return {ctx.file, ctx.Path()}; }

// Reads a record whose fields are listed by `static void Fields(RecordBuilder<T>&)` into
// `record` and stores where it was read in its `site` member. Unknown fields and values of
// the wrong shape are reported; false then, with `record` read as far as it goes so the
// caller's own checks can still report what they see.
template <class T>
bool ReadSitedRecord(T& record, const Value& v, ReadContext& ctx) {
    static const std::vector<FieldInfo> fields = [] {
        std::vector<FieldInfo> f;
        RecordBuilder<T> b(f);
        T::Fields(b);
        return f;
    }();
    record.site = Site(ctx);
    return reflect_detail::ReadRecord(&record, fields, v, ctx, "an object of fields");
}
}  // namespace anim_detail
