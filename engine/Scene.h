#pragma once
// The objects of one engine and the scene they belong to: creation from templates, lookups,
// end-of-frame destruction and scene loading.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/Catalog.h"
#include "engine/SceneNode.h"
#include "platform/SceneDirectory.h"

namespace engine {

class Engine;

class Scene : public platform::SceneDirectory {
public:
    Scene(Engine& engine, std::shared_ptr<const Catalog> catalog);
    ~Scene();

    platform::Handle<platform::SceneObject> CreateObject(std::string name) override;
    platform::Handle<platform::SceneObject> Instantiate(std::string_view templateName, platform::Vec3 position,
                                                        platform::Quat rotation) override;
    platform::Handle<platform::SceneObject> Instantiate(
        std::string_view templateName, platform::Vec3 position, platform::Quat rotation,
        const std::function<void(platform::SceneObject&)>& prepare) override;
    bool HasTemplate(std::string_view templateName) const override;
    platform::Handle<platform::SceneObject> Clone(const platform::SceneObject& original,
                                                  platform::Handle<platform::SceneObject> parent) override;
    void Destroy(platform::SceneObject& object) override;
    void Destroy(platform::Component& component) override;
    void DontDestroyOnLoad(platform::SceneObject& object) override;

    std::vector<platform::Handle<platform::SceneObject>> FindWithTag(std::string_view tag) const override;
    /// Where the scene lists what carries one tag. Found once, it stays good for the scene's life
    /// and follows every change of tags, so that a reader asking each frame skips the search for
    /// the tag itself.
    using TagListing = const std::vector<SceneNode*>*;
    TagListing ListingOf(std::string_view tag) { return &ListOf(tag); }
    /// The objects FindWithTag finds for the tag `listing` lists, as plain pointers put into `out`
    /// (emptied first, its room kept): valid while Removals() stays the same, for a reader that
    /// looks again every frame.
    void FindWithTag(TagListing listing, std::vector<platform::SceneObject*>& out) const;
    platform::Handle<platform::SceneObject> FindByName(std::string_view name) const override;
    std::vector<platform::Handle<platform::SceneObject>> RootObjects() const override;

    void RegisterAsset(const std::shared_ptr<platform::DataAsset>& asset) override;
    std::vector<std::shared_ptr<platform::DataAsset>> LoadedAssets() const override;

    void LoadScene(int index) override;
    void LoadScene(std::string_view name) override;
    int ActiveSceneIndex() const override { return activeIndex_; }
    std::string ActiveSceneName() const override { return activeName_; }
    int SceneCount() const override { return catalog_->SceneCount(); }
    platform::Handle<platform::Camera> MainCamera() const override;

    // Engine side.
    /// A new node; not yet created as far as its components go (see ComponentLifecycle).
    SceneNode& NewNode(std::string name);
    /// Removes what was destroyed during the frame (repeatedly, since OnDestroy may destroy more).
    void FlushDestroyed();
    /// Loads the scene asked for during the frame, if any.
    void ApplyPendingLoad();
    /// A scene load has been asked for and not yet applied.
    bool HasPendingLoad() const { return pendingLoad_.has_value(); }
    /// Loads a scene now (outside any frame pass).
    bool LoadSceneNow(int index);
    const std::vector<std::shared_ptr<SceneNode>>& Nodes() const { return nodes_; }
    const Catalog& GetCatalog() const { return *catalog_; }
    /// Grows whenever some node's world pose may have changed since it was last read (see
    /// SceneNode): while it stays the same, every node read since is where it was.
    std::uint64_t TransformChanges() const { return transformChanges_; }
    void NoteTransformChange(const SceneNode& node) {
        ++transformChanges_;
        if (node.Watched() && !movedOverflow_) {
            if (moved_.size() < kMostMoved) moved_.push_back(node.Id());
            else movedOverflow_ = true;
        }
    }
    /// Ids of watched nodes that turned stale since the last TakeMoved, in no order and
    /// possibly repeated (SceneNode::Watch). False when too many moved to keep: the reader must
    /// then look at all of its nodes.
    bool TakeMoved(std::vector<std::uint64_t>& ids) {
        ids.swap(moved_);
        moved_.clear();
        return !std::exchange(movedOverflow_, false);
    }
    /// Grows each time destroyed objects are removed: while it stays the same, every object
    /// found since is still there (destroyed, perhaps, but not yet gone).
    std::uint64_t Removals() const { return removals_; }
    /// Destroys every object now, kept ones included (engine shutdown).
    void Clear();
    /// The tag MainCamera looks for.
    static constexpr std::string_view kCameraTag = "MainCamera";
    /// The node's tag changed from `from` to its current one: it moves between the tag lists.
    void NoteTagChange(SceneNode& node, std::string_view from);

private:
    /// Nodes with one tag, in creation order (ascending id).
    using TagList = std::vector<SceneNode*>;
    struct TagHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view tag) const { return std::hash<std::string_view>{}(tag); }
    };
    TagList& ListOf(std::string_view tag);
    /// The node's first live camera (what GetComponent finds), remembered for the next call.
    platform::Camera* FirstCamera(const SceneNode& node) const;
    void MarkTree(SceneNode& node);
    void RemoveNow(const std::vector<SceneNode*>& doomed);

    Engine& engine_;
    std::shared_ptr<const Catalog> catalog_;
    std::vector<std::shared_ptr<SceneNode>> nodes_;  ///< creation order
    std::vector<SceneNode*> doomed_;
    std::vector<std::weak_ptr<platform::Component>> doomedComponents_;
    std::vector<std::weak_ptr<platform::DataAsset>> assets_;
    std::optional<int> pendingLoad_;
    int activeIndex_ = -1;
    std::string activeName_;
    std::uint64_t nextId_ = 1;
    std::uint64_t transformChanges_ = 0;
    std::uint64_t removals_ = 0;
    /// Enough for every watched node to move a few times between two readings.
    static constexpr std::size_t kMostMoved = 4096;
    std::vector<std::uint64_t> moved_;
    bool movedOverflow_ = false;
    /// Every node not yet removed, listed under its tag (destroyed ones until the flush; a node
    /// re-tagged after its Destroy is listed nowhere). FindWithTag is asked for several times a
    /// frame by every character and looks only at the nodes with that tag.
    std::unordered_map<std::string, TagList, TagHash, std::equal_to<>> tagged_;
    /// The camera tag's list, asked for by every moving character each frame. Elements of the
    /// map stay where they are as it grows, so the reference holds.
    TagList& cameraTagged_;
    /// The camera FirstCamera found last, and its node.
    struct FoundCamera {
        const SceneNode* node = nullptr;
        platform::Handle<platform::Camera> camera;
    };
    mutable FoundCamera camera_;
};

}  // namespace engine
