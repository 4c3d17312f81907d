// The windows of the start-up.

#include "uishot.h"

#include "app/doingform.h"
#include "ui/widgets/partsbar.h"

namespace {

UiShot doingFormShot("doing-form", [] {
  auto *w = new TFMDoing;
  w->ProgressBar1->SetPartsComplete(42);
  return w;
});

} // namespace
