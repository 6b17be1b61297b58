#include "waiting_opens.h"

#include <algorithm>

#include "byte_order.h"
#include "driver.h"
#include "uv_handles.h"

namespace lanx {
namespace {

// Another process's role start or end shows itself to nobody here: while an
// open waits for that, it looks again this often.
constexpr uint64_t kRecheckMs = 5;
constexpr size_t kConnectTimeoutAt = 16;  // in the open request's payload

}  // namespace

void WaitingOpens::Add(ClientDevice& dev, Message&& m) {
  entries_.erase(std::remove_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.dev == &dev; }),
                 entries_.end());
  const uint64_t waitMs = ReadU32(m.Payload() + kConnectTimeoutAt);
  entries_.push_back(Entry{&dev, std::move(m), uv_now(driver_.Loop()) + waitMs});
  Arm(kRecheckMs);
}

bool WaitingOpens::Holds(const ClientDevice& dev) const {
  return std::any_of(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.dev == &dev; });
}

void WaitingOpens::Retry() {
  if (!entries_.empty()) Arm(0);
}

void WaitingOpens::Arm(uint64_t delayMs) {
  if (timer_ == nullptr) {
    timer_ = new uv_timer_t;
    uv_timer_init(driver_.Loop(), timer_);
    timer_->data = this;
  }
  uv_timer_start(timer_, [](uv_timer_t* t) { static_cast<WaitingOpens*>(t->data)->RetryNow(); }, delayMs, kRecheckMs);
}

bool WaitingOpens::StillWanted(ClientDevice& dev, const Message& request) {
  std::lock_guard<std::mutex> lock(dev.requestLock);
  return dev.slot.op != nullptr && !dev.callGaveUp && dev.pendingType.load() == REQ_OPEN &&
         dev.pendingSequence == request.Sequence() && dev.completionCounter.load() == dev.slot.counterSnapshot;
}

void WaitingOpens::RetryNow() {
  std::vector<Entry> due;
  due.swap(entries_);
  const uint64_t now = uv_now(driver_.Loop());
  for (Entry& e : due) {
    // A caller that has given up gets nothing, and nothing is opened for it.
    if (!StillWanted(*e.dev, e.request)) continue;
    if (driver_.TryRouteOpen(*e.dev, e.request)) continue;
    if (now >= e.deadlineMs) {
      driver_.CompleteRequest(*e.dev, LANX_ERR_FAILED);  // the state never settled
      continue;
    }
    entries_.push_back(std::move(e));
  }
  if (entries_.empty() && timer_ != nullptr) uv_timer_stop(timer_);
}

void WaitingOpens::Stop() {
  entries_.clear();
  CloseAndDelete(timer_);
}

}  // namespace lanx
