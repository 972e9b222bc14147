#pragma once
// What a capture does to the character it takes. PlayerHealth runs the capture's timeline on
// every copy; the parts that differ between a human survivor and a survivor bot (which copy
// moves and reports it, where the prisoner flag lives, how the character is stopped) go through
// this interface. The human survivor's mode is PlayerHealth's own; a bot's identity component
// implements it on the bot's object.

#include <string>

#include "platform/Math.h"

namespace survivor {

class CaptureMode {
public:
    virtual ~CaptureMode() = default;
    /// This copy's prisoner flag.
    virtual bool IsPrisoner() const = 0;
    /// This copy moves the character, restores its speed and reports the capture.
    virtual bool DrivesCapture() const = 0;
    /// Driving copy, at the hit: the character stops and drops what it was doing.
    virtual void Halt() = 0;
    /// Driving copy: the character is put at `cagePoint`, on every peer at once.
    virtual void PutInCage(platform::Vec3 cagePoint) = 0;
    /// Driving copy, in the cage: the character walks again.
    virtual void Resume() = 0;
    /// The name the capture line carries.
    virtual std::string PrisonerName() const = 0;
    /// Every copy, at the end of the capture: sets the prisoner flag where this mode keeps it.
    virtual void BecomePrisoner() = 0;
};

}  // namespace survivor
