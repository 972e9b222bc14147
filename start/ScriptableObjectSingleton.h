#pragma once
// One data asset of type T, found among the loaded assets on first use and kept for the run.

#include <memory>
#include <string>

#include "platform/DataAsset.h"
#include "platform/Engine.h"
#include "platform/Logger.h"
#include "platform/TypeName.h"

namespace start {

template <class T>
class ScriptableObjectSingleton : public platform::DataAsset {
public:
    /// The one loaded T, or nullptr (with an error line) when none or several are loaded; the
    /// next call then searches again.
    static std::shared_ptr<T> Instance() {
        platform::Engine& engine = platform::CurrentEngine();
        Slot& slot = platform::PeerStatic<Slot>(engine);
        if (slot.instance) return slot.instance;
        auto found = engine.Scenes().FindAssetsOfType<T>();
        if (found.size() == 1) {
            slot.instance = found.front();
            return slot.instance;
        }
        const char* what = found.empty() ? "SingletonScriptableobject -> Instance -> results length is 0 for type"
                                         : "SingletonScriptableobject -> Instance -> results length is greater than 1 for type";
        engine.Log().Error(std::string(what) + platform::FullTypeName<T>() + ".");
        return nullptr;
    }

private:
    struct Slot {
        std::shared_ptr<T> instance;
    };
};

}  // namespace start
