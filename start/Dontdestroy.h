#pragma once
// A loader: before its first frame it loads scene 1 locally (not through the networking
// service). Despite its name it keeps nothing across the load. Runs on every peer, for itself.

#include "platform/Component.h"
#include "platform/SceneDirectory.h"

namespace start {

class Dontdestroy : public platform::Component {
public:
    static constexpr int NextSceneIndex = 1;

protected:
    void OnStart() override { Scenes().LoadScene(NextSceneIndex); }
};

}  // namespace start
