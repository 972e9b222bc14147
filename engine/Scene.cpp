/*
 * Holds the nodes of a scene, finds them by tag or name, and replaces them when another scene is
 * loaded. Destruction and loading are put off: Destroy marks and queues, LoadScene records an
 * index, and FlushDestroyed and ApplyPendingLoad later carry them out. The vector nodes_ owns the
 * nodes, while the tag lists and the doomed queue hold plain pointers, so RemoveNow has to clear
 * the lists before it lets the nodes go. Templates and scenes are built inside a BuildScope, with
 * the engine made current around it.
 */
#include "engine/Scene.h"

#include <algorithm>

#include "engine/Engine.h"
#include "platform/Camera.h"

namespace engine {

using platform::Handle;
using platform::SceneObject;

namespace {
// Runs a build with creation hooks held back until every part is in place.
class BuildScope {
public:
    // Scopes nest: Clone opens one around the one in Instantiate, so the lifecycle gets two
    // BeginBuild calls before the first EndBuild.
    explicit BuildScope(ComponentLifecycle& lifecycle) : lifecycle_(lifecycle) { lifecycle_.BeginBuild(); }
    ~BuildScope() { lifecycle_.EndBuild(); }
    BuildScope(const BuildScope&) = delete;
    BuildScope& operator=(const BuildScope&) = delete;

private:
    ComponentLifecycle& lifecycle_;
};

Handle<SceneObject> HandleOf(SceneNode& node) { return Handle<SceneObject>(static_cast<SceneObject*>(&node)); }
}  // namespace

// A null catalog becomes an empty one, so catalog_ can be read without a check. The camera list is
// created in tagged_ here, which relies on tagged_ being declared before cameraTagged_.
Scene::Scene(Engine& engine, std::shared_ptr<const Catalog> catalog)
    : engine_(engine),
      catalog_(catalog ? std::move(catalog) : std::make_shared<Catalog>()),
      cameraTagged_(tagged_[std::string(kCameraTag)]) {}

Scene::~Scene() = default;

SceneNode& Scene::NewNode(std::string name) {
    // Ids rise by one and are not used again, so creation order and id order are the same; the
    // searches in NoteTagChange depend on it.
    nodes_.push_back(std::make_shared<SceneNode>(engine_, std::move(name), nextId_++));
    SceneNode& node = *nodes_.back();
    ListOf(node.Tag()).push_back(&node);  // the newest id: the list stays in creation order
    return node;
}

Handle<SceneObject> Scene::CreateObject(std::string name) { return HandleOf(NewNode(std::move(name))); }

Handle<SceneObject> Scene::Instantiate(std::string_view templateName, platform::Vec3 position,
                                       platform::Quat rotation) {
    return Instantiate(templateName, position, rotation, nullptr);
}

// The pose is set before the builder runs, so the builder can read or change it. `prepare` comes
// after the builder but still within the build scope, which lets a caller adjust the finished
// object before its creation hooks. An empty function is skipped.
Handle<SceneObject> Scene::Instantiate(std::string_view templateName, platform::Vec3 position,
                                       platform::Quat rotation,
                                       const std::function<void(SceneObject&)>& prepare) {
    const TemplateBuilder* build = catalog_->FindTemplate(templateName);
    if (!build) {
        engine_.Log().Error("no object template named \"" + std::string(templateName) + "\"");
        return {};
    }
    platform::CurrentEngineScope current(engine_);  // first in, last out: creation hooks see it too
    BuildScope scope(engine_.Lifecycle());
    SceneNode& node = NewNode(std::string(templateName));
    // Clone builds from this name; a node from CreateObject has none and cannot be cloned.
    node.templateName = std::string(templateName);
    node.SetPosition(position);
    node.SetRotation(rotation);
    Handle<SceneObject> handle = HandleOf(node);
    engine_.Lifecycle().GuardCall("template " + std::string(templateName), [&] {
        (*build)(node);
        if (prepare) prepare(node);
    });
    return handle;
}

bool Scene::HasTemplate(std::string_view templateName) const { return catalog_->FindTemplate(templateName) != nullptr; }

// The copy is a fresh build of the same template with the name, tag, layer, local pose and own
// active flag carried over. Whatever the original's components or children changed since they were
// built is not copied.
Handle<SceneObject> Scene::Clone(const SceneObject& original, Handle<SceneObject> parent) {
    const auto* source = dynamic_cast<const SceneNode*>(&original);
    if (!source || source->IsDestroyed()) {
        engine_.Log().Error("cannot clone a destroyed object");
        return {};
    }
    Handle<SceneObject> copy;
    if (!source->templateName.empty()) {
        // Opened here as well, so that the build lasts until the settings below are in place and
        // does not end with Instantiate.
        BuildScope scope(engine_.Lifecycle());
        copy = Instantiate(source->templateName, source->LocalPosition(), source->LocalRotation());
        if (auto* node = copy.Get()) {
            node->SetName(source->Name());
            node->SetTag(source->Tag());
            node->SetLayer(source->Layer());
            node->SetParent(parent, false);
            // Set again although Instantiate was given the same pose, since the builder may have
            // moved the node.
            node->SetLocalPosition(source->LocalPosition());
            node->SetLocalRotation(source->LocalRotation());
            node->SetActive(source->ActiveSelf());
        }
        return copy;
    }
    engine_.Log().Error("cannot clone " + source->Name() + ": it was not built from a template");
    return {};
}

Scene::TagList& Scene::ListOf(std::string_view tag) {
    auto found = tagged_.find(tag);
    // The string is made only for a tag seen for the first time. Lists are emptied but not erased
    // from the map, because cameraTagged_ and the pointers given out by ListingOf refer to them
    // for the scene's life.
    if (found == tagged_.end()) found = tagged_.emplace(std::string(tag), TagList{}).first;
    return found->second;
}

// Expects the node to carry its new tag already. Both searches use the id order: a node with id 7
// entering a list of 2, 5 and 9 is put before 9.
void Scene::NoteTagChange(SceneNode& node, std::string_view from) {
    const auto byId = [](const SceneNode* a, const SceneNode* b) { return a->Id() < b->Id(); };
    if (auto old = tagged_.find(from); old != tagged_.end()) {
        TagList& list = old->second;
        const auto at = std::lower_bound(list.begin(), list.end(), &node, byId);
        // The check matters for a node re-tagged after its destruction: it is in no list, and the
        // search then lands on a neighbour or the end.
        if (at != list.end() && *at == &node) list.erase(at);
    }
    // A destroyed node is already gone from every lookup; listing it again would outlive it.
    if (node.IsDestroyed()) return;
    TagList& list = ListOf(node.Tag());
    list.insert(std::lower_bound(list.begin(), list.end(), &node, byId), &node);
}

void Scene::MarkTree(SceneNode& node) {
    // Ends the walk at a node marked earlier, so that none is queued twice: if a child was
    // destroyed first and its parent later, the child keeps its first place in doomed_.
    if (node.IsDestroyed()) return;
    node.MarkDestroyed();
    doomed_.push_back(&node);
    for (SceneNode* child : node.ChildNodes()) MarkTree(*child);
}

void Scene::Destroy(SceneObject& object) {
    auto* node = dynamic_cast<SceneNode*>(&object);
    if (!node) return;
    if (node->IsDestroyed()) return;
    MarkTree(*node);
}

// Kept as a weak reference: if the component is gone by the flush, it is skipped there.
void Scene::Destroy(platform::Component& component) { doomedComponents_.push_back(component.weak_from_this()); }

void Scene::DontDestroyOnLoad(SceneObject& object) {
    auto* node = dynamic_cast<SceneNode*>(&object);
    if (!node) return;
    // Only whole trees travel between scenes; a child goes with its root.
    while (node->ParentNode()) node = node->ParentNode();
    // LoadSceneNow reads this flag on roots only, so a kept tree that is later put under an unkept
    // root goes with that root.
    node->keepAcrossLoads = true;
}

std::vector<Handle<SceneObject>> Scene::FindWithTag(std::string_view tag) const {
    std::vector<Handle<SceneObject>> out;
    // Uses find rather than ListOf, so that asking for an unknown tag adds no list.
    const auto found = tagged_.find(tag);
    if (found == tagged_.end()) return out;
    for (SceneNode* n : found->second)
        if (!n->IsDestroyed() && n->ActiveInHierarchy()) out.push_back(HandleOf(*n));
    return out;
}

void Scene::FindWithTag(TagListing listing, std::vector<SceneObject*>& out) const {
    out.clear();
    for (SceneNode* n : *listing)
        if (!n->IsDestroyed() && n->ActiveInHierarchy()) out.push_back(n);
}

Handle<SceneObject> Scene::FindByName(std::string_view name) const {
    // With several objects of one name, the oldest active one is found.
    for (const auto& n : nodes_)
        if (!n->IsDestroyed() && n->ActiveInHierarchy() && n->Name() == name) return HandleOf(*n);
    return {};
}

std::vector<Handle<SceneObject>> Scene::RootObjects() const {
    std::vector<Handle<SceneObject>> out;
    for (const auto& n : nodes_)
        if (!n->IsDestroyed() && !n->ParentNode()) out.push_back(HandleOf(*n));
    return out;
}

void Scene::RegisterAsset(const std::shared_ptr<platform::DataAsset>& asset) {
    if (!asset) return;
    // Compared by identity. Expired entries lock to null and cannot match, as a null asset was
    // turned away above.
    for (const auto& a : assets_)
        if (a.lock() == asset) return;
    assets_.push_back(asset);
}

std::vector<std::shared_ptr<platform::DataAsset>> Scene::LoadedAssets() const {
    std::vector<std::shared_ptr<platform::DataAsset>> out;
    for (const auto& a : assets_)
        if (auto live = a.lock()) out.push_back(std::move(live));
    return out;
}

void Scene::LoadScene(int index) {
    if (!catalog_->FindScene(index)) {
        engine_.Log().Error("no scene number " + std::to_string(index));
        return;
    }
    // Only noted here, and the last valid request wins: asking for 2 and then 5 loads 5 alone, and
    // a bad index leaves an earlier request standing.
    pendingLoad_ = index;
}

void Scene::LoadScene(std::string_view name) {
    const auto* entry = catalog_->FindScene(name);
    if (!entry) {
        engine_.Log().Error("no scene named \"" + std::string(name) + "\"");
        return;
    }
    pendingLoad_ = entry->index;
}

Handle<platform::Camera> Scene::MainCamera() const {
    // Asked for by every moving character each frame: only the few nodes with the tag are looked at.
    for (SceneNode* n : cameraTagged_) {
        if (n->IsDestroyed() || !n->ActiveInHierarchy()) continue;
        // Whenever FirstCamera finds a camera it has also stored it in camera_, so the stored
        // handle is the one to return. Just the first live camera of a node counts: if that one is
        // disabled, the search moves to the next node.
        if (platform::Camera* camera = FirstCamera(*n); camera && camera->Enabled()) return camera_.camera;
    }
    return {};
}

platform::Camera* Scene::FirstCamera(const SceneNode& node) const {
    // A node's list only grows at its end or loses destroyed components, and no component changes
    // its class or its object: while the camera found last lives, nothing can stand before it.
    if (platform::Camera* known = camera_.node == &node ? camera_.camera.Get() : nullptr;
        known && !platform::ComponentHooks::Destroyed(*known) && &known->Object() == &node)
        return known;
    for (const auto& c : node.AttachedComponents()) {
        if (platform::ComponentHooks::Destroyed(*c)) continue;
        if (auto* camera = dynamic_cast<platform::Camera*>(c.get())) {
            // The handle is made from a shared_ptr that shares ownership with the component but
            // points at its Camera part, which saves a second cast.
            camera_ = {&node, Handle<platform::Camera>(std::shared_ptr<platform::Camera>(c, camera))};
            return camera;
        }
    }
    return nullptr;
}

// The order matters. Hooks run first, while the whole group is still linked; then the links are
// cut, the tag lists cleared, and last the owning references dropped.
void Scene::RemoveNow(const std::vector<SceneNode*>& doomed) {
    auto& lifecycle = engine_.Lifecycle();
    for (SceneNode* node : doomed)
        for (const auto& c : node->Components()) lifecycle.Destroy(*c);
    for (SceneNode* node : doomed) node->Unlink();
    // Only these leave now: a node the hooks above destroyed waits for the next round, which
    // still reaches into it (its components' hooks, its children).
    std::vector<const SceneNode*> leaving(doomed.begin(), doomed.end());
    // Sorted by address for the binary search, since the test below runs for each node in the
    // scene.
    std::sort(leaving.begin(), leaving.end());
    const auto isLeaving = [&](const SceneNode* n) { return std::binary_search(leaving.begin(), leaving.end(), n); };
    // A destroyed node is listed under its present tag or nowhere (NoteTagChange).
    std::vector<TagList*> lists;
    for (const SceneNode* node : doomed) {
        const auto found = tagged_.find(node->Tag());
        // Several doomed nodes often share a tag; each list is gathered once, so it is filtered
        // once.
        if (found != tagged_.end() && std::find(lists.begin(), lists.end(), &found->second) == lists.end())
            lists.push_back(&found->second);
    }
    for (TagList* list : lists) std::erase_if(*list, isLeaving);
    // Grows on each call, even one with no nodes to remove; readers then merely look again.
    ++removals_;
    // Dropping the scene's reference is what turns every handle to these nodes absent.
    std::erase_if(nodes_, [&](const std::shared_ptr<SceneNode>& n) { return isLeaving(n.get()); });
}

void Scene::FlushDestroyed() {
    auto& lifecycle = engine_.Lifecycle();
    // Destruction hooks may destroy more; repeat until nothing is left to remove.
    for (int round = 0; round < 64 && (!doomed_.empty() || !doomedComponents_.empty()); ++round) {
        // Moved out because the hooks may queue more while this list is being walked. The clear
        // afterwards is needed since a moved-from vector has no promised content.
        auto components = std::move(doomedComponents_);
        doomedComponents_.clear();
        for (const auto& weak : components) {
            auto c = weak.lock();
            if (!c) continue;
            lifecycle.Destroy(*c);
            // Taken off its node, so that RemoveNow does not destroy it again if the node is
            // doomed too.
            if (auto* node = dynamic_cast<SceneNode*>(&c->Object())) std::erase(node->Components(), c);
        }
        auto nodes = std::move(doomed_);
        doomed_.clear();
        RemoveNow(nodes);
    }
    lifecycle.Compact();
}

void Scene::ApplyPendingLoad() {
    if (!pendingLoad_) return;
    int index = *pendingLoad_;
    // Reset before the load, so that a request made by a hook or by the scene being built survives
    // as the next one.
    pendingLoad_.reset();
    LoadSceneNow(index);
}

bool Scene::LoadSceneNow(int index) {
    const auto* entry = catalog_->FindScene(index);
    // Checked before anything is marked, so a wrong index leaves the present scene whole.
    if (!entry) {
        engine_.Log().Error("no scene number " + std::to_string(index));
        return false;
    }
    for (const auto& n : nodes_)
        if (!n->ParentNode() && !n->keepAcrossLoads) MarkTree(*n);
    // The old objects go before the index and name change, so their destruction hooks still read
    // the old scene's.
    FlushDestroyed();
    activeIndex_ = entry->index;
    activeName_ = entry->name;
    platform::CurrentEngineScope current(engine_);
    BuildScope scope(engine_.Lifecycle());
    engine_.Lifecycle().GuardCall("scene " + entry->name, [&] { entry->build(engine_); });
    return true;
}

void Scene::Clear() {
    for (const auto& n : nodes_)
        if (!n->ParentNode()) MarkTree(*n);
    FlushDestroyed();
}

}  // namespace engine
