/*
 * Runs one detached worker thread that plays queued speech jobs one at a time, in enqueue order,
 * into WAV files named by SpeechOutput. Each channel's state (queued count, playing, paused,
 * pending requests, clock, delegate) is guarded by this object's single mutex. Callers enqueue,
 * stop, pause or continue through requests. While playing, the worker takes those requests through
 * PlaybackControls and waits on the same condition variable that callers notify. Delegate reports
 * are made without the lock held.
 */
#include "platform/speech/SpeakingThread.h"

#include <chrono>
#include <iostream>
#include <thread>

#include "platform/speech/SpeechOutput.h"

namespace platform {
namespace {

// Once per output folder: a removed folder would otherwise log every utterance.
void logWriteFailure(SpeechOutput& output, const std::filesystem::path& path) {
  if (output.takeFailureToLog()) {
    std::cerr << "Speech: cannot write " << path.string() << "; speech is dropped\n";
  }
}

}  // namespace

SpeakingThread& SpeakingThread::shared() {
  // Allocated once and never deleted, so the detached thread's object is not destroyed at exit.
  static auto* thread = new SpeakingThread();
  return *thread;
}

SpeakingThread::SpeakingThread() {
  std::thread([this] { run(); }).detach();
}

void SpeakingThread::enqueue(SpeechJob job) {
  {
    std::lock_guard lock(mutex_);
    // Counted at enqueue and decremented when a job finishes or is removed by stop, so isSpeaking
    // is true from enqueue until the last job ends.
    ++job.channel->queued;
    jobs_.push_back(std::move(job));
  }
  wake_.notify_all();
}

bool SpeakingThread::stop(const std::shared_ptr<SpeechChannel>& channel,
                          PlaybackRequest request) {
  bool stopped = false;
  {
    std::lock_guard lock(mutex_);
    // Removes only this channel's waiting jobs; a job already taken by run is not in jobs_ and is
    // reached through the request below.
    for (auto job = jobs_.begin(); job != jobs_.end();) {
      if (job->channel == channel) {
        job = jobs_.erase(job);
        --channel->queued;
        stopped = true;
      } else {
        ++job;
      }
    }
    // pushRequest reads the channel's clock, which is set only while the channel is playing.
    if (channel->playing) {
      pushRequest(*channel, request);
      stopped = true;
    }
  }
  wake_.notify_all();
  return stopped;
}

bool SpeakingThread::request(const std::shared_ptr<SpeechChannel>& channel,
                             PlaybackRequest request) {
  {
    std::lock_guard lock(mutex_);
    const bool pausing = request != PlaybackRequest::Continue;
    // A pause on an already paused channel, or a continue on one that is not paused, is refused.
    // For example, with paused true, a Continue request gives pausing false, which differs from
    // paused, so it is queued.
    if (!channel->playing || channel->paused == pausing) {
      return false;
    }
    pushRequest(*channel, request);
  }
  wake_.notify_all();
  return true;
}

void SpeakingThread::close(const std::shared_ptr<SpeechChannel>& channel) {
  {
    std::lock_guard lock(mutex_);
    // The closed flag makes later setDelegate calls do nothing. The delegate is reset before
    // stopping, so the stopped job's reports reach no one.
    channel->closed = true;
    channel->delegate.reset();
  }
  stop(channel, PlaybackRequest::StopImmediately);
}

bool SpeakingThread::isSpeaking(const std::shared_ptr<SpeechChannel>& channel) const {
  std::lock_guard lock(mutex_);
  return channel->queued > 0 || channel->playing;
}

bool SpeakingThread::isPaused(const std::shared_ptr<SpeechChannel>& channel) const {
  std::lock_guard lock(mutex_);
  return channel->paused;
}

std::weak_ptr<SpeechSynthesizerDelegate> SpeakingThread::delegate(
    const std::shared_ptr<SpeechChannel>& channel) const {
  std::lock_guard lock(mutex_);
  return channel->delegate;
}

void SpeakingThread::setDelegate(const std::shared_ptr<SpeechChannel>& channel,
                                 std::weak_ptr<SpeechSynthesizerDelegate> delegate) {
  std::lock_guard lock(mutex_);
  if (!channel->closed) {
    channel->delegate = std::move(delegate);
  }
}

void SpeakingThread::run() {
  for (;;) {
    SpeechJob job;
    {
      std::unique_lock lock(mutex_);
      // The clock is captured when a job starts, so a clock change in SpeechOutput affects only
      // later jobs; requests left over from an earlier job are dropped.
      wake_.wait(lock, [this] { return !jobs_.empty(); });
      job = std::move(jobs_.front());
      jobs_.pop_front();
      job.channel->playing = true;
      job.channel->clock = SpeechOutput::shared().clock();
      job.channel->requests.clear();
    }
    play(job);
    std::lock_guard lock(mutex_);
    job.channel->playing = false;
    job.channel->paused = false;
    job.channel->requests.clear();
    job.channel->clock.reset();
    // The queued count falls last, after the other fields are reset, so isSpeaking turns false
    // only once the channel is idle.
    --job.channel->queued;
  }
}

void SpeakingThread::pushRequest(SpeechChannel& channel, PlaybackRequest request) {
  // Called with the mutex held; each request is stamped with the channel clock's time when it is
  // made.
  channel.requests.push_back({request, channel.clock->now()});
}

TimedPlaybackRequest SpeakingThread::takeRequest(SpeechChannel& channel) {
  std::lock_guard lock(mutex_);
  if (channel.requests.empty()) {
    // With no pending request, the answer is a default-constructed value.
    return {};
  }
  const TimedPlaybackRequest next = channel.requests.front();
  channel.requests.erase(channel.requests.begin());
  return next;
}

void SpeakingThread::tell(
    const SpeechJob& job,
    void (SpeechSynthesizerDelegate::*report)(const std::shared_ptr<SpeechUtterance>&)) {
  // The delegate is copied under the lock, but the report is made after the lock is released, so
  // the delegate may call back into this object.
  const auto delegate = this->delegate(job.channel).lock();
  if (delegate) {
    ((*delegate).*report)(job.utterance);
  }
}

void SpeakingThread::play(const SpeechJob& job) {
  SpeechOutput& output = SpeechOutput::shared();
  // Empty text takes no file. Without a file, start and finish are reported at once and no audio
  // is produced.
  const auto path = job.text.empty() ? std::nullopt : output.takeNextFile();
  std::unique_ptr<WavFile> file = path ? WavFile::create(*path, espeak::kSampleRate) : nullptr;
  if (path && !file) {
    logWriteFailure(output, *path);
  }
  if (!file) {
    tell(job, &SpeechSynthesizerDelegate::speechSynthesizerDidStart);
    tell(job, &SpeechSynthesizerDelegate::speechSynthesizerDidFinish);
    return;
  }
  job.utterance->setOutputFile(*path);
  SpeechChannel& channel = *job.channel;
  std::shared_ptr<PlaybackClock> clock;
  {
    std::lock_guard lock(mutex_);
    clock = channel.clock;
  }
  // The wait lasts up to the given seconds but returns early when enqueue, stop or request
  // notifies. The pause and continue handlers update paused under the lock before telling the
  // delegate.
  PlaybackControls controls{
      [this, &channel] { return takeRequest(channel); },
      [this](double seconds) {
        std::unique_lock lock(mutex_);
        wake_.wait_for(lock, std::chrono::duration<double>(seconds));
      },
      [this, &job, &channel] {
        {
          std::lock_guard lock(mutex_);
          channel.paused = true;
        }
        tell(job, &SpeechSynthesizerDelegate::speechSynthesizerDidPause);
      },
      [this, &job, &channel] {
        {
          std::lock_guard lock(mutex_);
          channel.paused = false;
        }
        tell(job, &SpeechSynthesizerDelegate::speechSynthesizerDidContinue);
      }};
  // Playing begins (the clock's origin) before anyone hears of the start.
  UtterancePlayback playback(*file, *clock, std::move(controls));
  tell(job, &SpeechSynthesizerDelegate::speechSynthesizerDidStart);
  // If playback stops during the leading silence, synthesis is skipped.
  bool playing = playback.addSilence(job.silenceBefore);
  if (playing) {
    // espeak's word ends count from the start of the text, so they are shifted by the samples
    // already written. After 11025 samples of silence, an end at 2205 becomes 13230.
    const std::uint64_t speechStart = playback.receivedSamples();
    std::vector<std::uint64_t> wordEnds;
    espeak::synthesize(job.text, job.voice,
                       [&](std::span<const std::int16_t> samples,
                           std::span<const std::uint64_t> ends) {
                         wordEnds.clear();
                         for (const std::uint64_t end : ends) {
                           wordEnds.push_back(speechStart + end);
                         }
                         playing = playback.add(samples, wordEnds);
                         return playing;
                       });
  }
  if (playing) {
    playing = playback.addSilence(job.silenceAfter);
  }
  // finish runs only if nothing has stopped playback yet.
  playing = playing && playback.finish();
  // The file is closed even after a cancel, so the part already written is kept.
  if (!file->finish()) {
    logWriteFailure(output, *path);
  }
  tell(job, playing ? &SpeechSynthesizerDelegate::speechSynthesizerDidFinish
                    : &SpeechSynthesizerDelegate::speechSynthesizerDidCancel);
}

}  // namespace platform
