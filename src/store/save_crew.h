// A few helper threads kept for the pilot file's saves: the caller hands out a
// numbered list of jobs and takes their results back in order, while later jobs
// still run.
#pragma once
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace korva {

class SaveCrew {
 public:
  // With no threads every job runs on the caller, inside start().
  explicit SaveCrew(unsigned threads);
  ~SaveCrew();
  SaveCrew(const SaveCrew&) = delete;
  SaveCrew& operator=(const SaveCrew&) = delete;

  // Runs job(0) ... job(count - 1) on the crew. One batch at a time: the caller
  // waits for every job of a batch (wait(i) for each i) before it starts the next;
  // the job and what it touches must outlive those waits.
  void start(std::size_t count, std::function<void(std::size_t)> job);
  // Until job i of the current batch is done; what it wrote is then visible here.
  void wait(std::size_t i);

  unsigned threads() const { return static_cast<unsigned>(threads_.size()); }

 private:
  void work();

  std::mutex lock_;
  std::condition_variable work_ready_;
  std::condition_variable job_done_;
  std::function<void(std::size_t)> job_;
  std::size_t count_ = 0;
  std::size_t next_ = 0;
  std::vector<char> done_;
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace korva
