#pragma once
// The shared lock of an operation that may change what the control shows:
// taken with it, the control's change generation moves on, so the next
// paint draws afresh instead of showing the kept picture.
#include "PlotraLock.h"

#include <mutex>

namespace plotra {

template <typename Control>
class PictureChange {
public:
  explicit PictureChange(Control& control) : lock_(PlotraLock()) { control.MarkPictureChanged(); }

private:
  std::lock_guard<std::recursive_mutex> lock_;
};

}  // namespace plotra
