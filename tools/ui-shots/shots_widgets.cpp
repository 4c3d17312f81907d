// The progress windows, message boxes and common dialogs.

#include "uishot.h"

#include "ui/widgets/messageboxprompter.h"
#include "ui/widgets/partsbar.h"
#include "ui/widgets/progressform.h"
#include "ui/widgets/progressline.h"
#include "ui/widgets/shadowlabel.h"

#include <QMessageBox>

namespace {

QWidget *progressLine(int width) {
  auto *w = new TfmProgressLine(nullptr, width, 40);
  w->SetProPartsComplete(17);
  return w;
}

UiShot progressFormShot("progress-form", [] {
  auto *w = new TProgressForm;
  w->lbTitle->setText(QStringLiteral("正在自动分班,请稍候..."));
  w->ProTotalPartsReset(200, 74);
  return w;
});
UiShot progressLineShot("progress-line", [] { return progressLine(-1); });
UiShot progressLine500Shot("progress-line-500", [] { return progressLine(500); });
UiShot progressLine250Shot("progress-line-250", [] { return progressLine(250); });

UiShot questionShot("messagebox-question", [] {
  return MessageBoxPrompter::makeBox(QStringLiteral("确定要退出程序吗？！"), QStringLiteral("提示"),
                                     PromptIcon::None, PromptButtons::YesNo, nullptr);
});
UiShot informationShot("messagebox-information", [] {
  return MessageBoxPrompter::makeBox(QStringLiteral("当前没有分班任务！"), QStringLiteral("提示"),
                                     PromptIcon::Information, PromptButtons::Ok, nullptr);
});

} // namespace
