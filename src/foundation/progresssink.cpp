/*
 * Keeps the installed sink in an atomic pointer and falls back to the null sink while that is
 * null.
 */
#include "foundation/progresssink.h"

#include <atomic>

namespace {
NullProgressSink g_nullSink;
std::atomic<ProgressSink *> g_sink{nullptr};
} // namespace

ProgressSink &progressSink() {
  ProgressSink *s = g_sink.load();
  return s ? *s : g_nullSink;
}

ProgressSink *setProgressSink(ProgressSink *s) {
  return g_sink.exchange(s);
}
