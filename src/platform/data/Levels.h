#pragma once
// Level files: settings, shared assets, templates and scenes (JSON), and copying objects.
//
// A levels folder holds
//   settings.json      layer names, collision matrix, physics step, gravity, scene list
//   assets/*.json      {"assets": [{"type": "Curve", "name": "VPCCurve", ...fields}]}
//   templates/*.json   one object each; the template's name is the file's stem
//   <scene>.json       {"objects": [...]} for each scene of the list (0 = boot)
//
// An object is written
//   {"id": "player", "name": "Player", "tag": "Player", "layer": "Player", "active": true,
//    "guid": "0f8e...", "transform": {"position": [0,0,0], "rotation": [0,90,0], "scale": [1,1,1]},
//    "components": [{"type": "PlayerController", "id": "pc", "enabled": true, ...fields}],
//    "children": [...]}
// and a copy of a template
//   {"template": "Bean_red", "id": "...", "name": ..., "transform": ..., "active": ...,
//    "set": {"Item": {"MoveDuration": 0.3}, "Graphics/Mesh:MeshRenderer": {...}},
//    "children": [...extra children...]}
// Links between objects: {"ref": "id"} (same file), {"template": "name"}, {"asset": "name"}.
//
// Every file is checked completely before anything runs; each problem names the file, the
// JSON path and what was expected. Limits that keep a bad file from exhausting the stack,
// the memory or the first frame are listed in the README's level-design notes; each is
// declared beside the code that enforces it (Value::kMaxDepth, kMaxArrayLength, ...).
#include <string>
#include <vector>

#include "platform/core/Math.h"
#include "platform/data/Asset.h"

class Component;
class GameObject;
class Transform;

struct LevelSettings {
    float physicsStep = 0.02f;       ///< seconds per fixed step [Limit: kMinPhysicsStep..kMaxPhysicsStep]
    Vec3 gravity{0, -9.81f, 0};      ///< metres / s²
    float autosaveInterval = 5.0f;   ///< game seconds between saves [Limit: kMinAutosave..kMaxAutosave]
    std::vector<std::string> scenes; ///< scene files by build index, inside the levels folder; 0 = boot

    // A shorter step runs thousands of physics steps per frame; a longer one lets fast
    // bodies pass through walls.
    static constexpr float kMinPhysicsStep = 0.001f;
    static constexpr float kMaxPhysicsStep = 0.1f;
    static constexpr float kMinAutosave = 1.0f;
    static constexpr float kMaxAutosave = 600.0f;
};

class Levels {
public:
    // Opens a levels folder: settings, every asset and every template. Returns false when
    // anything is wrong; Problems() then lists it all.
    static bool Open(const std::string& folder);
    // Checks the open folder's scene list (each entry a scene file inside the folder) and
    // builds every scene once without running it, adding what is wrong to Problems().
    // A scene that passed is kept as read, and LoadScene builds it from that. True when the
    // scenes add no problem. The game and `--check-level settings.json` judge a level by
    // Open and this, so they never disagree.
    static bool CheckScenes();
    static void Close();
    static const std::string& Folder();
    static const LevelSettings& Settings();
    static const std::vector<std::string>& Problems();

    // Builds scene `buildIndex` into the world (objects awake, not yet started). On a
    // problem nothing is placed and Problems() says why.
    static bool LoadScene(int buildIndex);

    // Checks one level file (scene, template or asset file) in the context of its folder,
    // without running anything; settings.json stands for the whole level (CheckScenes).
    // Empty result: the file is fine.
    static std::vector<std::string> Check(const std::string& file);

    // The folder holding the default level, wherever the game was started from.
    static std::string DefaultFolder(const std::string& executablePath);

    // Level files larger than this are refused before they are read.
    static constexpr size_t kMaxFileBytes = 64u << 20;
    // Objects nest at most this deep, counting the insides of template copies: a copy
    // whose inside would go deeper is refused.
    static constexpr int kMaxHierarchyDepth = 64;

    static GameObject* Template(const std::string& name);
    static Asset* FindAsset(const std::string& name);
    template <class T>
    static T* Get(const std::string& name) {
        return dynamic_cast<T*>(FindAsset(name));
    }
};

// Copies an object with its children and components through their reflected fields.
// Links that point inside the copied hierarchy are remapped to the copy; other links are
// kept. The copy is placed at the top of the world (or under `parent`, keeping the
// source's local values) and its Awake/OnEnable run there.
GameObject* Instantiate(const GameObject* source, Transform* parent = nullptr);
GameObject* Instantiate(const GameObject* source, Vec3 position, Quat rotation, Transform* parent = nullptr);
// Copies the whole object that carries `component` (with its children) and returns the
// copy's matching component.
Component* InstantiateComponent(const Component* component, Transform* parent = nullptr);
template <class T>
T* Instantiate(const T* component, Transform* parent = nullptr) {
    return static_cast<T*>(InstantiateComponent(component, parent));
}
// The same copy, left detached (no callbacks); used by the loader.
GameObject* CloneDetached(const GameObject* source);
