/*
 * Describes the download state to the KVC layer and derives its summary answers from the four
 * flags.
 */
#include "maptools/download/TSTMapDownloadState.h"

#include "maptools/catalog/KVCPropertyMakers.h"

const KVCClassInfo& TSTMapDownloadState::kvcClassInfo() {
  using State = TSTMapDownloadState;
  // Each stored name matches its accessor, and the last entry makes a fresh state with every flag
  // false.
  static const KVCClassInfo info{
      "TSTMapDownloadState",
      nullptr,
      {
          kvc::flag<State>("bTsmDownloaded", &State::bTsmDownloaded, &State::setBTsmDownloaded),
          kvc::flag<State>("bNBDownloaded", &State::bNBDownloaded, &State::setBNBDownloaded),
          kvc::flag<State>("bTexturesDownloaded", &State::bTexturesDownloaded,
                           &State::setBTexturesDownloaded),
          kvc::flag<State>("bNBUnzipped", &State::bNBUnzipped, &State::setBNBUnzipped),
      },
      [] { return std::make_shared<State>(); }};
  return info;
}

std::shared_ptr<TSTMapDownloadState> TSTMapDownloadState::initInstalled(bool installed) {
  auto state = std::make_shared<TSTMapDownloadState>();
  state->setInstalled(installed);
  return state;
}

// The flags are stored one by one, so a reader on another thread may briefly see some set and
// others not.
void TSTMapDownloadState::setInstalled(bool installed) {
  setBTsmDownloaded(installed);
  setBNBDownloaded(installed);
  setBTexturesDownloaded(installed);
  setBNBUnzipped(installed);
}

// Example: map, name-browser and textures all downloaded but not unzipped gives
// finishedDownloading true and isFullyDownloaded false.
bool TSTMapDownloadState::isFullyDownloaded() const {
  return finishedDownloading() && bNBUnzipped();
}

bool TSTMapDownloadState::finishedDownloading() const {
  return bTsmDownloaded() && bNBDownloaded() && bTexturesDownloaded();
}
