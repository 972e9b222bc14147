#pragma once
// Scenes and the objects in them: creation, templates, destruction, lookups and scene loading.

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/DataAsset.h"
#include "platform/Handle.h"
#include "platform/Math.h"
#include "platform/SceneObject.h"

namespace platform {

class Camera;

class SceneDirectory {
public:
    virtual ~SceneDirectory() = default;

    /// A new, empty, active object at the origin of the loaded scene.
    virtual Handle<SceneObject> CreateObject(std::string name) = 0;
    /// A new object built from the template `name`. An unknown name logs an error and gives
    /// absent.
    virtual Handle<SceneObject> Instantiate(std::string_view templateName, Vec3 position,
                                            Quat rotation) = 0;
    /// As above; `prepare` runs on the built object before any of its components' OnCreate
    /// (the networking service gives objects their identity there).
    virtual Handle<SceneObject> Instantiate(std::string_view templateName, Vec3 position,
                                            Quat rotation,
                                            const std::function<void(SceneObject&)>& prepare) = 0;
    virtual bool HasTemplate(std::string_view templateName) const = 0;
    /// A copy of `original` (rebuilt the way the original was built, with its name, tag, layer,
    /// active flag and local pose) placed under `parent` (absent: the scene root).
    virtual Handle<SceneObject> Clone(const SceneObject& original, Handle<SceneObject> parent) = 0;
    /// Marks the object and its descendants for destruction at the end of the frame.
    virtual void Destroy(SceneObject& object) = 0;
    /// Removes one component at the end of the frame.
    virtual void Destroy(Component& component) = 0;
    /// The object outlives scene loads.
    virtual void DontDestroyOnLoad(SceneObject& object) = 0;

    /// Active objects carrying `tag`, in creation order.
    virtual std::vector<Handle<SceneObject>> FindWithTag(std::string_view tag) const = 0;
    /// The first active object with this name, or absent.
    virtual Handle<SceneObject> FindByName(std::string_view name) const = 0;
    /// Every live root object (no parent), in creation order.
    virtual std::vector<Handle<SceneObject>> RootObjects() const = 0;

    /// Components of type T on loaded objects, in creation order; inactive ones on request.
    template <class T>
    std::vector<Handle<T>> FindComponentsOfType(bool includeInactive = false) const {
        std::vector<Handle<T>> out;
        for (const auto& root : RootObjects())
            if (auto* r = root.Get()) CollectComponents(*r, true, includeInactive, out, false);
        return out;
    }
    /// One enabled component of type T on an active object, or absent.
    template <class T>
    Handle<T> FindActiveComponent() const {
        for (const auto& h : FindComponentsOfType<T>(false))
            if (auto* c = h.Get(); c && c->Enabled()) return h;
        return {};
    }

    /// Makes an asset findable while something holds it.
    virtual void RegisterAsset(const std::shared_ptr<DataAsset>& asset) = 0;
    /// Loaded assets of type T, in registration order.
    template <class T>
    std::vector<std::shared_ptr<T>> FindAssetsOfType() const {
        std::vector<std::shared_ptr<T>> out;
        for (const auto& a : LoadedAssets())
            if (auto typed = std::dynamic_pointer_cast<T>(a)) out.push_back(std::move(typed));
        return out;
    }
    virtual std::vector<std::shared_ptr<DataAsset>> LoadedAssets() const = 0;

    /// Loads scene `index` at the end of the frame: every object not kept across loads is
    /// destroyed, then the scene is built. A missing index logs an error and changes nothing.
    virtual void LoadScene(int index) = 0;
    virtual void LoadScene(std::string_view name) = 0;
    /// The loaded scene's number and name; -1 and "" before the first load.
    virtual int ActiveSceneIndex() const = 0;
    virtual std::string ActiveSceneName() const = 0;
    virtual int SceneCount() const = 0;

    /// The enabled camera on the active object tagged "MainCamera", or absent.
    virtual Handle<Camera> MainCamera() const = 0;
};

}  // namespace platform
