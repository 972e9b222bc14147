/*
 * Maps disconnect causes to string literals, so the returned views stay valid.
 */
#include "platform/NetworkService.h"

namespace platform {

std::string_view ToString(DisconnectCause cause) {
    switch (cause) {
        case DisconnectCause::None: return "None";
        case DisconnectCause::ClientRequested: return "ClientRequested";
        case DisconnectCause::InvalidRegion: return "InvalidRegion";
        case DisconnectCause::ConnectionLost: return "ConnectionLost";
    }
    // Reached only by a value cast from outside the enumerators.
    return "Unknown";
}

}  // namespace platform
