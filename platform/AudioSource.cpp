/*
 * Tracks playback as elapsed scaled game time: Play restarts the count, and OnFrame advances it
 * until the clip ends or wraps.
 */
#include "platform/AudioSource.h"

#include "platform/GameClock.h"

namespace platform {

void AudioSource::Play() {
    playing_ = clip_ != nullptr;
    playedSeconds_ = 0;
    ++playCount_;
}

void AudioSource::PlayOneShot(std::shared_ptr<const AudioClip> clip, float /*volumeScale*/) {
    if (!clip) return;
    ++oneShotCount_;
    lastOneShot_ = clip->name;
}

void AudioSource::Stop() {
    playing_ = false;
    playedSeconds_ = 0;
}

void AudioSource::OnFrame() {
    if (!playing_ || !clip_) return;
    playedSeconds_ += Clock().DeltaTime();
    if (playedSeconds_ < clip_->length) return;
    // Wrapping keeps the remainder: 2.3 s into a 1 s clip becomes 0.3 s. Zero length would loop
    // forever, hence the check.
    if (loop_) {
        while (clip_->length > 0 && playedSeconds_ >= clip_->length) playedSeconds_ -= clip_->length;
    } else {
        playing_ = false;
    }
}

}  // namespace platform
