/*
 * Builds the start scene: a camera, the start manager, an object holding the app services, the ad
 * manager and a canvas with one menu of four screens. The screens and labels are stored in the
 * manager's fields, and the menu in the consent gate's. Button presses travel through handles to
 * methods of StartManager or Prefs. The components are created before the canvas, so their
 * references are at hand when the controls are wired.
 */
#include "content/StartScene.h"

#include <functional>
#include <string>

#include "content/SceneParts.h"
#include "platform/Button.h"
#include "platform/Camera.h"
#include "platform/TextLabel.h"
#include "start/AdManager.h"
#include "start/BadWordFilter.h"
#include "start/GDPRchecker.h"
#include "start/GameManager.h"
#include "start/Prefs.h"
#include "start/Quit.h"
#include "start/StartManager.h"

namespace content {

namespace {
using platform::Handle;
using platform::SceneObject;

// The control calls `press` on the component while it lives.
template <class T>
void Button(platform::Engine& engine, const Handle<SceneObject>& parent, std::string name, Handle<T> target,
            void (T::*press)()) {
    // T is deduced from both the handle and the method pointer, and the two must agree exactly. A
    // method that the component only inherits has its base class in the pointer type, so such a
    // call would not compile.
    auto& button = Child(engine, parent, std::move(name))->AddComponent<platform::Button>();
    button.AddClickHandler([target, press] {
        // Looked up again at each click, since the component may have gone since the button was
        // made.
        if (T* t = target.Get()) (t->*press)();
    });
}
}  // namespace

void BuildStartScene(platform::Engine& engine) {
    auto camera = engine.Scenes().CreateObject("Main Camera");
    camera->SetTag("MainCamera");
    camera->AddComponent<platform::Camera>();

    auto& manager = engine.Scenes().CreateObject("StartManager")->AddComponent<start::StartManager>();
    manager.Object().AddComponent<start::BadWordFilter>();
    const Handle<start::StartManager> startManager(&manager);

    auto services = engine.Scenes().CreateObject("AppServices");
    const Handle<start::Prefs> prefs(&services->AddComponent<start::Prefs>());
    // Kept as a reference because the menu it controls does not exist yet; its UI field is set
    // once the canvas is there.
    auto& gate = services->AddComponent<start::GDPRchecker>();
    // The component borrows the engine's rating service through a plain pointer and does not own
    // it.
    services->AddComponent<start::GameManager>().rateGame = &engine.Rating();
    services->AddComponent<start::Quit>();

    engine.Scenes().CreateObject("AdManager")->AddComponent<start::AdManager>();

    auto canvas = engine.Scenes().CreateObject("Canvas");
    auto menu = Child(engine, canvas, "Menu");
    gate.UI = menu;

    auto login = Child(engine, menu, "Login");
    manager.Login = login;
    manager.DisplayNameTxt = Label(engine, login, "DisplayName");
    manager.NameWarningText = Label(engine, login, "NameWarning");
    Button(engine, login, "EnterName", startManager, &start::StartManager::OnEnterName_BtnClick);

    auto userScreen = Child(engine, menu, "UserScreen");
    manager.UserScreen = userScreen;
    manager.UserNameTxt = Label(engine, userScreen, "UserName");
    Button(engine, userScreen, "Play", startManager, &start::StartManager::JoinRoom);
    Button(engine, userScreen, "Share", prefs, &start::Prefs::SharebtnClick);
    Button(engine, userScreen, "Rate", prefs, &start::Prefs::RatebtnClick);
    Button(engine, userScreen, "Policy", prefs, &start::Prefs::PolicybtnClick);
    // This goes to Prefs, like the three buttons above it, and not to the Quit component on the
    // services object.
    Button(engine, userScreen, "Quit", prefs, &start::Prefs::QuitBtnClick);

    manager.Loading = Child(engine, menu, "Loading");
    auto update = Child(engine, menu, "Update");
    manager.updateUi = update;
    // Same handler as the Rate button, so a change to RatebtnClick affects both.
    Button(engine, update, "UpdateNow", prefs, &start::Prefs::RatebtnClick);

    // Everything waits hidden: the consent gate shows the menu, the start manager its screens.
    for (const auto& screen : {login, userScreen, manager.Loading, update}) screen->SetActive(false);
    // The menu and its screens are hidden separately: showing the menu alone brings up none of the
    // four, and each must be switched on by itself. A screen added to the menu needs an entry in
    // the loop above, or it appears together with the menu.
    menu->SetActive(false);
}

}  // namespace content
