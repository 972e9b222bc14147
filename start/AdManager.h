#pragma once
// The keep-across-scenes holder of the app's ad services, of which there are none yet: one
// instance registers itself and survives scene loads, later copies go with their objects.
// Runs on every peer, for itself.

#include "start/Singleton.h"

namespace start {

class AdManager : public Singleton<AdManager> {};

}  // namespace start
