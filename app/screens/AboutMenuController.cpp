#include "app/screens/AboutMenuController.h"

#include "app/screens/GuideLook.h"
#include "platform/ui/toolkit/View.h"

void AboutMenuController::viewDidLoad() {
  view()->setBackgroundColor(guidePattern());
  setTitle("More");
}
