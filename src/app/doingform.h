#pragma once
// The download window of the start-up (TFMDoing): a stay-on-top tool window without an
// owner and without border icons, centred on the screen, that refuses to be closed while a
// download runs. It shows the blinking title "正在更新程序,请您稍候...", the red line
// "(请勿进行其它操作，稍后自行启动)", a bar in percent and the button "取消", which asks the
// download to stop. It is the ProgressSink of the downloads: start() shows it (modal to the
// whole program), setPercent() moves the bar, cancelRequested() tells of the button,
// finish() hides it.

#include "foundation/progresssink.h"

#include <QWidget>

class QLabel;
class QPushButton;
class ShadowLabel;
class TPartsBar;

class TFMDoing : public QWidget, public ProgressSink {
  Q_OBJECT
public:
  explicit TFMDoing(QWidget *parent = nullptr);

  void start(const QString &title, int totalParts) override;
  void reset(int totalParts, int partsComplete) override;
  void increase(int num) override;
  void setPercent(int percent) override;
  void finish() override;
  bool cancelRequested() const override { return m_cancelled; }

  ShadowLabel *lbTitle;
  QLabel *lbHint;
  TPartsBar *ProgressBar1;
  QPushButton *btnCancel;

protected:
  void closeEvent(QCloseEvent *event) override;
  void keyPressEvent(QKeyEvent *event) override;

private:
  bool m_cancelled = false;
};
