#pragma once
// A sound source: plays its clip (looped or once) and one-shot clips over it. Headless engines
// keep only the state: what plays, and for how long.

#include <memory>
#include <string>
#include <vector>

#include "platform/Component.h"

namespace platform {

struct AudioClip {
    std::string name;
    float length = 1;  ///< seconds
};

class AudioSource : public Component {
public:
    void SetClip(std::shared_ptr<const AudioClip> clip) { clip_ = std::move(clip); }
    const std::shared_ptr<const AudioClip>& Clip() const { return clip_; }
    void SetLoop(bool loop) { loop_ = loop; }
    bool Loop() const { return loop_; }
    /// 0 to 1.
    float Volume() const { return volume_; }
    void SetVolume(float volume) { volume_ = volume; }

    /// Starts the clip from its beginning.
    void Play();
    /// Plays `clip` once at `volumeScale` × the volume, alongside whatever plays.
    void PlayOneShot(std::shared_ptr<const AudioClip> clip, float volumeScale = 1);
    /// Stops the clip (one-shots play out).
    void Stop();
    /// The clip is playing (one-shots do not count).
    bool IsPlaying() const { return playing_; }

    /// How often Play and PlayOneShot were called, and the last one-shot: for views and tests.
    int PlayCount() const { return playCount_; }
    int OneShotCount() const { return oneShotCount_; }
    const std::string& LastOneShot() const { return lastOneShot_; }

protected:
    void OnFrame() override;

private:
    std::shared_ptr<const AudioClip> clip_;
    bool loop_ = false;
    float volume_ = 1;
    bool playing_ = false;
    double playedSeconds_ = 0;
    int playCount_ = 0;
    int oneShotCount_ = 0;
    std::string lastOneShot_;
};

}  // namespace platform
