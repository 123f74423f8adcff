#pragma once
// One worker thread that runs the jobs given to it one after the other, so that a window's slow
// reading (a copy's listing, a search across copies) never holds up its own thread. A job
// reports back by posting to the window. The destructor lets the job under way end, drops
// those still waiting and joins the thread.

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace rezerv {

class WorkQueue {
 public:
  WorkQueue();
  ~WorkQueue();
  WorkQueue(const WorkQueue&) = delete;
  WorkQueue& operator=(const WorkQueue&) = delete;

  // Queues job behind those given before.
  void Post(std::function<void()> job);

 private:
  void Run();

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> jobs_;
  bool stopping_ = false;
  std::thread thread_;  // last: it starts once the rest is made
};

}  // namespace rezerv
