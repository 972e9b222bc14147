/*
 * Gives the catalog two row builders and two scene builders. The lobby builder instantiates both
 * rows by template name, so the rows have to be in the catalog by the time it runs. It then
 * creates each canvas with its lists, forms and buttons and joins them by handles, ending with the
 * component that knows both canvases. Button handlers keep handles and look them up at each click,
 * so a click whose target no longer resolves does nothing.
 */
#include "content/LobbyScene.h"

#include <memory>
#include <string>

#include "platform/Button.h"
#include "platform/Camera.h"
#include "platform/NetworkView.h"
#include "platform/TextLabel.h"
#include "start/CreateRoomListingMenu.h"
#include "start/CreateRoomMenu.h"
#include "start/CurrentRoomCanvas.h"
#include "start/LeaveRoomMenu.h"
#include "start/MasterClientMonitor.h"
#include "start/PlayerListing.h"
#include "start/PlayerListingsMenu.h"
#include "start/RoomCreatorCanvas.h"
#include "start/RoomListing.h"
#include "start/RoomsCanvases.h"
#include "start/SingletonReferences.h"
#include "start/TestConnect.h"

namespace content {

namespace {
using platform::Handle;
using platform::SceneObject;

/// The scene view number of the master client monitor in scene 2.
constexpr int kMonitorViewId = 1;

Handle<SceneObject> Child(platform::Engine& engine, const Handle<SceneObject>& parent, std::string name) {
    auto object = engine.Scenes().CreateObject(std::move(name));
    object->SetParent(parent, false);
    return object;
}

// Returns a handle instead of the bare reference, because click handlers keep it beyond this build
// and test it with Get when they run.
template <class T>
Handle<T> Add(const Handle<SceneObject>& object) {
    return Handle<T>(&object->AddComponent<T>());
}

// The reference is for immediate use: callers chain AddClickHandler on it and do not store it.
platform::Button& ButtonOn(platform::Engine& engine, const Handle<SceneObject>& parent, std::string name) {
    return Child(engine, parent, std::move(name))->AddComponent<platform::Button>();
}

void AddCamera(platform::Engine& engine) {
    auto camera = engine.Scenes().CreateObject("Main Camera");
    camera->SetTag("MainCamera");
    camera->AddComponent<platform::Camera>();
}

/// A row template: a label, and the row component that fills it.
template <class Row>
void BuildRow(SceneObject& root) {
    // The label comes first because the row needs a handle to it. `Row` can be any component with
    // a `_text` member that accepts a label handle; other types fail to compile.
    auto& label = root.AddComponent<platform::TextLabel>();
    auto& row = root.AddComponent<Row>();
    row._text = Handle<platform::TextLabel>(&label);
}

void BuildLobbyScene(platform::Engine& engine) {
    AddCamera(engine);
    auto references = engine.Scenes().CreateObject("SingletonReferences");
    auto& holder = references->AddComponent<start::SingletonReferences>();
    // The manager and its settings are filled in before TestConnect is created below, so a lookup
    // through this holder finds both from the start. Keep that order.
    holder.mgr = std::make_shared<start::MasterManager>();
    holder.mgr->_gameSettings = std::make_shared<start::GameSettings>();
    engine.Scenes().CreateObject("TestConnect")->AddComponent<start::TestConnect>();

    // The row models sit inactive outside the lists; the lists copy them.
    auto models = engine.Scenes().CreateObject("RowTemplates");
    // Switched off before any row is put under it, so each row becomes inactive in the scene as
    // soon as it is parented.
    models->SetActive(false);
    auto roomRow = engine.Scenes().Instantiate(templates::kRoomListingRow, {}, {});
    roomRow->SetParent(models, false);
    auto playerRow = engine.Scenes().Instantiate(templates::kPlayerListingRow, {}, {});
    playerRow->SetParent(models, false);

    auto canvases = engine.Scenes().CreateObject("RoomsCanvases");
    auto creatorObject = Child(engine, canvases, "RoomCreatorCanvas");
    auto creator = Add<start::RoomCreatorCanvas>(creatorObject);
    auto formObject = Child(engine, creatorObject, "CreateRoomMenu");
    auto form = Add<start::CreateRoomMenu>(formObject);
    form->name = Handle<platform::TextLabel>(&Child(engine, formObject, "RoomName")->AddComponent<platform::TextLabel>());
    ButtonOn(engine, formObject, "CreateButton").AddClickHandler([form] {
        if (auto* f = form.Get()) f->OnClick_createRoom();
    });
    auto roomListObject = Child(engine, creatorObject, "RoomList");
    auto roomList = Add<start::CreateRoomListingMenu>(roomListObject);
    roomList->Content = Child(engine, roomListObject, "Content");
    // The list receives the component on the model row, not a template name, so the model has to
    // stay in the scene for as long as the list makes copies of it.
    roomList->RoomListing = roomRow->GetComponent<start::RoomListing>();
    creator->_createRoomMenu = form;
    creator->_CreateRoomListingMenu = roomList;

    auto currentObject = Child(engine, canvases, "CurrentRoomCanvas");
    auto current = Add<start::CurrentRoomCanvas>(currentObject);
    auto playerListObject = Child(engine, currentObject, "PlayerList");
    auto playerList = Add<start::PlayerListingsMenu>(playerListObject);
    playerList->Content = Child(engine, playerListObject, "Content");
    playerList->PlayerListing = playerRow->GetComponent<start::PlayerListing>();
    ButtonOn(engine, currentObject, "StartButton").AddClickHandler([playerList] {
        if (auto* p = playerList.Get()) p->OnClickStartGame();
    });
    auto leave = Add<start::UI::LeaveRoomMenu>(Child(engine, currentObject, "LeaveRoomMenu"));
    ButtonOn(engine, currentObject, "LeaveButton").AddClickHandler([leave] {
        if (auto* l = leave.Get()) l->Onclick_leaveRoom();
    });
    current->_playerListingsMenu = playerList;
    current->_leaveRoomMenu = leave;
    // Hidden until a room is created or joined.
    currentObject->SetActive(false);

    // Comes last because it refers to both finished canvases. The two fields are set only after
    // AddComponent returns, so code that runs while the component is being added still sees them
    // empty.
    auto& root = canvases->AddComponent<start::RoomsCanvases>();
    root._roomCreatorCanvas = creator;
    root._currentRoomCanvas = current;
}

void BuildLobbyRoomScene(platform::Engine& engine) {
    AddCamera(engine);
    auto monitor = engine.Scenes().CreateObject("MasterClientMonitor");
    // The number is fixed rather than handed out, so the monitors that the peers build separately
    // share one view number. It is set before the monitor component is added, which therefore
    // finds its view already numbered.
    monitor->AddComponent<platform::NetworkView>().SetSceneViewId(kMonitorViewId);
    monitor->AddComponent<start::MasterClientMonitor>();
}
}  // namespace

void AddLobbyScenes(engine::Catalog& catalog) {
    // Registered under the same constants that BuildLobbyScene passes to Instantiate; a name
    // changed on one side alone would leave the lobby without its row models.
    catalog.AddTemplate(templates::kRoomListingRow, BuildRow<start::RoomListing>);
    catalog.AddTemplate(templates::kPlayerListingRow, BuildRow<start::PlayerListing>);
    catalog.AddScene(kLobbyRoomScene, "LobbyRoom", BuildLobbyRoomScene);
    catalog.AddScene(kLobbyScene, "Lobby", BuildLobbyScene);
}

}  // namespace content
