/*
 * Turns a folder of JSON level files into detached object trees and shared assets, and copies such
 * trees. Each file goes through two passes: objects, components and ids are built while field
 * values are queued, then the queue is read and the result validated, so links can point forward
 * or into other files. Parsed files, templates, assets and problems live in one shared library
 * that Open fills and Close empties. Templates advance on demand through their states; scenes are
 * built from clones of them and enter the world only when the scene file added no problem.
 */
#include "platform/data/Levels.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <unordered_map>

#include "platform/core/GameObject.h"
#include "platform/core/Layers.h"
#include "platform/core/Log.h"
#include "platform/core/World.h"
#include "platform/data/PersistentId.h"
#include "platform/data/Reflection.h"

namespace fs = std::filesystem;

namespace {

// One file being built: its ids, and the field values queued until every object of the
// file exists (links may point forward).
struct FileLoad {
    // Collects this file's problems and carries its link resolvers. One of those holds the address
    // of the FileLoad, so an instance must stay where it is once InstallResolvers has run.
    ReadContext ctx;
    // Objects and components share this one id space, so an object and a component of the same
    // file cannot both be called "player".
    std::unordered_map<std::string, Object*> ids;
    // One postponed ReadFields call. `data` points into the tree owned by `source`, `path`
    // restores the JSON position for messages, and `skip` lists keys that the queuing code has
    // handled itself.
    struct Pending {
        Object* target;
        const TypeInfo* type;
        const Value* data;
        std::string path;
        std::vector<std::string> skip;
    };
    std::vector<Pending> pending;
    // For a template copy only the root is listed, so Validate does not visit the children that
    // were cloned along with it.
    std::vector<GameObject*> built;  // every object made here, for the checks
    // Where each object and component of this file was written, so checks run after the
    // whole file is read still name the JSON path.
    std::unordered_map<const Object*, std::string> paths;
    std::shared_ptr<Value> source;   // keeps the parsed file alive for `pending`
};

// Created means the objects exist but their fields are still queued; Complete means the fields
// have been read and checked. A link to a template needs only Created, while copying needs
// Complete because a clone takes over field values. Complete does not mean free of problems, and
// Failed means there is no root to use.
struct TemplateEntry {
    enum class State { Unread, Creating, Created, Completing, Complete, Failed };
    fs::path file;
    State state = State::Unread;
    GameObject* root = nullptr;
    // Held by pointer so that its address stays fixed for the resolvers. It is kept until Close
    // clears the templates.
    std::unique_ptr<FileLoad> load;
};

struct Library {
    std::string folder;
    LevelSettings settings;
    std::vector<std::string> problems;
    std::map<std::string, std::unique_ptr<Asset>> assets;
    // EnsureComplete keeps a reference to one entry while it loads others, which works because the
    // elements of a std::map do not move.
    std::map<std::string, TemplateEntry> templates;
    std::vector<std::unique_ptr<FileLoad>> assetLoads;
    bool open = false;
};

// Built on first use and shared by the whole loader, so one levels folder at a time can be open.
Library& Lib() {
    static Library lib;
    return lib;
}

// Relies on the library's folder being set already. With the folder "levels",
// "levels/templates/Bean_red.json" is shown as "templates/Bean_red.json"; when no relative path
// can be formed, the path is shown as given.
std::string Display(const fs::path& p) {
    std::error_code ec;
    fs::path rel = fs::relative(p, Lib().folder, ec);
    return ec || rel.empty() ? p.string() : rel.string();
}

// Binary mode keeps the bytes as stored, without newline translation. An empty file counts as read
// and leaves `out` empty.
bool ReadFile(const fs::path& p, std::string& out) {
    std::ifstream in(p, std::ios::binary);
    if (!in) return false;
    std::ostringstream ss;
    ss << in.rdbuf();
    out = ss.str();
    return true;
}

// Null means the reason is already in `problems`, so a caller need not describe the file's error
// again.
std::shared_ptr<Value> ParseFile(const fs::path& p, std::vector<std::string>& problems) {
    std::string text, error;
    if (!ReadFile(p, text)) {
        problems.push_back(Display(p) + ": cannot be read");
        return nullptr;
    }
    auto v = std::make_shared<Value>();
    if (!Value::ParseJson(text, *v, error)) {
        problems.push_back(Display(p) + ": not valid JSON: " + error);
        return nullptr;
    }
    return v;
}

GameObject* EnsureCreated(const std::string& name);
GameObject* EnsureComplete(const std::string& name, ReadContext& asker);

// Ids are looked up in this file alone, templates and assets in the whole library. A template link
// asks for EnsureCreated rather than EnsureComplete, so two templates can link to each other
// without being taken for copies of themselves. A name that is not found gives null.
void InstallResolvers(FileLoad& fl) {
    FileLoad* self = &fl;
    fl.ctx.resolveRef = [self](const std::string& id) -> Object* {
        auto it = self->ids.find(id);
        return it == self->ids.end() ? nullptr : it->second;
    };
    fl.ctx.resolveTemplate = [](const std::string& name) -> GameObject* { return EnsureCreated(name); };
    fl.ctx.resolveAsset = [](const std::string& name) -> Object* {
        auto it = Lib().assets.find(name);
        return it == Lib().assets.end() ? nullptr : it->second.get();
    };
}

// An id is optional. A malformed or duplicate one is reported, but the object itself stays in the
// build.
void RegisterId(FileLoad& fl, const Value& decl, Object* o) {
    const Value* id = decl.Find("id");
    if (!id) return;
    ReadContext::Scope s(fl.ctx, "id");
    if (!id->IsString() || id->AsString().empty()) {
        fl.ctx.Problem("expected a non-empty string id");
        return;
    }
    // emplace leaves an existing entry alone: if two objects are called "door", links go to the
    // first and the second is reported.
    if (!fl.ids.emplace(id->AsString(), o).second)
        fl.ctx.Problem("duplicate id \"" + id->AsString() + "\"");
}

// A part that is absent or cannot be read leaves the current local value in place, so a template
// copy that gives only "position" keeps the template's rotation and scale.
void ReadTransform(GameObject* go, const Value& t, ReadContext& ctx) {
    if (!t.IsObject()) {
        ctx.Problem("expected a transform {\"position\", \"rotation\", \"scale\"}");
        return;
    }
    for (const auto& [key, v] : t.AsMembers()) {
        ReadContext::Scope s(ctx, key);
        if (key == "position") {
            Vec3 p;
            if (FieldTraits<Vec3>::Read(p, v, ctx)) go->transform()->SetLocalPosition(p);
        } else if (key == "rotation") {
            Quat q;
            if (FieldTraits<Quat>::Read(q, v, ctx)) go->transform()->SetLocalRotation(q);
        } else if (key == "scale") {
            Vec3 sc;
            // A single number scales evenly: 2 becomes (2, 2, 2).
            if (v.IsNumber()) go->transform()->SetLocalScale(Vec3::One() * v.AsFloat());
            else if (FieldTraits<Vec3>::Read(sc, v, ctx)) go->transform()->SetLocalScale(sc);
        } else {
            ctx.Problem("unknown transform field \"" + key + "\" (position, rotation, scale)");
        }
    }
}

// Call this while the context stands at the entry being queued, because that path is saved for
// later messages. Only the address of `data` is stored, so it must belong to a tree that outlives
// the queue.
void QueueComponentFields(FileLoad& fl, Object* target, const TypeInfo* type, const Value& data,
                          std::vector<std::string> skip) {
    fl.pending.push_back({target, type, &data, fl.ctx.Path(), std::move(skip)});
}

// Creates and attaches each component at once but leaves its fields for ReadPending, since they
// may link to something further down the file. A bad entry is reported and passed over, so the
// rest of the list is still examined.
void BuildComponents(GameObject* go, const Value& list, FileLoad& fl) {
    ReadContext& ctx = fl.ctx;
    ReadContext::Scope s(ctx, "components");
    if (!list.IsArray()) {
        ctx.Problem("expected an array of components");
        return;
    }
    for (size_t i = 0; i < list.Size(); ++i) {
        ReadContext::Scope si(ctx, i);
        const Value& decl = list[i];
        if (!decl.IsObject() || !decl["type"].IsString()) {
            ctx.Problem("expected a component {\"type\": name, ...fields}");
            continue;
        }
        const std::string& typeName = decl["type"].AsString();
        const TypeInfo* type = TypeRegistry::Find(typeName);
        if (!type || !type->isComponent) {
            ReadContext::Scope st(ctx, "type");
            ctx.Problem("unknown component type \"" + typeName + "\"");
            continue;
        }
        if (!type->create) {
            ReadContext::Scope st(ctx, "type");
            ctx.Problem("component type \"" + typeName + "\" is abstract and cannot be placed");
            continue;
        }
        auto* c = dynamic_cast<Component*>(type->create());
        // The object owns the component from here on; the id table, the path table and the queue
        // hold plain pointers to it.
        go->AttachComponent(std::unique_ptr<Component>(c));
        RegisterId(fl, decl, c);
        fl.paths[c] = ctx.Path();
        if (const Value* en = decl.Find("enabled")) {
            ReadContext::Scope se(ctx, "enabled");
            bool e = true;
            if (FieldTraits<bool>::Read(e, *en, ctx)) c->SetEnabled(e);
        }
        QueueComponentFields(fl, c, type, decl, {"type", "id", "enabled"});
    }
}

// Field overrides of a template copy: {"Item": {...}, "Graphics/Mesh:MeshRenderer": {...}}.
void QueueOverrides(GameObject* go, const Value& set, FileLoad& fl) {
    ReadContext& ctx = fl.ctx;
    ReadContext::Scope s(ctx, "set");
    if (!set.IsObject()) {
        ctx.Problem("expected {\"[child/path:]Component\": {fields}}");
        return;
    }
    for (const auto& [key, fields] : set.AsMembers()) {
        ReadContext::Scope sk(ctx, key);
        std::string path, typeName = key;
        // The last colon separates the path from the type: "Graphics/Mesh:MeshRenderer" gives the
        // path "Graphics/Mesh" and the type "MeshRenderer". "Item" has no colon, so the path stays
        // empty and the copy's root is the target.
        if (auto colon = key.rfind(':'); colon != std::string::npos) {
            path = key.substr(0, colon);
            typeName = key.substr(colon + 1);
        }
        GameObject* target = go;
        if (!path.empty()) {
            // This runs before the copy's own "children" are built, so a path reaches only
            // children that came with the template.
            Transform* t = go->transform()->Find(path);
            if (!t) {
                ctx.Problem("the template has no child \"" + path + "\"");
                continue;
            }
            target = t->gameObject();
        }
        const TypeInfo* type = TypeRegistry::Find(typeName);
        Component* comp = nullptr;
        // IsA also accepts the name of a base class. If several components fit, the first in the
        // object's list is taken.
        if (type)
            for (const auto& c : target->Components())
                if (c->GetTypeInfo().IsA(*type)) {
                    comp = c.get();
                    break;
                }
        if (!comp) {
            ctx.Problem("'" + target->Name() + "' has no component \"" + typeName + "\"");
            continue;
        }
        // The component's actual type is queued, not the one named in the key, so a key naming a
        // base class can still set fields of the derived class.
        QueueComponentFields(fl, comp, &comp->GetTypeInfo(), fields, {"enabled"});
        if (const Value* en = fields.Find("enabled")) {
            ReadContext::Scope se(ctx, "enabled");
            bool e = true;
            if (FieldTraits<bool>::Read(e, *en, ctx)) comp->SetEnabled(e);
        }
    }
}

// Null is returned only before an object has been created, so no half-built object is left behind.
// Later errors are reported and the object is still returned, which lets one run gather many
// problems; callers judge the outcome by the problem list, not by the pointer.
GameObject* BuildObject(const Value& decl, FileLoad& fl) {
    ReadContext& ctx = fl.ctx;
    if (!decl.IsObject()) {
        ctx.Problem(std::string("expected an object, got ") + decl.KindName());
        return nullptr;
    }
    static const std::set<std::string> known = {"id",   "name",      "tag",       "layer", "active",
                                                "guid", "transform", "components", "children",
                                                "template", "set"};
    for (const auto& [key, v] : decl.AsMembers())
        if (!known.count(key)) {
            ReadContext::Scope s(ctx, key);
            ctx.Problem("unknown object field \"" + key + "\"");
        }

    GameObject* go = nullptr;
    bool fromTemplate = false;
    if (const Value* t = decl.Find("template")) {
        ReadContext::Scope s(ctx, "template");
        if (!t->IsString()) {
            ctx.Problem("expected a template name");
            return nullptr;
        }
        // The clone below copies field values, so the template's queue must have been read first.
        // A template that would contain itself comes back as null here.
        GameObject* source = EnsureComplete(t->AsString(), ctx);
        if (!source) return nullptr;
        go = CloneDetached(source);
        fromTemplate = true;
    } else {
        go = GameObject::CreateDetached("GameObject");
    }
    fl.built.push_back(go);
    fl.paths[go] = ctx.Path();

    // An absent key changes nothing, so a copy keeps the template's value and a fresh object keeps
    // its default.
    auto str = [&](const char* key, auto apply) {
        if (const Value* v = decl.Find(key)) {
            ReadContext::Scope s(ctx, key);
            if (v->IsString()) apply(v->AsString());
            else ctx.Problem(std::string("expected a string, got ") + v->KindName());
        }
    };
    str("name", [&](const std::string& n) { go->SetName(n); });
    str("tag", [&](const std::string& n) { go->SetTag(n); });
    str("layer", [&](const std::string& n) {
        int l = Layers::NameToLayer(n);
        if (l < 0) ctx.Problem("unknown layer \"" + n + "\" (settings.json lists the layers)");
        else go->SetLayer(l);
    });
    str("guid", [&](const std::string& g) {
        if (!PersistentId::IsValid(g)) {
            ctx.Problem("malformed guid \"" + g + "\" (36 lower-case characters, 8-4-4-4-12)");
            return;
        }
        go->SetGuid(g);
        // The guid is held by the object and by a PersistentId component, and both are set to the
        // same text. A copy may have received the component from its template, in which case that
        // one is reused.
        auto* id = go->GetComponent<PersistentId>();
        if (!id) id = go->AddComponent<PersistentId>();
        id->guid = g;
    });
    if (const Value* a = decl.Find("active")) {
        ReadContext::Scope s(ctx, "active");
        bool active = true;
        if (FieldTraits<bool>::Read(active, *a, ctx)) go->SetActive(active);
    }
    if (const Value* t = decl.Find("transform")) {
        ReadContext::Scope s(ctx, "transform");
        ReadTransform(go, *t, ctx);
    }
    // Within a template copy only the root can receive an id of this file. Ids written inside the
    // template stay in the template's own load and cannot be reached by a link from here.
    RegisterId(fl, decl, go);
    // Components come before "set", so overrides can also address components added to this copy.
    // The queue is read in order, so an override is applied after the fields given in
    // "components".
    if (const Value* comps = decl.Find("components")) BuildComponents(go, *comps, fl);
    if (const Value* set = decl.Find("set")) {
        if (fromTemplate) QueueOverrides(go, *set, fl);
        else {
            ReadContext::Scope s(ctx, "set");
            ctx.Problem("\"set\" is only for copies of a template");
        }
    }
    if (const Value* kids = decl.Find("children")) {
        ReadContext::Scope s(ctx, "children");
        if (!kids->IsArray()) ctx.Problem("expected an array of objects");
        else
            for (size_t i = 0; i < kids->Size(); ++i) {
                ReadContext::Scope si(ctx, i);
                // A child that could not be built is left out, and its siblings are still built.
                if (GameObject* child = BuildObject((*kids)[i], fl))
                    child->transform()->SetParent(go->transform(), false);
            }
    }
    return go;
}

// The second pass over a file. It must wait until every object is registered, or forward links
// would resolve to null, and it must precede Validate, which inspects the values set here.
void ReadPending(FileLoad& fl) {
    // Reading may queue nothing new, but take the list by value to be safe.
    auto pending = std::move(fl.pending);
    fl.pending.clear();
    for (auto& p : pending) {
        ReadContext::At at(fl.ctx, p.path);
        p.type->ReadFields(p.target, *p.data, fl.ctx, p.skip);
    }
}

// Checks the finished objects of one file. `requireGuids` is true for scenes and false for
// templates, and it switches both the missing-guid and the duplicate-guid check.
void Validate(FileLoad& fl, bool requireGuids) {
    std::map<std::string, std::string> guids;
    auto pathOf = [&](const Object* o, const std::string& fallback) {
        auto it = fl.paths.find(o);
        return it != fl.paths.end() ? it->second : fallback;
    };
    // Lends the class checks the list of this file's objects for the length of this function; the
    // pointer is cleared again at the end.
    fl.ctx.objects = &fl.built;
    for (GameObject* go : fl.built) {
        const std::string objectPath = pathOf(go, "/" + go->Path());
        ReadContext::At at(fl.ctx, objectPath);
        if (requireGuids && !go->Guid().empty()) {
            // When the guid is taken, `it` is the entry of its first holder, so a third object
            // with the same guid is also reported against the first.
            auto [it, fresh] = guids.emplace(go->Guid(), go->Path());
            if (!fresh) fl.ctx.Problem("duplicate guid " + go->Guid() + " (also on '" + it->second + "')");
        }
        for (const auto& c : go->Components()) {
            // Components copied from a template have no path of their own here: use the object's.
            ReadContext::At atComponent(fl.ctx, pathOf(c.get(), objectPath));
            // The need for a guid can come from a base class, so the walk goes from the concrete
            // type upwards. It stops at the first hit so that one component is reported once.
            for (const TypeInfo* t = &c->GetTypeInfo(); t; t = t->base) {
                if (requireGuids && t->needsGuid && go->Guid().empty()) {
                    fl.ctx.Problem("'" + go->Name() + "' needs a \"guid\" for its " + c->GetTypeInfo().name);
                    break;
                }
            }
            // Unlike the loop above, this one does not stop: each class in the chain may have a
            // check of its own, and the derived one runs before its base.
            for (const TypeInfo* t = &c->GetTypeInfo(); t; t = t->base)
                if (t->validate) t->validate(c.get(), fl.ctx);
        }
    }
    fl.ctx.objects = nullptr;
}

void DestroyBuilt(FileLoad& fl) {
    // Only top-level objects are deleted directly; children go with them.
    std::vector<Handle> tops;
    for (GameObject* go : fl.built)
        if (!go->transform()->Parent()) tops.push_back(go->GetHandle());
    // Handles are gathered before the first deletion, so an object that disappears along the way
    // resolves to null instead of leaving a dangling pointer.
    for (Handle h : tops)
        if (auto* go = static_cast<GameObject*>(Object::Resolve(h))) GameObject::DestroyImmediate(go);
    fl.built.clear();
}

// The file's own list is emptied after copying, so merging again does not list a problem twice.
void MergeProblems(FileLoad& fl) {
    for (auto& p : fl.ctx.problems) Lib().problems.push_back(p);
    fl.ctx.problems.clear();
}

// First stage: parses the file and builds its objects, leaving the fields queued. A Failed entry
// answers null without reading the file again, so its errors are listed once. After a successful
// build the problems wait in the entry's load until EnsureComplete merges them; on failure that
// step never comes, so they are merged here.
GameObject* EnsureCreated(const std::string& name) {
    auto it = Lib().templates.find(name);
    if (it == Lib().templates.end()) return nullptr;
    TemplateEntry& e = it->second;
    if (e.state == TemplateEntry::State::Failed) return nullptr;
    if (e.state != TemplateEntry::State::Unread) return e.root;  // Creating: its root exists already
    e.state = TemplateEntry::State::Creating;
    e.load = std::make_unique<FileLoad>();
    e.load->ctx.file = Display(e.file);
    e.load->ctx.inTemplate = true;
    InstallResolvers(*e.load);
    e.load->source = ParseFile(e.file, Lib().problems);
    if (!e.load->source) {
        e.state = TemplateEntry::State::Failed;
        return nullptr;
    }
    e.root = BuildObject(*e.load->source, *e.load);
    if (!e.root) {
        MergeProblems(*e.load);
        e.state = TemplateEntry::State::Failed;
        return nullptr;
    }
    // Without a name of its own the root takes the template's name, which is the file stem:
    // "Bean_red.json" gives "Bean_red".
    if (!e.load->source->Has("name")) e.root->SetName(name);
    e.state = TemplateEntry::State::Created;
    return e.root;
}

// Second stage: reads the queued fields and runs the checks, once per template. Problems inside
// the template go to the library under the template's file, while the reason for a null result
// goes to `asker`, at the place that wanted the copy.
GameObject* EnsureComplete(const std::string& name, ReadContext& asker) {
    auto it = Lib().templates.find(name);
    if (it == Lib().templates.end()) {
        asker.Problem("unknown template \"" + name + "\" (no templates/" + name + ".json)");
        return nullptr;
    }
    TemplateEntry& e = it->second;
    // Suppose A holds a copy of B and B holds a copy of A. Completing A marks it Creating,
    // building it starts B, and B asks for A again and is stopped here, with the problem noted in
    // B's file. Without this test the two would never settle.
    if (e.state == TemplateEntry::State::Creating || e.state == TemplateEntry::State::Completing) {
        asker.Problem("template \"" + name + "\" contains a copy of itself");
        return nullptr;
    }
    if (!EnsureCreated(name)) {
        asker.Problem("template \"" + name + "\" failed to load");
        return nullptr;
    }
    if (e.state == TemplateEntry::State::Created) {
        // Set before reading, because a field may link to an unread template whose build asks for
        // a copy of this one.
        e.state = TemplateEntry::State::Completing;
        ReadPending(*e.load);
        Validate(*e.load, false);
        MergeProblems(*e.load);
        // Reached even when problems were found. They are in the library's list by then, which
        // makes Open return false.
        e.state = TemplateEntry::State::Complete;
    }
    return e.root;
}

// Starts from default settings and reset layers, so nothing of an earlier level remains. A bad
// entry is reported and the remaining ones are still applied; the result is true only if this file
// added no problem.
bool ReadSettings(const fs::path& file) {
    auto& lib = Lib();
    lib.settings = {};
    Layers::Reset();
    if (!fs::exists(file)) {
        lib.problems.push_back(Display(file) + ": missing (layer names, physics step and the scene list live there)");
        return false;
    }
    auto v = ParseFile(file, lib.problems);
    if (!v) return false;
    ReadContext ctx;
    ctx.file = Display(file);
    if (!v->IsObject()) ctx.Problem("expected an object");
    else
        for (const auto& [key, val] : v->AsMembers()) {
            ReadContext::Scope s(ctx, key);
            if (key == "layers") {
                std::vector<std::string> names;
                if (FieldTraits<std::vector<std::string>>::Read(names, val, ctx)) {
                    if (names.size() > 32) ctx.Problem("at most 32 layers");
                    // The position in the list becomes the layer number. A longer list is
                    // reported, and its first 32 names are still set.
                    for (size_t i = 0; i < names.size() && i < 32; ++i) Layers::SetName(int(i), names[i]);
                }
            } else if (key == "ignoreCollisions") {
                std::vector<std::vector<std::string>> pairs;
                if (FieldTraits<decltype(pairs)>::Read(pairs, val, ctx))
                    for (size_t i = 0; i < pairs.size(); ++i) {
                        ReadContext::Scope si(ctx, i);
                        if (pairs[i].size() != 2) {
                            ctx.Problem("expected a pair of layer names");
                            continue;
                        }
                        // Names are looked up among the layers known at this moment, so the pairs
                        // depend on "layers" having been handled.
                        int a = Layers::NameToLayer(pairs[i][0]), b = Layers::NameToLayer(pairs[i][1]);
                        if (a < 0 || b < 0) ctx.Problem("unknown layer in " + val[i].ToJson());
                        else Layers::SetCollides(a, b, false);
                    }
            } else if (key == "physicsStep") {
                float step = 0.02f;
                if (FieldTraits<float>::Read(step, val, ctx)) {
                    // Zero is refused and 0.1 is accepted. A step of 0.2 is reported and the
                    // setting stays at its default of 0.02.
                    if (step <= 0 || step > 0.1f) ctx.Problem("expected a step in (0, 0.1] seconds");
                    else lib.settings.physicsStep = step;
                }
            } else if (key == "gravity") {
                FieldTraits<Vec3>::Read(lib.settings.gravity, val, ctx);
            } else if (key == "scenes") {
                if (FieldTraits<std::vector<std::string>>::Read(lib.settings.scenes, val, ctx) &&
                    lib.settings.scenes.empty())
                    ctx.Problem("expected at least the boot scene");
            } else {
                ctx.Problem("unknown setting \"" + key + "\"");
            }
        }
    for (auto& p : ctx.problems) lib.problems.push_back(p);
    return ctx.problems.empty();
}

// Creates and names the assets of every file but only queues their fields. Open reads the queues
// once all files are through, so an asset can link to one in a later file. A missing folder simply
// means there are no assets.
void ReadAssets(const fs::path& dir) {
    auto& lib = Lib();
    if (!fs::is_directory(dir)) return;
    std::vector<fs::path> files;
    for (const auto& e : fs::directory_iterator(dir))
        if (e.path().extension() == ".json") files.push_back(e.path());
    // Directory iteration has no defined order. Sorting makes it repeatable which of two files
    // keeps a duplicate name.
    std::sort(files.begin(), files.end());
    for (const auto& file : files) {
        auto fl = std::make_unique<FileLoad>();
        fl->ctx.file = Display(file);
        InstallResolvers(*fl);
        fl->source = ParseFile(file, lib.problems);
        if (!fl->source) continue;
        const Value& list = (*fl->source)["assets"];
        ReadContext& ctx = fl->ctx;
        if (!list.IsArray()) {
            ctx.Problem("expected {\"assets\": [...]}");
        } else {
            ReadContext::Scope s(ctx, "assets");
            for (size_t i = 0; i < list.Size(); ++i) {
                ReadContext::Scope si(ctx, i);
                const Value& decl = list[i];
                const std::string typeName = decl["type"].IsString() ? decl["type"].AsString() : "";
                const std::string name = decl["name"].IsString() ? decl["name"].AsString() : "";
                const TypeInfo* type = TypeRegistry::Find(typeName);
                if (!type || !type->isAsset || !type->create) {
                    ReadContext::Scope st(ctx, "type");
                    ctx.Problem("unknown asset type \"" + typeName + "\"");
                    continue;
                }
                if (name.empty()) {
                    ctx.Problem("an asset needs a \"name\"");
                    continue;
                }
                // Names are unique across all asset files, not just within one. The later asset is
                // reported and not created.
                if (lib.assets.count(name)) {
                    ReadContext::Scope sn(ctx, "name");
                    ctx.Problem("duplicate asset name \"" + name + "\"");
                    continue;
                }
                auto* a = dynamic_cast<Asset*>(type->create());
                a->SetName(name);
                // The library owns the asset, and the queue entry below keeps a plain pointer to
                // it.
                lib.assets[name].reset(a);
                QueueComponentFields(*fl, a, type, decl, {"type", "name"});
            }
        }
        // A file whose entries had problems is kept as well, because Open merges its problem list
        // later.
        lib.assetLoads.push_back(std::move(fl));
    }
}

}  // namespace

// Settings are read first because building objects needs the layer names. Later stages run even if
// an earlier one reported something, so one call collects the problems of settings, assets and
// templates. Scenes are not built here.
bool Levels::Open(const std::string& folder) {
    Close();
    auto& lib = Lib();
    lib.folder = folder;
    lib.open = true;
    fs::path root(folder);
    if (!fs::is_directory(root)) {
        lib.problems.push_back(folder + ": not a folder of levels");
        return false;
    }
    ReadSettings(root / "settings.json");
    ReadAssets(root / "assets");
    // All template names must be registered before the first asset field is read, because
    // resolving a template link searches this map. Nothing is parsed yet; the entries stay Unread.
    if (fs::is_directory(root / "templates"))
        for (const auto& e : fs::directory_iterator(root / "templates"))
            if (e.path().extension() == ".json") lib.templates[e.path().stem().string()].file = e.path();
    for (auto& fl : lib.assetLoads) {
        auto read = fl->pending;  // ReadPending empties it
        ReadPending(*fl);
        // Assets get their class's checks too, at the path of their own entry.
        for (auto& p : read) {
            ReadContext::At at(fl->ctx, p.path);
            for (const TypeInfo* t = p.type; t; t = t->base)
                if (t->validate) t->validate(p.target, fl->ctx);
        }
        MergeProblems(*fl);
    }
    // A template already completed because another one copies it returns at once. The local
    // context receives only the reason for a null result, as EnsureComplete merges the template's
    // own problems itself.
    for (auto& [name, e] : lib.templates) {
        ReadContext ctx;
        ctx.file = Display(e.file);
        EnsureComplete(name, ctx);
        for (auto& p : ctx.problems) lib.problems.push_back(p);
    }
    // Comes last, so each asset's hook runs after all asset fields and templates have been read.
    // It also runs when problems were found.
    for (auto& [name, a] : lib.assets) a->OnLoaded();
    return lib.problems.empty();
}

// Template entries hold plain pointers, so their roots are destroyed explicitly, whereas assets
// are owned by the map. Templates go first, so the assets they link to still exist while they are
// torn down.
void Levels::Close() {
    auto& lib = Lib();
    for (auto& [name, e] : lib.templates)
        if (e.root && !e.root->transform()->Parent()) GameObject::DestroyImmediate(e.root);
    lib.templates.clear();
    lib.assets.clear();
    lib.assetLoads.clear();
    lib.problems.clear();
    lib.settings = {};
    Layers::Reset();  // the next level (or test) starts from its own settings
    lib.open = false;
}

const std::string& Levels::Folder() { return Lib().folder; }
const LevelSettings& Levels::Settings() { return Lib().settings; }
const std::vector<std::string>& Levels::Problems() { return Lib().problems; }

// Hands out the shared original, not a copy, so a change to it shows up in later copies. A failed
// template gives null, just like an unknown name.
GameObject* Levels::Template(const std::string& name) {
    auto it = Lib().templates.find(name);
    return it != Lib().templates.end() && it->second.state == TemplateEntry::State::Complete ? it->second.root
                                                                                              : nullptr;
}

Asset* Levels::FindAsset(const std::string& name) {
    auto it = Lib().assets.find(name);
    return it == Lib().assets.end() ? nullptr : it->second.get();
}

namespace {
// Builds a scene file into detached objects; on success hands back its top objects.
bool BuildScene(const fs::path& file, std::vector<GameObject*>& tops) {
    auto& lib = Lib();
    // Lives only for this build. The queue is read before the function returns, so the finished
    // objects need neither the id table nor the parsed tree afterwards.
    FileLoad fl;
    fl.ctx.file = Display(file);
    InstallResolvers(fl);
    fl.source = ParseFile(file, lib.problems);
    if (!fl.source) return false;
    const Value& objects = (*fl.source)["objects"];
    if (!objects.IsArray()) {
        fl.ctx.Problem("expected {\"objects\": [...]}");
    } else {
        ReadContext::Scope s(fl.ctx, "objects");
        for (size_t i = 0; i < objects.Size(); ++i) {
            ReadContext::Scope si(fl.ctx, i);
            if (GameObject* go = BuildObject(objects[i], fl)) tops.push_back(go);
        }
    }
    for (const auto& [key, v] : fl.source->AsMembers())
        if (key != "objects") {
            ReadContext::Scope s(fl.ctx, key);
            fl.ctx.Problem("unknown scene field \"" + key + "\"");
        }
    ReadPending(fl);
    Validate(fl, true);
    // Must be taken before MergeProblems empties the list. It covers this scene file alone;
    // problems already in the library do not count.
    bool ok = fl.ctx.problems.empty();
    MergeProblems(fl);
    if (!ok) {
        DestroyBuilt(fl);
        tops.clear();
    }
    return ok;
}
}  // namespace

// With three scenes the valid indices are 0 to 2. Problems are added to those already listed, not
// put in their place.
bool Levels::LoadScene(int buildIndex) {
    auto& lib = Lib();
    if (buildIndex < 0 || buildIndex >= int(lib.settings.scenes.size())) {
        lib.problems.push_back("settings.json: no scene with build index " + std::to_string(buildIndex));
        return false;
    }
    std::vector<GameObject*> tops;
    if (!BuildScene(fs::path(lib.folder) / lib.settings.scenes[size_t(buildIndex)], tops)) return false;
    // The world sees the scene only once it is built and checked as a whole. Only top objects are
    // passed, since children hang below them.
    World::PlaceAll(tops);
    return true;
}

// For "lvl/templates/Bean.json" the parent folder is named "templates", so the level folder is
// "lvl"; for "lvl/cafe.json" the parent itself is the level folder. The result also holds problems
// found elsewhere in that folder. Any level that was open is closed, and none is open afterwards.
std::vector<std::string> Levels::Check(const std::string& file) {
    fs::path p = fs::absolute(file);
    fs::path dir = p.parent_path();
    bool inside = dir.filename() == "templates" || dir.filename() == "assets";
    fs::path folder = inside ? dir.parent_path() : dir;
    Open(folder.string());
    // A copy is needed because the library's list is cleared below for the scene and again by
    // Close.
    std::vector<std::string> problems = Lib().problems;
    if (!inside && p.filename() != "settings.json") {
        Lib().problems.clear();
        if (!fs::exists(p)) {
            problems.push_back(file + ": no such file");
        } else {
            std::vector<GameObject*> tops;
            if (BuildScene(p, tops)) {
                for (GameObject* go : tops) GameObject::DestroyImmediate(go);
            }
            for (auto& q : Lib().problems) problems.push_back(q);
        }
    }
    Close();
    return problems;
}

// Takes the first candidate that contains settings.json. An executable at /opt/x/bin/game leads to
// /opt/x/bin/levels first and then to a folder under /opt/x/share. weakly_canonical resolves
// symbolic links, so a linked executable is searched from its real location.
std::string Levels::DefaultFolder(const std::string& executablePath) {
    std::vector<fs::path> candidates;
    std::error_code ec;
    fs::path exe = fs::weakly_canonical(executablePath, ec);
    if (!ec && !exe.empty()) {
        candidates.push_back(exe.parent_path() / "levels");
        candidates.push_back(exe.parent_path().parent_path() / "share" / "coffee-idle" / "levels");
    }
#ifdef COFFEE_SOURCE_LEVELS
    candidates.push_back(COFFEE_SOURCE_LEVELS);
#endif
    // Tried last, and also the answer when no candidate holds a settings.json, so the returned
    // folder may not exist.
    candidates.push_back(fs::current_path(ec) / "levels");
    for (const auto& c : candidates)
        if (fs::exists(c / "settings.json", ec)) return c.string();
    return candidates.empty() ? "levels" : candidates.back().string();
}

// ---- copying ---------------------------------------------------------------------------

namespace {
// First half of a copy: creates the objects and components, records each original with its
// counterpart in `map`, and collects the component pairs. No component fields are copied yet,
// because a link may lead to a part of the tree that has no counterpart so far.
GameObject* CloneTree(const GameObject* src, CloneContext& map,
                      std::vector<std::pair<Component*, const Component*>>& comps) {
    GameObject* go = GameObject::CreateDetached(src->Name());
    go->SetTag(src->Tag());
    go->SetLayer(src->Layer());
    go->SetActive(src->ActiveSelf());
    const Transform* st = src->transform();
    go->transform()->SetLocalPosition(st->LocalPosition());
    go->transform()->SetLocalRotation(st->LocalRotation());
    go->transform()->SetLocalScale(st->LocalScale());
    map.map[src] = go;
    map.map[st] = go->transform();
    for (const auto& c : src->Components()) {
        if (c->destroyed_) continue;
        const TypeInfo& type = c->GetTypeInfo();
        if (!type.create) {
            Log::Error("copy: " + type.name + " on '" + src->Name() + "' cannot be copied (not registered)");
            continue;
        }
        auto* nc = dynamic_cast<Component*>(type.create());
        nc->SetEnabled(c->Enabled());
        go->AttachComponent(std::unique_ptr<Component>(nc));
        map.map[c.get()] = nc;
        comps.emplace_back(nc, c.get());
    }
    for (Transform* child : st->Children())
        CloneTree(child->gameObject(), map, comps)->transform()->SetParent(go->transform(), false);
    return go;
}
}  // namespace

GameObject* CloneDetached(const GameObject* source) {
    if (!source) return nullptr;
    CloneContext map;
    std::vector<std::pair<Component*, const Component*>> comps;
    GameObject* root = CloneTree(source, map, comps);
    // Runs once the whole tree is mapped, so a root component that links to a grandchild finds the
    // grandchild's copy.
    for (auto& [dst, src] : comps) dst->GetTypeInfo().CopyFields(dst, src, map);
    return root;
}

GameObject* Instantiate(const GameObject* source, Transform* parent) {
    GameObject* go = CloneDetached(source);
    if (go) World::Place(go, parent);
    return go;
}

// Position and rotation are world values. Under a parent they are converted to local ones: with
// the parent turned 90 degrees and a wanted rotation of the same 90 degrees, the local rotation
// becomes identity. The local scale stays that of the source.
GameObject* Instantiate(const GameObject* source, Vec3 position, Quat rotation, Transform* parent) {
    GameObject* go = CloneDetached(source);
    if (!go) return nullptr;
    if (parent) {
        go->transform()->SetLocalPosition(parent->InverseTransformPoint(position));
        go->transform()->SetLocalRotation(Quat::Inverse(parent->Rotation()) * rotation);
    } else {
        go->transform()->SetLocalPosition(position);
        go->transform()->SetLocalRotation(rotation);
    }
    // The pose is set before this call because Awake and OnEnable run during placement and should
    // find the object where it was asked for.
    World::Place(go, parent);
    return go;
}

Component* InstantiateComponent(const Component* component, Transform* parent) {
    if (!component) return nullptr;
    const GameObject* source = component->gameObject();
    size_t index = 0;
    for (const auto& c : source->Components()) {
        if (c.get() == component) break;
        ++index;
    }
    GameObject* go = CloneDetached(source);
    if (!go) return nullptr;
    Component* copy = index < go->Components().size() ? go->Components()[index].get() : nullptr;
    World::Place(go, parent);
    return copy;
}
