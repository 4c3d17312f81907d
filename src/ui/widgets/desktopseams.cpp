/*
 * Any progress display is finished before the previous sink returns.
 */
#include "ui/widgets/desktopseams.h"

DesktopSeams::DesktopSeams() : m_previousSink(setProgressSink(&m_progress)) {}

DesktopSeams::~DesktopSeams() {
  m_progress.finish();
  setProgressSink(m_previousSink);
}
