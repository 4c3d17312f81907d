#pragma once
// Long work steps a ProgressSink. The progress window and the progress strip of the
// desktop program implement it; the core only steps it. A ProgressScope makes sure
// that a shown window never outlives the work, even when the work throws.

#include <QString>

class ProgressSink {
public:
  virtual ~ProgressSink() = default;
  // The work begins: title is the text shown ("正在自动分班,请稍候..."), totalParts the
  // number of steps to come.
  virtual void start(const QString &title, int totalParts) = 0;
  // Sets the total parts, then the completed parts.
  virtual void reset(int totalParts, int partsComplete) = 0;
  // Adds num to the completed parts and lets the window system breathe.
  virtual void increase(int num) = 0;
  // Shows percent (0..100) of the work as done, for work measured in bytes rather than
  // steps (downloads). By default the total parts become 100 and the completed parts
  // percent.
  virtual void setPercent(int percent) { reset(100, percent); }
  // The work is over: the window goes away.
  virtual void finish() = 0;
  // The operator asked to stop the work (only a window with a cancel button says so); the
  // work that asks stops as soon as it can.
  virtual bool cancelRequested() const { return false; }
};

// Shows nothing.
class NullProgressSink final : public ProgressSink {
public:
  void start(const QString &, int) override {}
  void reset(int, int) override {}
  void increase(int) override {}
  void finish() override {}
};

// The program-wide sink of the window thread. Never null.
ProgressSink &progressSink();
// Installs s (not owned) and gives the previous one; nullptr restores the null sink.
ProgressSink *setProgressSink(ProgressSink *s);

// start() on construction, finish() on destruction.
class ProgressScope {
public:
  ProgressScope(ProgressSink &sink, const QString &title, int totalParts) : m_sink(sink) {
    m_sink.start(title, totalParts);
  }
  ~ProgressScope() { m_sink.finish(); }
  ProgressSink &sink() { return m_sink; }
  void increase(int num = 1) { m_sink.increase(num); }
  ProgressScope(const ProgressScope &) = delete;
  ProgressScope &operator=(const ProgressScope &) = delete;

private:
  ProgressSink &m_sink;
};
