// Modal loops and the seams that reach into them.
#pragma once

#include <functional>
#include <memory>

class QTimer;

namespace mensura::ui::detail {

// Lives while a modal loop runs: starts the next queued test action inside
// the loop and the watchdog that ends a loop that runs too long (end is
// called then).
class ModalScope {
 public:
  explicit ModalScope(std::function<void()> end);
  ~ModalScope();
  ModalScope(const ModalScope&) = delete;
  ModalScope& operator=(const ModalScope&) = delete;

 private:
  std::unique_ptr<QTimer> m_watchdog;
};

}  // namespace mensura::ui::detail
