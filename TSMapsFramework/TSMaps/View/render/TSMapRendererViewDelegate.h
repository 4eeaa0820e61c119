#pragma once

#include "TSMapsFramework/TSMaps/Common/geometry/TSCoordinateRegion.h"

class TSMapRendererView;

// Hears what the render loop saw: a drawn frame showing another region, and the end of a
// map movement that no engine animation carries on. Each report does nothing unless
// overridden; both come on the main thread.
class TSMapRendererViewDelegate {
 public:
  virtual ~TSMapRendererViewDelegate() = default;
  virtual void rendererViewChangedVisibleRegionToRegion(TSMapRendererView&,
                                                        const TSCoordinateRegion&,
                                                        float /*bearing*/) {}
  virtual void rendererViewDidFinishAnimations(TSMapRendererView&) {}
};
